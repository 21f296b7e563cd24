#pragma once

#include "application/inventory/replenishment.h"
#include "application/maintenance/progress.h"

#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// Backups, their verification and restore, and the inventory exports. Without a destination, each
// writer picks its default name in the backups or exports folder.
class MaintenanceApi {
public:
    virtual ~MaintenanceApi() = default;

    virtual QString create_backup(const std::optional<QString>& destination = std::nullopt,
                                  const ProgressCallback& progress = {}) = 0;
    virtual void verify_backup(const QString& source, const ProgressCallback& progress = {}) = 0;
    // Returns the path of the emergency backup taken before the restore.
    virtual QString restore_backup(const QString& source, const ProgressCallback& progress = {}) = 0;
    virtual QString export_xlsx(const std::optional<QString>& destination = std::nullopt,
                                const ProgressCallback& progress = {}) = 0;
    virtual QString export_materials_csv(const std::optional<QString>& destination = std::nullopt,
                                         const ProgressCallback& progress = {}) = 0;
    // The purchase list of the replenishment window: the rows as given, as CSV.
    virtual QString export_purchase_list(const std::optional<QString>& destination,
                                         const std::vector<ReplenishmentRow>& rows) = 0;
};

}  // namespace almacenario
