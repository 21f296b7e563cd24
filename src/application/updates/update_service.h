#pragma once

#include "application/updates/update_channel.h"
#include "application/updates/update_manifest.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace almacenario {

// A newer version whose package the maker signed and that may be downloaded.
struct UpdateOffer {
    QString version;
    QString notes;
    QUrl package_url;
    QString sha256;
};

// The steps of one update check that need no window: read the manifest, decide whether it offers
// something, download the package and prove that it is the package the maker signed.
class UpdateService {
public:
    UpdateService(std::shared_ptr<UpdateChannel> channel, QStringList allowed_hosts, QString running_version);

    // Nothing when the manifest's version is not newer than the running one. Throws UpdateError when
    // the manifest is unusable, its package may not be fetched, or the maker's signature is missing or
    // does not verify.
    std::optional<UpdateOffer> find_update();

    // Downloads the package into `file` (created or replaced) and checks its SHA-256. On any failure,
    // cancellation included, the file is deleted and the error passed on.
    void download(const UpdateOffer& offer, const QString& file, const DownloadProgress& progress);

    // Whether `file` still holds the package: checked again right before it is handed on. A file
    // that does not is deleted and UpdateError thrown.
    void confirm_package(const UpdateOffer& offer, const QString& file) const;

private:
    std::shared_ptr<UpdateChannel> channel_;
    QStringList allowed_hosts_;
    QString running_version_;
};

// Lower-case hexadecimal SHA-256 of the file's content; empty when it cannot be read.
QString file_sha256(const QString& path);

}  // namespace almacenario
