#pragma once

#include "application/auth/auth_records.h"

#include <functional>
#include <optional>
#include <vector>

namespace almacenario {

// Store of accounts, roles and the login audit.
class AuthGateway {
public:
    virtual ~AuthGateway() = default;

    // In one transaction: writes the built-in roles and their permissions again; creates the
    // bootstrap administrator (with the hash that `bootstrap_password_hash` makes, called only
    // then) when there is no account at all; gives the bootstrap account back the administrator
    // role only when no active administrator is left. Never touches an existing password.
    virtual void ensure_defaults(const std::function<PasswordHash()>& bootstrap_password_hash) = 0;

    // The account whose user name equals `username` without regard to ASCII case.
    virtual std::optional<AuthRecord> authenticate_record(const QString& username) = 0;
    // Audits one login attempt; a successful one with a stored account also stamps last_login_at.
    virtual void mark_login(Id user_id, const QString& username, bool success) = 0;

    virtual std::vector<Role> list_roles() = 0;
    virtual std::vector<User> list_users() = 0;
    // NotFoundError "El usuario no existe." when missing.
    virtual User get_user(Id user_id) = 0;
    virtual PasswordHash get_password_record(Id user_id) = 0;

    // ConflictError for a taken user name, NotFoundError for an unknown role; nothing is stored then.
    virtual User create_user(const NewUserRecord& user) = 0;
    virtual User update_user(Id user_id, const UserUpdate& update) = 0;
    virtual void update_password(Id user_id, const PasswordHash& password) = 0;
    virtual void delete_user(Id user_id) = 0;

    virtual int count_active_admins() = 0;
    virtual bool user_has_admin_role(Id user_id) = 0;
};

}  // namespace almacenario
