/*
 * Declares the AuthGateway that keeps accounts, roles and the login audit in the program's SQLite
 * database. It caches nothing between calls: the database handle is its only state, so results
 * come from what is stored at the time.
 */
#pragma once

#include "application/auth/auth_gateway.h"

#include <memory>

namespace almacenario {

class Database;

class SQLiteAuthGateway final : public AuthGateway {
public:
    explicit SQLiteAuthGateway(std::shared_ptr<Database> database);

    void ensure_defaults(const std::function<PasswordHash()>& bootstrap_password_hash) override;
    std::optional<AuthRecord> authenticate_record(const QString& username) override;
    void mark_login(Id user_id, const QString& username, bool success) override;
    std::vector<Role> list_roles() override;
    std::vector<User> list_users() override;
    User get_user(Id user_id) override;
    PasswordHash get_password_record(Id user_id) override;
    User create_user(const NewUserRecord& user) override;
    User update_user(Id user_id, const UserUpdate& update) override;
    void update_password(Id user_id, const PasswordHash& password) override;
    void delete_user(Id user_id) override;
    int count_active_admins() override;
    bool user_has_admin_role(Id user_id) override;

private:
    // Never null after construction, as the constructor throws std::invalid_argument for an empty
    // pointer.
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
