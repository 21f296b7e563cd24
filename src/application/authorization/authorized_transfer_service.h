#pragma once

#include "application/authorization/permission_table.h"
#include "application/maintenance/transfer_api.h"

#include <memory>

namespace almacenario {

// The transfer package as the user interface sees it: both directions copy or replace the whole
// database, so each first checks the session's right to back up and restore.
class AuthorizedTransferService final : public TransferApi {
public:
    AuthorizedTransferService(std::shared_ptr<TransferApi> service, AuthSession session);

    QString export_package(const QString& destination, const TransferSettings& settings,
                           const ProgressCallback& progress = {}) override;
    TransferImport import_package(const QString& source, const ProgressCallback& progress = {}) override;

private:
    std::shared_ptr<TransferApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
