#pragma once

#include "application/maintenance/progress.h"

#include <QString>
#include <optional>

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
};

}  // namespace almacenario
