#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QIODevice;

namespace almacenario {

// Where updates come from and what is trusted: fixed when the program is built, never read from
// settings (a settings file can come from someone else). Tests point it at a local server.
struct UpdateEndpoint {
    QUrl manifest_url;
    // Hosts a package may be downloaded from, in lower case; every redirect must stay on them.
    QStringList allowed_hosts;
    // The maker's Ed25519 public key (PEM); only packages it signed are offered.
    QByteArray public_key_pem;
    int manifest_timeout_ms = 6000;
    // Applies to each wait for data of the download, not to the whole download.
    int download_timeout_ms = 30000;
    qint64 max_manifest_bytes = 256000;
    qint64 max_package_bytes = 512LL * 1024 * 1024;
    // Certificates trusted besides the system's (PEM), for a test server.
    QList<QByteArray> extra_ca_certificates_pem;
    QString user_agent;
};

// Bytes received so far and the expected total (-1 when unknown); false cancels the download.
using DownloadProgress = std::function<bool(qint64 received, qint64 total)>;

// Thrown when the user cancels a download: the check stops without a message.
struct UpdateCancelled {};

// The network side of the update check. Failures throw UpdateError with a text for the user.
class UpdateChannel {
public:
    virtual ~UpdateChannel() = default;

    // The manifest's bytes, at most the endpoint's limit.
    virtual QByteArray fetch_manifest() = 0;
    // Streams the package at `url` into `destination`; throws UpdateError or UpdateCancelled.
    virtual void download(const QUrl& url, QIODevice& destination, const DownloadProgress& progress) = 0;
    // Whether `signature` (raw bytes) is the maker's signature of `message`.
    virtual bool signature_is_valid(const QByteArray& message, const QByteArray& signature) const = 0;
};

}  // namespace almacenario
