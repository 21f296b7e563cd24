/*
 * Packs the installation into one transfer package and replaces the active database from such a
 * package. Both directions work through a temporary folder: the maintenance service supplies or
 * consumes the database copy there, and the package port handles the archive. An import runs its
 * checks first, then takes a safety backup, then restores, so a failure before the last step
 * leaves the active database in place. Settings only pass through and are never applied here.
 */
#include "application/maintenance/transfer_service.h"

#include "application/maintenance/maintenance_api.h"
#include "application/maintenance/maintenance_service.h"
#include "domain/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <stdexcept>

namespace almacenario {
namespace {

const QString NOT_A_PACKAGE = QStringLiteral("El paquete no es un Almacenario completo válido.");
const QString UNKNOWN_FORMAT = QStringLiteral("Formato de paquete no reconocido.");
const QString DATABASE_NAME = QStringLiteral("almacenario.db");

// A working folder in the system's temporary folder, removed with everything in it when it goes out
// of scope, whether the work succeeded or not.
std::unique_ptr<QTemporaryDir> working_folder(const QString& prefix) {
    // QTemporaryDir replaces the six X with random characters, so simultaneous runs get separate
    // folders. Its constructor reports failure through isValid rather than by throwing.
    auto folder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(prefix + QStringLiteral("XXXXXX")));
    if (!folder->isValid()) {
        throw std::runtime_error(QStringLiteral("No se puede crear una carpeta temporal: %1")
                                     .arg(folder->errorString())
                                     .toStdString());
    }
    return folder;
}

}  // namespace

// The fraction is left out at zero milliseconds and otherwise has six digits: 7 ms is padded to
// 007 and followed by 000, giving 2024-01-31T23:59:59.007000.
QString transfer_time_stamp(const QDateTime& when) {
    QString text = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    const int milliseconds = when.time().msec();
    if (milliseconds != 0) {
        text += QLatin1Char('.') + QStringLiteral("%1").arg(milliseconds, 3, 10, QLatin1Char('0')) +
                QStringLiteral("000");
    }
    return text;
}

TransferService::TransferService(std::shared_ptr<MaintenanceApi> maintenance,
                                 std::shared_ptr<TransferPackagePort> packages, QString backups_folder,
                                 QString application_version, Clock clock)
    : maintenance_(std::move(maintenance)),
      packages_(std::move(packages)),
      backups_folder_(std::move(backups_folder)),
      application_version_(std::move(application_version)),
      clock_(std::move(clock)) {
    if (!maintenance_ || !packages_) {
        throw std::invalid_argument("TransferService needs the maintenance service and a package port");
    }
}

QString TransferService::export_package(const QString& destination, const TransferSettings& settings,
                                        const ProgressCallback& progress) {
    // Must stay alive until write_package returns, because the database copy it reads lies in this
    // folder.
    const auto work = working_folder(QStringLiteral("almacenario_transfer_"));
    // Uses the path the backup reports as written, not the one requested.
    const QString database = maintenance_->create_backup(work->filePath(DATABASE_NAME), progress);
    const TransferManifest manifest{.format = TRANSFER_PACKAGE_FORMAT,
                                    .format_version = TRANSFER_PACKAGE_FORMAT_VERSION,
                                    .application_version = application_version_,
                                    .created_at = transfer_time_stamp(clock_())};
    packages_->write_package(destination, database, settings, manifest, progress);
    return destination;
}

TransferImport TransferService::import_package(const QString& source, const ProgressCallback& progress) {
    const QFileInfo file(source);
    if (source.trimmed().isEmpty() || !file.isFile()) {
        throw ValidationError(NOT_A_PACKAGE);
    }
    // The manifest is read on its own first, so a package of another format is refused before its
    // database is unpacked.
    if (packages_->read_manifest(source).format != TRANSFER_PACKAGE_FORMAT) {
        throw ValidationError(UNKNOWN_FORMAT);
    }
    const auto work = working_folder(QStringLiteral("almacenario_import_"));
    const QString database = work->filePath(DATABASE_NAME);
    TransferImport imported;
    // Unpacks into the working folder, away from the active database; the settings are handed back
    // for the caller to apply.
    imported.settings = packages_->extract_package(source, database, progress);
    // A foreign or damaged database is refused before any backup is taken or anything replaced.
    maintenance_->verify_backup(database, progress);
    // Taken before the restore, so an error or cancellation here ends the import with the active
    // data still in place.
    imported.safety_backup = maintenance_->create_backup(
        QDir(backups_folder_).filePath(QStringLiteral("pre_import_%1.db").arg(file_stamp(clock_()))),
        progress);
    // The restore makes its own emergency backup, separate from the safety one, and both paths are
    // returned. It reads `database`, so `work` must still exist.
    imported.emergency_backup = maintenance_->restore_backup(database, progress);
    return imported;
}

}  // namespace almacenario
