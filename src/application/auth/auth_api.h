#pragma once

#include "application/auth/auth_records.h"
#include "application/auth/auth_session.h"

#include <vector>

namespace almacenario {

// Why a caller asks for the system session. It exists only for the headless smoke test, which has
// nobody to log in; start-up must pass it from that path alone, never decide it from the
// environment.
enum class SystemSessionPurpose { SmokeTest };

// Accounts, login and user administration. The administration operations check the acting
// session themselves ("security.users"), so this interface is handed out unwrapped. It gives no
// access to the store behind it.
class AuthApi {
public:
    virtual ~AuthApi() = default;

    // Writes the built-in roles again and makes sure an administrator can log in on a new
    // installation; idempotent and never resets a password.
    virtual void ensure_defaults() = 0;

    // AuthenticationError "Usuario o contraseña incorrectos." for every kind of failure.
    virtual AuthSession authenticate(const QString& username, const QString& password) = 0;

    // User id 0, all permissions, no login.
    virtual AuthSession system_session(SystemSessionPurpose purpose) const = 0;

    // PermissionDeniedError "No tienes permisos para realizar esta acción." when `session` lacks it.
    virtual void require(const AuthSession& session, const QString& permission) const = 0;

    // The account of the session itself (NotFoundError for the system session or a deleted
    // account). Needs no permission: it only ever returns the caller's own record.
    virtual User current_user(const AuthSession& session) = 0;

    virtual std::vector<Role> list_roles(const AuthSession& actor) = 0;
    virtual std::vector<User> list_users(const AuthSession& actor) = 0;
    virtual User create_user(const AuthSession& actor, const NewUser& user) = 0;
    virtual User update_user(const AuthSession& actor, Id user_id, const UserUpdate& update) = 0;
    virtual void delete_user(const AuthSession& actor, Id user_id) = 0;

    // The current password is the proof; AuthenticationError "Contraseña actual incorrecta." otherwise.
    virtual void change_password(Id user_id, const QString& current_password,
                                 const QString& new_password) = 0;
};

}  // namespace almacenario
