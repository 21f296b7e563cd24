#pragma once

#include "domain/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <vector>

namespace almacenario {

// A failed update check; the message is shown to the user as it stands.
class UpdateError : public InventoryError {
public:
    using InventoryError::InventoryError;
};

// The manifest is read up to this size; anything beyond is not read.
inline constexpr qint64 UPDATE_MANIFEST_MAX_BYTES = 256000;

// The manifest's entry for this platform; the entries of other platforms are ignored.
inline const QString UPDATE_PLATFORM = QStringLiteral("linux");
inline const QString UPDATE_PACKAGE_SUFFIX = QStringLiteral(".deb");
inline const QString UPDATES_FOLDER = QStringLiteral("updates");

// Trimmed, split at "."; each piece keeps its decimal digits (none counts as 0).
std::vector<long long> version_parts(const QString& version);
// Element by element; a list that is a prefix of the other is the smaller.
int compare_versions(const QString& left, const QString& right);
bool is_newer_version(const QString& candidate, const QString& running);

// The package a manifest offers, as the manifest states it.
struct UpdatePackage {
    QString download_url;
    QString sha256;     // lower case
    QString signature;  // base64, empty when the manifest carries none
};

struct UpdateManifest {
    QString version;
    QString notes;
    UpdatePackage package;  // not yet checked: see checked_package_url
};

// Throws UpdateError "Manifest de actualización inválido." when the text is not a JSON object and
// "Manifest de actualización incompleto." without a version. The platform entry counts when both
// its address and its digest are given; otherwise the top-level members do.
UpdateManifest read_update_manifest(const QByteArray& json);

// The package's address once it may be downloaded: a complete entry (an address and 64 hexadecimal
// digits), HTTPS, an allowed host and a Debian package. Throws UpdateError otherwise.
QUrl checked_package_url(const UpdatePackage& package, const QStringList& allowed_hosts);

// Whether `url` may be fetched for the update: HTTPS on one of `hosts` (compared in lower case).
bool is_allowed_update_address(const QUrl& url, const QStringList& hosts);

// What the maker signs: the version and the digest, in one text that cannot be read two ways.
QByteArray update_signed_message(const QString& version, const QString& sha256);

// "Almacenario_Setup_<version>.deb" with every character of the version other than letters, digits,
// ".", "-" and "_" replaced by "_".
QString update_package_file_name(const QString& version);
// "pre_update_YYYYMMDD_HHMMSS.db".
QString pre_update_backup_name(const QDateTime& local_time);

}  // namespace almacenario
