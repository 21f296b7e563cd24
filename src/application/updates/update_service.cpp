/*
 * Finds a newer signed version and downloads its package. find_update turns the manifest into an
 * offer only after the version, address and signature checks have passed, and download then
 * fetches the file and compares its digest with the one in the offer. That digest is part of the
 * signed message, which ties the downloaded file to the signature. A failed or cancelled transfer,
 * or a wrong digest, has the file removed before the exception leaves.
 */
#include "application/updates/update_service.h"

#include <QCryptographicHash>
#include <QFile>
#include <stdexcept>

namespace almacenario {
namespace {

const QString DIGEST_MISMATCH = QStringLiteral("La firma SHA256 de la actualización no coincide.");

void fail_and_delete(const QString& file, const QString& message) {
    QFile::remove(file);
    throw UpdateError(message);
}

}  // namespace

UpdateService::UpdateService(std::shared_ptr<UpdateChannel> channel, QStringList allowed_hosts,
                             QString running_version)
    : channel_(std::move(channel)),
      allowed_hosts_(std::move(allowed_hosts)),
      running_version_(std::move(running_version)) {
    if (!channel_) {
        throw std::invalid_argument("UpdateService needs a channel");
    }
}

std::optional<UpdateOffer> UpdateService::find_update() {
    const UpdateManifest manifest = read_update_manifest(channel_->fetch_manifest());
    // Compared before the package is looked at, so a manifest for the running version or an older
    // one means "no update" even when its package entry is incomplete.
    if (!is_newer_version(manifest.version, running_version_)) {
        return std::nullopt;
    }
    const QUrl url = checked_package_url(manifest.package, allowed_hosts_);
    // Decoding gives an empty result on any malformed character. The tests below therefore look at
    // the original text to tell a missing signature from an unreadable one.
    const QByteArray signature = QByteArray::fromBase64(manifest.package.signature.toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (manifest.package.signature.isEmpty()) {
        throw UpdateError(QStringLiteral("La actualización no está firmada por el fabricante."));
    }
    if (signature.isEmpty() ||
        !channel_->signature_is_valid(update_signed_message(manifest.version, manifest.package.sha256),
                                      signature)) {
        throw UpdateError(QStringLiteral("La firma de la actualización no es válida."));
    }
    return UpdateOffer{.version = manifest.version,
                       .notes = manifest.notes,
                       .package_url = url,
                       .sha256 = manifest.package.sha256};
}

void UpdateService::download(const UpdateOffer& offer, const QString& file,
                             const DownloadProgress& progress) {
    {
        // The surrounding block closes the file before confirm_package opens it again by its path.
        QFile destination(file);
        if (!destination.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            throw UpdateError(QStringLiteral("No se ha podido crear el archivo %1.").arg(file));
        }
        try {
            channel_->download(offer.package_url, destination, progress);
            // Writes out what QFile still holds in its buffer, so that a full disk, for instance,
            // is reported here and not lost when the file closes.
            if (!destination.flush()) {
                throw UpdateError(QStringLiteral("No se ha podido crear el archivo %1.").arg(file));
            }
        } catch (...) {
            // Closed first, then removed, and rethrown unchanged so that UpdateCancelled still
            // reaches the caller as itself.
            destination.close();
            QFile::remove(file);
            throw;
        }
    }
    confirm_package(offer, file);
}

void UpdateService::confirm_package(const UpdateOffer& offer, const QString& file) const {
    // A file that cannot be read gives an empty digest, which differs from the 64 digits of an
    // offer made by find_update, so it is treated as a mismatch.
    if (file_sha256(file) != offer.sha256) {
        fail_and_delete(file, DIGEST_MISMATCH);
    }
}

// Empty text means that the file could not be opened or read; an empty file still has a digest of
// 64 digits. The device is handed to the hash directly, so a large package is not loaded whole
// into memory.
QString file_sha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        return {};
    }
    return QString::fromLatin1(hash.result().toHex());
}

}  // namespace almacenario
