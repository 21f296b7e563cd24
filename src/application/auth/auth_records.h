#pragma once

#include "application/auth/auth_session.h"
#include "domain/records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace almacenario {

struct Role {
    Id id = 0;
    QString name;
    QString description;
    PermissionSet permissions;
    bool is_system = false;
};

struct User {
    Id id = 0;
    QString username;
    QString display_name;
    bool active = true;
    std::vector<Role> roles;  // ascending role id

    QStringList role_names() const {
        QStringList names;
        for (const Role& role : roles) {
            names.append(role.name);
        }
        return names;
    }
};

// A stored password: Base64 PBKDF2 output, Base64 salt and the iteration count used.
struct PasswordHash {
    QString hash;
    QString salt;
    std::int64_t iterations = 0;
};

// What a login needs to know about an account.
struct AuthRecord {
    Id id = 0;
    QString username;
    QString display_name;
    bool active = true;
    PasswordHash password;
};

// Arguments of AuthService::create_user.
struct NewUser {
    QString username{};
    QString display_name{};
    QString password{};
    std::vector<Id> role_ids{};
};

// Arguments of AuthService::update_user and AuthGateway::update_user; every field is written.
struct UserUpdate {
    QString username{};
    QString display_name{};
    bool active = true;
    std::vector<Id> role_ids{};
};

// Arguments of AuthGateway::create_user: the account as stored, with its hashed password.
struct NewUserRecord {
    QString username{};
    QString display_name{};
    PasswordHash password{};
    std::vector<Id> role_ids{};
};

inline const QString ADMIN_ROLE_NAME = QStringLiteral("Administrador");
inline const QString BOOTSTRAP_ADMIN_USERNAME = QStringLiteral("admin");
inline const QString BOOTSTRAP_ADMIN_DISPLAY_NAME = QStringLiteral("Administrador");

struct RoleDefinition {
    QString name;
    QString description;
    PermissionSet permissions;
};

// The four built-in roles, in this order.
const std::vector<RoleDefinition>& role_definitions();

// The first `max_length` code points of `text` (a surrogate pair is never split).
QString cut_to_code_points(const QString& text, qsizetype max_length);
// Length in code points.
qsizetype code_point_length(const QString& text);

}  // namespace almacenario
