/*
 * Guards export and import of the transfer package. Both operations sit in one table row group
 * under PERM_BACKUP, so a session may use both directions or neither.
 */
#include "application/authorization/authorized_transfer_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedTransferService::AuthorizedTransferService(std::shared_ptr<TransferApi> service,
                                                     AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_TRANSFER) {
    // Runs after the members are set; service_ holds the pointer taken from the parameter.
    if (!service_) {
        throw std::invalid_argument("AuthorizedTransferService needs a service");
    }
}

QString AuthorizedTransferService::export_package(const QString& destination,
                                                  const TransferSettings& settings,
                                                  const ProgressCallback& progress) {
    guard_.check("export_package");
    return service_->export_package(destination, settings, progress);
}

TransferImport AuthorizedTransferService::import_package(const QString& source,
                                                         const ProgressCallback& progress) {
    // Must precede the forwarded call, since an import that has started could not be refused any
    // more.
    guard_.check("import_package");
    return service_->import_package(source, progress);
}

}  // namespace almacenario
