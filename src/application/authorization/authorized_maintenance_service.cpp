/*
 * Puts a permission check in front of each backup and export call. The constructor ties one
 * session to one wrapped service; after that, each method asks guard_ with its own operation name
 * and, if nothing is thrown, passes its arguments on unchanged. The check has to come first, since
 * a refused call must not reach the wrapped service.
 */
#include "application/authorization/authorized_maintenance_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedMaintenanceService::AuthorizedMaintenanceService(std::shared_ptr<MaintenanceApi> service,
                                                           AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_MAINTENANCE) {
    // Tests the member, because the parameter has been moved from and is null by now.
    if (!service_) {
        throw std::invalid_argument("AuthorizedMaintenanceService needs a service");
    }
}

QString AuthorizedMaintenanceService::create_backup(const std::optional<QString>& destination,
                                                    const ProgressCallback& progress) {
    guard_.check("create_backup");
    return service_->create_backup(destination, progress);
}

void AuthorizedMaintenanceService::verify_backup(const QString& source, const ProgressCallback& progress) {
    // The table asks for no permission here, yet the check still runs: its lookup throws
    // std::logic_error if the operation has no row.
    guard_.check("verify_backup");
    service_->verify_backup(source, progress);
}

QString AuthorizedMaintenanceService::restore_backup(const QString& source,
                                                     const ProgressCallback& progress) {
    guard_.check("restore_backup");
    return service_->restore_backup(source, progress);
}

QString AuthorizedMaintenanceService::export_xlsx(const std::optional<QString>& destination,
                                                  const ProgressCallback& progress) {
    guard_.check("export_xlsx");
    return service_->export_xlsx(destination, progress);
}

QString AuthorizedMaintenanceService::export_materials_csv(const std::optional<QString>& destination,
                                                           const ProgressCallback& progress) {
    guard_.check("export_materials_csv");
    return service_->export_materials_csv(destination, progress);
}

QString AuthorizedMaintenanceService::export_purchase_list(const std::optional<QString>& destination,
                                                           const std::vector<ReplenishmentRow>& rows) {
    guard_.check("export_purchase_list");
    return service_->export_purchase_list(destination, rows);
}

}  // namespace almacenario
