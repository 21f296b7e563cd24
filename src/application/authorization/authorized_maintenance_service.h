/*
 * Gives a guarded service the same interface as the plain one, so code holding a MaintenanceApi
 * pointer passes through the permission check without knowing about it.
 */
#pragma once

#include "application/authorization/permission_table.h"
#include "application/maintenance/maintenance_api.h"

#include <memory>

namespace almacenario {

// The maintenance service as the user interface sees it: each operation first checks the session's
// permission for it, then forwards.
class AuthorizedMaintenanceService final : public MaintenanceApi {
public:
    AuthorizedMaintenanceService(std::shared_ptr<MaintenanceApi> service, AuthSession session);

    // Default arguments follow the static type of the caller's expression: a call through
    // MaintenanceApi takes the defaults declared there, and these count only for calls on this
    // class.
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
    // Not null once the constructor has returned, so the methods use it without a test.
    std::shared_ptr<MaintenanceApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
