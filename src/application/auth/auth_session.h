#pragma once

#include "domain/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <set>

namespace almacenario {

inline const QString PERM_INVENTORY_VIEW = QStringLiteral("inventory.view");
inline const QString PERM_ARTICLES_MANAGE = QStringLiteral("articles.manage");
inline const QString PERM_CATALOG_MANAGE = QStringLiteral("catalog.manage");
inline const QString PERM_STOCK_MANAGE = QStringLiteral("stock.manage");
inline const QString PERM_COMMERCIAL_MANAGE = QStringLiteral("commercial.manage");
inline const QString PERM_EXPORT = QStringLiteral("maintenance.export");
inline const QString PERM_BACKUP = QStringLiteral("maintenance.backup");
inline const QString PERM_USERS_MANAGE = QStringLiteral("security.users");

using PermissionSet = std::set<QString>;

// The eight permission codes.
inline const PermissionSet ALL_PERMISSIONS = {
    PERM_INVENTORY_VIEW,    PERM_ARTICLES_MANAGE, PERM_CATALOG_MANAGE, PERM_STOCK_MANAGE,
    PERM_COMMERCIAL_MANAGE, PERM_EXPORT,          PERM_BACKUP,         PERM_USERS_MANAGE,
};

// Who is logged in, fixed for the life of the program. user_id 0 is the system session, which has
// no stored account.
struct AuthSession {
    Id user_id = 0;
    QString username;
    QString display_name;
    QStringList roles;  // role names in ascending role id
    PermissionSet permissions;
    // Set when the login used the shipped initial password: the password has to be replaced before
    // the main window opens, and authorize_services refuses such a session.
    bool must_change_password = false;

    bool has_permission(const QString& code) const { return permissions.count(code) != 0; }
};

// Account errors. They are not business errors of the inventory (InventoryError): a refused
// permission is shown as an unexpected failure.
class AuthError : public std::exception {
public:
    explicit AuthError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// Wrong credentials.
class AuthenticationError : public AuthError {
public:
    using AuthError::AuthError;
};

// The session lacks the permission an operation needs.
class PermissionDeniedError : public AuthError {
public:
    using AuthError::AuthError;
};

inline const QString PERMISSION_DENIED_MESSAGE =
    QStringLiteral("No tienes permisos para realizar esta acción.");

}  // namespace almacenario
