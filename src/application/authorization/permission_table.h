#pragma once

#include "application/auth/auth_session.h"

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace almacenario {

// Names of the services in the permission table.
inline constexpr std::string_view SERVICE_CATALOG = "catalog";
inline constexpr std::string_view SERVICE_INVENTORY = "inventory";
inline constexpr std::string_view SERVICE_MAINTENANCE = "maintenance";
inline constexpr std::string_view SERVICE_ASSETS = "assets";
inline constexpr std::string_view SERVICE_IMPORTING = "importing";
inline constexpr std::string_view SERVICE_COMMERCIAL = "commercial";
inline constexpr std::string_view SERVICE_OPERATIONS = "operations";
inline constexpr std::string_view SERVICE_REPORTS = "reports";
inline constexpr std::string_view SERVICE_TRANSFER = "transfer";

// One operation of a wrapped service and the permission it needs; an empty permission means the
// operation runs for every session (it only reads).
struct OperationPermission {
    std::string_view service;
    std::string_view operation;
    std::optional<QString> permission;
};

// Every operation of every wrapped service, each with its permission or explicitly none.
const std::vector<OperationPermission>& permission_table();

// The permission of `service`.`operation`. An operation missing from the table is a programming
// error and fails (std::logic_error) rather than run unchecked.
std::optional<QString> required_permission(std::string_view service, std::string_view operation);

// The right `session` lacks to call `service`.`operation`, or none when the call is allowed. The
// proxies and the user interface ask this same function, so a button is never enabled for a call the
// proxy would refuse, nor disabled for one it would let through.
std::optional<QString> missing_permission(const AuthSession& session, std::string_view service,
                                          std::string_view operation);

// The check every permission-checking proxy runs before it forwards a call.
class PermissionGuard {
public:
    PermissionGuard(AuthSession session, std::string_view service);

    // PermissionDeniedError "No tienes permisos para realizar esta acción." when the session lacks
    // the operation's permission.
    void check(std::string_view operation) const;

private:
    AuthSession session_;
    std::string_view service_;
};

}  // namespace almacenario
