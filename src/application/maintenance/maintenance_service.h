/*
 * Declares the implementation of the maintenance interface, which joins the catalogue and
 * inventory services to the ports that write files. The service keeps no state between calls
 * beyond its collaborators, folders and clock, so its operations need no order among themselves.
 * Restoring verifies its source by itself and does not rely on an earlier verify_backup.
 */
#pragma once

#include "application/maintenance/backup_port.h"
#include "application/maintenance/inventory_export_port.h"
#include "application/maintenance/maintenance_api.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

namespace almacenario {

class CatalogApi;
class InventoryApi;

// The local time as eight date digits, an underscore and six time digits (20240131_235959).
QString file_stamp(const QDateTime& when);

// Where default names are placed. Neither folder has to exist beforehand, since the parent of each
// target is created before writing.
struct MaintenanceFolders {
    QString backups;
    QString exports;
};

class MaintenanceService final : public MaintenanceApi {
public:
    using Clock = std::function<QDateTime()>;

    // Throws std::invalid_argument when any of the four pointers is null. Ownership is shared, so
    // the collaborators live at least as long as the service.
    MaintenanceService(std::shared_ptr<CatalogApi> catalog, std::shared_ptr<InventoryApi> inventory,
                       std::shared_ptr<InventoryExportPort> exporter, std::shared_ptr<BackupPort> backups,
                       MaintenanceFolders folders, Clock clock = &QDateTime::currentDateTime);

    QString create_backup(const std::optional<QString>& destination = std::nullopt,
                          const ProgressCallback& progress = {}) override;
    void verify_backup(const QString& source, const ProgressCallback& progress = {}) override;
    QString restore_backup(const QString& source, const ProgressCallback& progress = {}) override;
    QString export_xlsx(const std::optional<QString>& destination = std::nullopt,
                        const ProgressCallback& progress = {}) override;
    QString export_materials_csv(const std::optional<QString>& destination = std::nullopt,
                                 const ProgressCallback& progress = {}) override;
    QString export_purchase_list(const std::optional<QString>& destination,
                                 const std::vector<ReplenishmentRow>& rows) override;

private:
    // `pattern` is a file name with one %1, which receives the time stamp.
    QString default_path(const QString& folder, const QString& pattern) const;

    std::shared_ptr<CatalogApi> catalog_;
    std::shared_ptr<InventoryApi> inventory_;
    std::shared_ptr<InventoryExportPort> exporter_;
    std::shared_ptr<BackupPort> backups_;
    MaintenanceFolders folders_;
    // Called anew for each default name, so a name carries the time of its operation and not that
    // of construction.
    Clock clock_;
};

}  // namespace almacenario
