#pragma once

#include "application/auth/auth_api.h"
#include "application/auth/auth_gateway.h"
#include "application/auth/password_hasher.h"

#include <memory>

namespace almacenario {

struct AuthServiceOptions {
    // Iterations for new password hashes (at least PasswordHasher::MIN_ITERATIONS).
    int hash_iterations = PasswordHasher::ITERATIONS;
    // There is deliberately no way to pass another initial password: the account creation and the
    // first-start dialog must both use bootstrap_admin_password().
};

class AuthService final : public AuthApi {
public:
    explicit AuthService(std::shared_ptr<AuthGateway> gateway, AuthServiceOptions options = {});

    void ensure_defaults() override;
    AuthSession authenticate(const QString& username, const QString& password) override;
    AuthSession system_session(SystemSessionPurpose purpose) const override;
    void require(const AuthSession& session, const QString& permission) const override;
    User current_user(const AuthSession& session) override;

    std::vector<Role> list_roles(const AuthSession& actor) override;
    std::vector<User> list_users(const AuthSession& actor) override;
    User create_user(const AuthSession& actor, const NewUser& user) override;
    User update_user(const AuthSession& actor, Id user_id, const UserUpdate& update) override;
    void delete_user(const AuthSession& actor, Id user_id) override;

    void change_password(Id user_id, const QString& current_password, const QString& new_password) override;

private:
    std::shared_ptr<AuthGateway> gateway_;
    PasswordHasher hasher_;
    QString bootstrap_password_;
};

}  // namespace almacenario
