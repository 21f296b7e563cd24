/*
 * Carries out backups, restores and exports by settling on a path, making its folder and leaving
 * the file work to a port. The backup and export writers share one route: the caller's destination
 * or a dated default name, then the parent folder, then the port call, whose returned path is
 * passed back. The workbook and article exports read their data from the injected services just
 * before that call. Errors and cancellations raised further down pass through uncaught.
 */
#include "application/maintenance/maintenance_service.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/errors.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace almacenario {
namespace {

const QString BACKUP_MISSING = QStringLiteral("El archivo de copia de seguridad no existe.");
// Passed as the limit of the movement query, so a long history does not reach the workbook in
// full; the other queries of the export set no limit here.
constexpr int EXPORTED_MOVEMENTS = 5000;

// A bare file name resolves against the current working directory, whose path is then the folder.
// mkpath also creates missing ancestors and succeeds when the folder already exists, so repeated
// calls are harmless.
void make_parent_folder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1").arg(folder).toStdString());
    }
}

// A folder is refused with the same message as a missing file. Trimming serves only the blank
// test; callers go on with `source` exactly as given.
void require_existing_file(const QString& source) {
    const QFileInfo info(source);
    if (source.trimmed().isEmpty() || !info.exists() || !info.isFile()) {
        throw ValidationError(BACKUP_MISSING);
    }
}

}  // namespace

// Case matters in the format: MM is the month and mm the minutes. The stamp resolves to whole
// seconds, so two calls within one second give the same text.
QString file_stamp(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

MaintenanceService::MaintenanceService(std::shared_ptr<CatalogApi> catalog,
                                       std::shared_ptr<InventoryApi> inventory,
                                       std::shared_ptr<InventoryExportPort> exporter,
                                       std::shared_ptr<BackupPort> backups, MaintenanceFolders folders,
                                       Clock clock)
    : catalog_(std::move(catalog)),
      inventory_(std::move(inventory)),
      exporter_(std::move(exporter)),
      backups_(std::move(backups)),
      folders_(std::move(folders)),
      clock_(std::move(clock)) {
    // Tests the members, because the parameters were emptied by the moves above.
    if (!catalog_ || !inventory_ || !exporter_ || !backups_) {
        throw std::invalid_argument("MaintenanceService needs its services and ports");
    }
}

// Puts the current stamp in place of %1: "materiales_%1.csv" becomes
// materiales_20240131_235959.csv inside `folder`. Nothing is created here, so callers make the
// folder themselves.
QString MaintenanceService::default_path(const QString& folder, const QString& pattern) const {
    return QDir(folder).filePath(pattern.arg(file_stamp(clock_())));
}

QString MaintenanceService::create_backup(const std::optional<QString>& destination,
                                          const ProgressCallback& progress) {
    // A blank destination counts as none, while any other text is used untrimmed. The first
    // operand guards the dereference of an empty optional.
    const QString target = destination && !destination->trimmed().isEmpty()
                               ? *destination
                               : default_path(folders_.backups, QStringLiteral("almacenario_backup_%1.db"));
    make_parent_folder(target);
    return backups_->create_backup(target, progress);
}

void MaintenanceService::verify_backup(const QString& source, const ProgressCallback& progress) {
    require_existing_file(source);
    backups_->verify_backup(source, progress);
}

// The source is verified before the emergency path is prepared, so a refused copy never reaches
// the port's restore. The emergency copy goes to the backups folder whatever the source's
// location.
QString MaintenanceService::restore_backup(const QString& source, const ProgressCallback& progress) {
    require_existing_file(source);
    backups_->verify_backup(source, progress);
    const QString emergency = default_path(folders_.backups, QStringLiteral("antes_de_restaurar_%1.db"));
    make_parent_folder(emergency);
    return backups_->restore_backup(source, emergency, progress);
}

QString MaintenanceService::export_xlsx(const std::optional<QString>& destination,
                                        const ProgressCallback& progress) {
    const QString target = destination && !destination->trimmed().isEmpty()
                               ? *destination
                               : default_path(folders_.exports, QStringLiteral("almacenario_%1.xlsx"));
    // Made before the queries, so an impossible destination fails without reading the inventory.
    make_parent_folder(target);
    InventoryExportData data;
    // Inactive articles are included, as in the CSV export of articles.
    data.materials = inventory_->list_materials({.include_inactive = true});
    data.movements = inventory_->list_movements({.limit = EXPORTED_MOVEMENTS});
    data.categories = catalog_->list_categories(true);
    data.units = catalog_->list_units(true);
    data.locations = catalog_->list_locations(true);
    return exporter_->export_xlsx(target, data, progress);
}

QString MaintenanceService::export_materials_csv(const std::optional<QString>& destination,
                                                 const ProgressCallback& progress) {
    const QString target = destination && !destination->trimmed().isEmpty()
                               ? *destination
                               : default_path(folders_.exports, QStringLiteral("materiales_%1.csv"));
    make_parent_folder(target);
    return exporter_->export_materials_csv(target, inventory_->list_materials({.include_inactive = true}),
                                           progress);
}

// Unlike the other exports it queries nothing: `rows` go to the port unchanged, even when empty.
QString MaintenanceService::export_purchase_list(const std::optional<QString>& destination,
                                                 const std::vector<ReplenishmentRow>& rows) {
    const QString target = destination && !destination->trimmed().isEmpty()
                               ? *destination
                               : default_path(folders_.exports, QStringLiteral("reposicion_%1.csv"));
    make_parent_folder(target);
    return exporter_->export_purchase_list(target, rows);
}

}  // namespace almacenario
