#pragma once

#include "application/auth/auth_session.h"

#include <memory>
#include <optional>

namespace almacenario {

class CatalogApi;
class InventoryApi;
class MaintenanceApi;
class MaterialAssetApi;
class MaterialImportApi;
class CommercialApi;
class InventoryOperationsApi;
class AuthApi;
class ReportApi;
class TransferApi;
struct ApplicationServices;

// The services as the user interface holds them after the login: each member is a
// permission-checking proxy bound to the session, or empty when the record has no such service.
// `auth` is the account service itself, which checks the acting session on its own.
struct AuthorizedServices {
    std::shared_ptr<CatalogApi> catalog{};
    std::shared_ptr<InventoryApi> inventory{};
    std::shared_ptr<MaintenanceApi> maintenance{};
    std::shared_ptr<MaterialAssetApi> assets{};
    std::shared_ptr<MaterialImportApi> importing{};
    std::shared_ptr<CommercialApi> commercial{};
    std::shared_ptr<InventoryOperationsApi> operations{};
    std::shared_ptr<AuthApi> auth{};
    std::shared_ptr<ReportApi> reports{};
    std::shared_ptr<TransferApi> transfer{};
    // The session the proxies are bound to; the user interface reads its rights from it. Empty for
    // services that nobody authorised (fakes in tests): every action is then offered.
    std::optional<AuthSession> session{};
};

// Wraps every service of `services` for `session`. A session that still has to replace the
// initial password is refused (PermissionDeniedError): log in again after the change. A service
// for which no proxy exists is never handed out unwrapped (std::logic_error).
AuthorizedServices authorize_services(const ApplicationServices& services, const AuthSession& session);

}  // namespace almacenario
