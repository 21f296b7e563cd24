/*
 * Stores accounts, roles, permissions and the login audit in SQLite. Public methods run their SQL
 * in a lambda given to the database's read() or write(), and the helpers above them take that
 * lambda's connection so that several statements share it. A User is assembled in steps: its own
 * row, then the role links, then the full roles with their permissions. ensure_defaults has to run
 * before the built-in roles can be assigned, since links are accepted only for roles already
 * stored.
 */
#include "infrastructure/sqlite/sqlite_auth_gateway.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"

#include <map>
#include <stdexcept>

namespace almacenario {
namespace {

const QString USER_MISSING = QStringLiteral("El usuario no existe.");
// Limit, in code points, for the user name copied into an audit row. The name comes from a login
// attempt and may match no account, so its length is not bounded by a stored user name.
constexpr qsizetype AUDIT_USERNAME_MAX = 80;

// _read_user reads these columns by position, so a change in their order or number must be made
// there too.
const QString USER_COLUMNS = QStringLiteral("id, username, display_name, active");

// Loads roles and permissions with two queries and joins them in memory, which also keeps a role
// that has no permissions. The map is ordered by role id, and list_roles returns that order.
std::map<Id, Role> _load_roles(Connection& c) {
    std::map<Id, Role> roles;
    Statement rows =
        c.prepare(QStringLiteral("SELECT id, name, description, is_system FROM auth_roles ORDER BY id"));
    while (rows.step()) {
        Role role;
        role.id = rows.int64(0);
        role.name = rows.text(1);
        role.description = rows.text(2);
        role.is_system = rows.boolean(3);
        roles.emplace(role.id, role);
    }
    Statement links = c.prepare(QStringLiteral("SELECT role_id, permission_code FROM auth_role_permissions"));
    while (links.step()) {
        const auto role = roles.find(links.int64(0));
        // A permission link whose role was not loaded is skipped.
        if (role != roles.end()) {
            role->second.permissions.insert(links.text(1));
        }
    }
    return roles;
}

User _read_user(const Statement& row) {
    User user;
    user.id = row.int64(0);
    user.username = row.text(1);
    user.display_name = row.text(2);
    user.active = row.boolean(3);
    return user;
}

// Attaches to each user its roles in ascending role id.
void _attach_roles(Connection& c, std::vector<User>& users) {
    // All roles and links are read once, whatever the number of users, instead of querying for
    // each user. Link rows (1,2), (1,3), (4,2) become 1 -> [2,3] and 4 -> [2]; the query's ORDER
    // BY gives the ascending role ids.
    const std::map<Id, Role> roles = _load_roles(c);
    std::map<Id, std::vector<Id>> links;
    Statement rows =
        c.prepare(QStringLiteral("SELECT user_id, role_id FROM auth_user_roles ORDER BY user_id, role_id"));
    while (rows.step()) {
        links[rows.int64(0)].push_back(rows.int64(1));
    }
    for (User& user : users) {
        // For a user without links, operator[] adds an empty list, so the loop does nothing and
        // the user keeps no roles.
        for (Id role_id : links[user.id]) {
            const auto role = roles.find(role_id);
            if (role != roles.end()) {
                user.roles.push_back(role->second);
            }
        }
    }
}

User _get_user(Connection& c, Id user_id) {
    Statement row = c.prepare(QStringLiteral("SELECT %1 FROM auth_users WHERE id = ?").arg(USER_COLUMNS));
    row.bind_all(user_id);
    if (!row.step()) {
        throw NotFoundError(USER_MISSING);
    }
    // _attach_roles works on a vector, so the single user is wrapped in one to share the code path
    // of list_users.
    std::vector<User> users{_read_user(row)};
    _attach_roles(c, users);
    return users.front();
}

// Adds links without removing older ones; update_user clears them beforehand. The user row must
// already exist.
void _insert_role_links(Connection& c, Id user_id, const std::vector<Id>& role_ids) {
    for (Id role_id : role_ids) {
        // Checked before the insert so that an unknown role gives a sentence for the user. OR
        // IGNORE below would not hide it: in SQLite that clause does not cover foreign key
        // failures.
        if (!c.query_int64(QStringLiteral("SELECT 1 FROM auth_roles WHERE id = ?"), role_id)) {
            throw NotFoundError(QStringLiteral("Uno de los roles seleccionados no existe."));
        }
        // OR IGNORE passes over a link that is already stored, so a role listed twice, as in {2,
        // 2}, does not make the operation fail.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO auth_user_roles (user_id, role_id) VALUES (?, ?)"),
                  user_id, role_id);
    }
}

// A taken user name becomes a ConflictError; every other failure passes unchanged.
template <typename F>
auto _translating_username_conflict(F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const SqliteError& error) {
        // SQLite names the column in its message, as in "UNIQUE constraint failed:
        // auth_users.username", which tells a taken name from a violated constraint on another
        // column.
        if (error.is_constraint() && error.message().contains(QLatin1String("auth_users.username"))) {
            throw ConflictError(QStringLiteral("Ya existe un usuario con ese nombre."));
        }
        throw;
    }
}

// DISTINCT counts accounts rather than link rows. Deactivated accounts are left out, so an
// administrator role held only by them counts as 0.
const QString COUNT_ACTIVE_ADMINS = QStringLiteral(
    "SELECT COUNT(DISTINCT u.id) FROM auth_users u "
    "JOIN auth_user_roles ur ON ur.user_id = u.id "
    "JOIN auth_roles r ON r.id = ur.role_id "
    "WHERE u.active = 1 AND r.name = ?");

}  // namespace

SQLiteAuthGateway::SQLiteAuthGateway(std::shared_ptr<Database> database) : database_(std::move(database)) {
    if (!database_) {
        throw std::invalid_argument("SQLiteAuthGateway needs a database");
    }
}

// Can be run repeatedly: permissions are added if absent, and the built-in roles are brought back
// to their definitions. Accounts are touched only when there are none yet, or when no active
// account holds the administrator role.
void SQLiteAuthGateway::ensure_defaults(const std::function<PasswordHash()>& bootstrap_password_hash) {
    database_->write([&](Connection& c) {
        const QString add_permission =
            QStringLiteral("INSERT OR IGNORE INTO auth_permissions (code, label) VALUES (?, ?)");
        for (const QString& code : ALL_PERMISSIONS) {
            // The code also serves as the label of a new permission; a row already present keeps
            // its label.
            c.execute(add_permission, code, code);
        }
        // Set in the loop below, so role_definitions() must contain ADMIN_ROLE_NAME for the
        // administrator links further down to point to a stored role.
        Id admin_role_id = 0;
        for (const RoleDefinition& definition : role_definitions()) {
            // The name column compares without regard to ASCII case.
            std::optional<Id> role_id =
                c.query_int64(QStringLiteral("SELECT id FROM auth_roles WHERE name = ?"), definition.name);
            // An existing role keeps its id, and with it the links of its users. Its stored name
            // is not rewritten, even if it differs in case from the definition.
            if (role_id) {
                c.execute(QStringLiteral("UPDATE auth_roles SET description = ?, is_system = 1, "
                                         "updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                          definition.description, *role_id);
            } else {
                c.execute(
                    QStringLiteral("INSERT INTO auth_roles (name, description, is_system) VALUES (?, ?, 1)"),
                    definition.name, definition.description);
                // Read before the permission inserts below, which can replace the connection's
                // last inserted id.
                role_id = c.last_insert_id();
            }
            // The permission set is replaced, not merged: a permission dropped from the definition
            // disappears from the role, and so does one added to a built-in role by other means.
            c.execute(QStringLiteral("DELETE FROM auth_role_permissions WHERE role_id = ?"), *role_id);
            for (const QString& code : definition.permissions) {  // ascending code order
                c.execute(add_permission, code, code);
                c.execute(QStringLiteral(
                              "INSERT INTO auth_role_permissions (role_id, permission_code) VALUES (?, ?)"),
                          *role_id, code);
            }
            if (definition.name == ADMIN_ROLE_NAME) {
                admin_role_id = *role_id;
            }
        }

        // A new installation gets the bootstrap administrator. Once any account exists it is never
        // created again: recreating it with the shipped password would reopen a known login.
        if (c.query_int64(QStringLiteral("SELECT COUNT(*) FROM auth_users")).value_or(0) == 0) {
            // The callback is invoked only on this path, so no password hash is computed once an
            // account exists.
            const PasswordHash hash = bootstrap_password_hash();
            c.execute(QStringLiteral(
                          "INSERT INTO auth_users (username, display_name, password_hash, password_salt, "
                          "password_iterations, active) VALUES (?, ?, ?, ?, ?, 1)"),
                      BOOTSTRAP_ADMIN_USERNAME, BOOTSTRAP_ADMIN_DISPLAY_NAME, hash.hash, hash.salt,
                      hash.iterations);
            // Taken before the role link is inserted, because that insert can change the last
            // inserted id.
            const Id admin_id = c.last_insert_id();
            c.execute(QStringLiteral("INSERT INTO auth_user_roles (user_id, role_id) VALUES (?, ?)"),
                      admin_id, admin_role_id);
            return;
        }
        // The bootstrap account gets the administrator role back only when nobody active holds it;
        // otherwise whoever owns an account named "admin" would become an administrator at a restart.
        if (c.query_int64(COUNT_ACTIVE_ADMINS, ADMIN_ROLE_NAME).value_or(0) == 0) {
            const std::optional<Id> admin_id = c.query_int64(
                QStringLiteral("SELECT id FROM auth_users WHERE username = ?"), BOOTSTRAP_ADMIN_USERNAME);
            // Only the role link is restored. The account's active flag and password stay as they
            // are, and when no account has the bootstrap name nothing is added.
            if (admin_id) {
                c.execute(
                    QStringLiteral("INSERT OR IGNORE INTO auth_user_roles (user_id, role_id) VALUES (?, ?)"),
                    *admin_id, admin_role_id);
            }
        }
    });
}

// An unknown name gives an empty result instead of an error. A deactivated account is returned
// with active false, so the caller has to check that flag as well as the password.
std::optional<AuthRecord> SQLiteAuthGateway::authenticate_record(const QString& username) {
    return database_->read([&](Connection& c) -> std::optional<AuthRecord> {
        Statement row = c.prepare(
            QStringLiteral("SELECT id, username, display_name, active, password_hash, password_salt, "
                           "password_iterations FROM auth_users WHERE username = ?"));
        row.bind_all(username);
        if (!row.step()) {
            return std::nullopt;
        }
        AuthRecord record;
        record.id = row.int64(0);
        record.username = row.text(1);
        record.display_name = row.text(2);
        record.active = row.boolean(3);
        record.password = {row.text(4), row.text(5), row.int64(6)};
        return record;
    });
}

// Records successful and failed attempts alike. A user_id of 0 stands for an attempt that has no
// account.
void SQLiteAuthGateway::mark_login(Id user_id, const QString& username, bool success) {
    database_->write([&](Connection& c) {
        if (success && user_id != 0) {
            c.execute(QStringLiteral("UPDATE auth_users SET last_login_at = CURRENT_TIMESTAMP WHERE id = ?"),
                      user_id);
        }
        // The audit row stores NULL rather than 0 when there is no account, since 0 would read as
        // a user's id.
        const std::optional<Id> audited_id = user_id != 0 ? std::optional<Id>(user_id) : std::nullopt;
        c.execute(
            QStringLiteral(
                "INSERT INTO auth_audit (user_id, username, action, success) VALUES (?, ?, 'login', ?)"),
            audited_id, cut_to_code_points(username, AUDIT_USERNAME_MAX), success);
    });
}

std::vector<Role> SQLiteAuthGateway::list_roles() {
    return database_->read([&](Connection& c) {
        std::vector<Role> roles;
        for (auto& [id, role] : _load_roles(c)) {
            // The map is a temporary that lives until the loop ends, so its roles can be moved out
            // instead of copied.
            roles.push_back(std::move(role));
        }
        return roles;
    });
}

std::vector<User> SQLiteAuthGateway::list_users() {
    return database_->read([&](Connection& c) {
        std::vector<User> users;
        // NOCASE folds ASCII letters only: "ana" sorts before "Bruno", which plain byte order
        // would reverse. The id settles ties.
        Statement rows =
            c.prepare(QStringLiteral("SELECT %1 FROM auth_users ORDER BY username COLLATE NOCASE, id")
                          .arg(USER_COLUMNS));
        while (rows.step()) {
            users.push_back(_read_user(rows));
        }
        _attach_roles(c, users);
        return users;
    });
}

User SQLiteAuthGateway::get_user(Id user_id) {
    return database_->read([&](Connection& c) { return _get_user(c, user_id); });
}

// Unlike authenticate_record, this takes an id and treats a missing account as an error.
PasswordHash SQLiteAuthGateway::get_password_record(Id user_id) {
    return database_->read([&](Connection& c) {
        Statement row = c.prepare(QStringLiteral(
            "SELECT password_hash, password_salt, password_iterations FROM auth_users WHERE id = ?"));
        row.bind_all(user_id);
        if (!row.step()) {
            throw NotFoundError(USER_MISSING);
        }
        return PasswordHash{row.text(0), row.text(1), row.int64(2)};
    });
}

User SQLiteAuthGateway::create_user(const NewUserRecord& user) {
    // The translation wraps write() from outside, so a failure leaves write() as the original
    // SqliteError and becomes a ConflictError only afterwards. The new id comes out through both
    // lambdas.
    const Id user_id = _translating_username_conflict([&] {
        return database_->write([&](Connection& c) {
            c.execute(QStringLiteral(
                          "INSERT INTO auth_users (username, display_name, password_hash, password_salt, "
                          "password_iterations, active) VALUES (?, ?, ?, ?, ?, 1)"),
                      user.username, user.display_name, user.password.hash, user.password.salt,
                      user.password.iterations);
            const Id id = c.last_insert_id();
            _insert_role_links(c, id, user.role_ids);
            return id;
        });
    });
    // Read back once write() has returned, so the result holds the stored values and the full
    // roles rather than the input.
    return get_user(user_id);
}

User SQLiteAuthGateway::update_user(Id user_id, const UserUpdate& update) {
    _translating_username_conflict([&] {
        database_->write([&](Connection& c) {
            c.execute(QStringLiteral("UPDATE auth_users SET username = ?, display_name = ?, active = ?, "
                                     "updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                      update.username, update.display_name, update.active, user_id);
            // SQLite counts matched rows even when their values stay the same, so 0 means that the
            // id does not exist. Checking here also stops before the role links are touched.
            if (c.changes() == 0) {
                throw NotFoundError(USER_MISSING);
            }
            // The given list replaces the old one: going from {1, 2} to {2, 3} deletes both links
            // and inserts 2 and 3. An empty list leaves the user without roles.
            c.execute(QStringLiteral("DELETE FROM auth_user_roles WHERE user_id = ?"), user_id);
            _insert_role_links(c, user_id, update.role_ids);
        });
    });
    return get_user(user_id);
}

// Hash, salt and iteration count are replaced together, because a password can be checked only
// with the salt and count its hash was made with.
void SQLiteAuthGateway::update_password(Id user_id, const PasswordHash& password) {
    database_->write([&](Connection& c) {
        c.execute(QStringLiteral(
                      "UPDATE auth_users SET password_hash = ?, password_salt = ?, password_iterations = ?, "
                      "password_changed_at = CURRENT_TIMESTAMP, updated_at = CURRENT_TIMESTAMP "
                      "WHERE id = ?"),
                  password.hash, password.salt, password.iterations, user_id);
        if (c.changes() == 0) {
            throw NotFoundError(USER_MISSING);
        }
    });
}

// The statement names only the account row; what becomes of rows that refer to it depends on the
// schema's foreign keys.
void SQLiteAuthGateway::delete_user(Id user_id) {
    database_->write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM auth_users WHERE id = ?"), user_id);
        if (c.changes() == 0) {
            throw NotFoundError(USER_MISSING);
        }
    });
}

int SQLiteAuthGateway::count_active_admins() {
    return database_->read([&](Connection& c) {
        return static_cast<int>(c.query_int64(COUNT_ACTIVE_ADMINS, ADMIN_ROLE_NAME).value_or(0));
    });
}

// Ignores the active flag, unlike count_active_admins: a deactivated administrator gives true here
// but is not counted there. An unknown id gives false.
bool SQLiteAuthGateway::user_has_admin_role(Id user_id) {
    return database_->read([&](Connection& c) {
        return c
            .query_int64(
                QStringLiteral("SELECT 1 FROM auth_user_roles ur JOIN auth_roles r ON r.id = ur.role_id "
                               "WHERE ur.user_id = ? AND r.name = ? LIMIT 1"),
                user_id, ADMIN_ROLE_NAME)
            .has_value();
    });
}

}  // namespace almacenario
