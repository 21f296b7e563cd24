/*
 * Exercises AuthService against a real SQLite database: logins and their audit rows, password
 * changes, user administration, and the repair of the built-in roles and the first account. The
 * fixture writes the defaults, logs in as admin and keeps that session, which the tests pass as
 * the acting user. Helpers read or alter the tables directly, to check what was stored or to set
 * up states outside the service. Refusals are compared by exception type and exact message.
 * Several tests rest on the rule that an active administrator must remain, so they add a second
 * one before removing the first.
 */
#include "application/auth/auth_service.h"

#include "application/auth/auth_settings.h"
#include "domain/errors.h"
#include "infrastructure/sqlite/sqlite_auth_gateway.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

// One text for all login failures, so the message does not tell an unknown user from a wrong
// password.
const QString LOGIN_FAILED = QStringLiteral("Usuario o contraseña incorrectos.");
const QString DENIED = QStringLiteral("No tienes permisos para realizar esta acción.");

// Builds a session by hand, without a login or a stored account. The service judges the actor by
// the permissions in the session, so an id that is not in the database is enough to test refusals
// and to act as a second administrator.
AuthSession session_with(Id user_id, PermissionSet permissions) {
    AuthSession session;
    session.user_id = user_id;
    session.username = QStringLiteral("actor");
    session.permissions = std::move(permissions);
    return session;
}

// One line of the audit log, compared as a whole. A case that leaves out details therefore also
// demands that the stored details are empty.
struct AuditRow {
    // Empty when the column is NULL, that is, when the login was not tied to an account.
    std::optional<Id> user_id;
    QString username;
    QString action;
    bool success = false;
    QString details{};
    bool operator==(const AuditRow&) const = default;
};

// A migrated database with the defaults written; passwords hashed with the cheapest count the
// store accepts, so the tests stay quick.
class AuthServiceTest : public ::testing::Test {
protected:
    AuthServiceTest()
        : gateway(std::make_shared<SQLiteAuthGateway>(temp.shared())),
          service(gateway, {.hash_iterations = PasswordHasher::MIN_ITERATIONS}) {
        // The defaults come first because they create the account and the roles that the login
        // needs. The login itself writes an audit row, so a test that expects an empty log has to
        // call clear_audit.
        service.ensure_defaults();
        admin = service.authenticate(QStringLiteral("admin"), bootstrap_admin_password());
    }

    // Dereferences the query result without a check, so the name must belong to a stored role.
    Id role_id(const QString& name) {
        return *temp.db().read([&](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT id FROM auth_roles WHERE name = ?"), name);
        });
    }

    // Goes through create_user with the fixture's session, so the name, password and role rules
    // apply. Exceptions reach the caller, which the duplicate name case relies on. Tests that log
    // in as such a user use the default password given here.
    User add_user(const QString& username, const QString& role,
                  const QString& password = QStringLiteral("clave-123")) {
        return service.create_user(admin,
                                   {.username = username, .password = password, .role_ids = {role_id(role)}});
    }

    // Ordered by id, so back() is the newest row. The user id is read as optional to keep NULL
    // apart from a real id.
    std::vector<AuditRow> audit() {
        return temp.db().read([](Connection& c) {
            std::vector<AuditRow> rows;
            Statement s = c.prepare(QStringLiteral(
                "SELECT user_id, username, action, success, details FROM auth_audit ORDER BY id"));
            while (s.step()) {
                rows.push_back({s.optional_int64(0), s.text(1), s.text(2), s.boolean(3), s.text(4)});
            }
            return rows;
        });
    }

    // Removes the rows left by the fixture's login and by earlier steps, so that the next check
    // sees just what its own call wrote.
    void clear_audit() {
        temp.db().write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM auth_audit")); });
    }

    // Meant for COUNT queries, which yield a row even when nothing matches. A query without a row
    // would leave the dereferenced result empty.
    std::int64_t count(const QString& sql) {
        return *temp.db().read([&](Connection& c) { return c.query_int64(sql); });
    }

    // The order of these members matters: the gateway is built from temp and the service from the
    // gateway. Destruction runs the other way, so the database outlives both of its users.
    testing::TempDatabase temp;
    std::shared_ptr<SQLiteAuthGateway> gateway;
    AuthService service;
    // A snapshot taken at login. Renaming, demoting or deleting the account later does not alter
    // the permissions held here, so tests can still create users with it after the account is
    // gone.
    AuthSession admin;
};

TEST_F(AuthServiceTest, BootstrapLoginGivesTheStoredAdministratorAndMustChangeThePassword) {
    EXPECT_EQ(bootstrap_admin_password(), QStringLiteral("907381"));
    // The name is trimmed and matched without regard to case, so "  ADMIN " finds admin. The
    // session then carries the stored spelling, not the typed one.
    const AuthSession session = service.authenticate(QStringLiteral("  ADMIN "), QStringLiteral("907381"));
    // Stored accounts have positive ids; zero is the id of the system session.
    EXPECT_GT(session.user_id, 0);
    EXPECT_EQ(session.username, QStringLiteral("admin"));
    EXPECT_EQ(session.display_name, QStringLiteral("Administrador"));
    EXPECT_EQ(session.roles, QStringList{QStringLiteral("Administrador")});
    EXPECT_EQ(session.permissions, ALL_PERMISSIONS);
    EXPECT_TRUE(session.must_change_password);

    // A successful login is logged under the stored name, although "  ADMIN " was typed. The
    // fixture's own login is already in the log, hence back() and not a row count.
    EXPECT_EQ(audit().back(),
              (AuditRow{session.user_id, QStringLiteral("admin"), QStringLiteral("login"), true}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE last_login_at IS NOT NULL")), 1);

    // Changing the password clears the flag in the store, but the session in hand is a copy and
    // keeps its old value. A new login is needed to see the change.
    service.change_password(session.user_id, QStringLiteral("907381"), QStringLiteral("nueva-clave"));
    const AuthSession changed = service.authenticate(QStringLiteral("admin"), QStringLiteral("nueva-clave"));
    EXPECT_FALSE(changed.must_change_password);
    EXPECT_EQ(testing::error_message<AuthenticationError>(
                  [&] { service.authenticate(QStringLiteral("admin"), QStringLiteral("907381")); }),
              LOGIN_FAILED);
}

TEST_F(AuthServiceTest, EveryLoginFailureGivesTheSameMessageAndItsAuditRow) {
    const Id admin_id = admin.user_id;
    const User idle = add_user(QStringLiteral("idle"), QStringLiteral("Consulta"));
    // Accounts are created active, so this one is switched off in a second step. An update carries
    // the complete role list, which is why the role is named again.
    service.update_user(admin, idle.id,
                        {.username = QStringLiteral("idle"),
                         .active = false,
                         .role_ids = {role_id(QStringLiteral("Consulta"))}});
    const User broken = add_user(QStringLiteral("broken"), QStringLiteral("Consulta"));
    // The salt is damaged directly in the table, so that checking the password meets data it
    // cannot decode. The login must end as an ordinary failure and not as a decoding error.
    temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE auth_users SET password_salt = 'no es base64' WHERE id = ?"),
                  broken.id);
    });

    // A blank name or an empty password is refused before anything is logged. After that a row is
    // written with the typed name, trimmed but in its typed case: " nadie " becomes nadie, while
    // Admin stays Admin. The id is filled in for a wrong password and for the damaged salt, but
    // stays empty for an unknown name and also for the inactive account, although that one exists.
    // Passwords are not trimmed, so " 907381 " is wrong.
    const struct {
        QString username;
        QString password;
        std::optional<AuditRow> audited;  // absent: nothing audited
    } cases[] = {
        {QString(), QStringLiteral("907381"), std::nullopt},
        {QStringLiteral("   "), QStringLiteral("907381"), std::nullopt},
        {QStringLiteral("admin"), QString(), std::nullopt},
        {QStringLiteral(" nadie "), QStringLiteral("907381"),
         AuditRow{std::nullopt, QStringLiteral("nadie"), QStringLiteral("login"), false}},
        {QStringLiteral("Admin"), QStringLiteral("907382"),
         AuditRow{admin_id, QStringLiteral("Admin"), QStringLiteral("login"), false}},
        {QStringLiteral("admin"), QStringLiteral(" 907381 "),
         AuditRow{admin_id, QStringLiteral("admin"), QStringLiteral("login"), false}},
        {QStringLiteral("idle"), QStringLiteral("clave-123"),
         AuditRow{std::nullopt, QStringLiteral("idle"), QStringLiteral("login"), false}},
        {QStringLiteral("broken"), QStringLiteral("clave-123"),
         AuditRow{broken.id, QStringLiteral("broken"), QStringLiteral("login"), false}},
    };
    for (const auto& c : cases) {
        // Cleared in each round, because the count below must cover a single attempt.
        clear_audit();
        EXPECT_EQ(testing::error_message<AuthenticationError>(
                      [&] { service.authenticate(c.username, c.password); }),
                  LOGIN_FAILED)
            << c.username.toStdString();
        const std::vector<AuditRow> rows = audit();
        if (c.audited) {
            // Has to be an ASSERT: front() on an empty vector is undefined behaviour.
            ASSERT_EQ(rows.size(), 1u) << c.username.toStdString();
            EXPECT_EQ(rows.front(), *c.audited) << c.username.toStdString();
        } else {
            EXPECT_TRUE(rows.empty()) << c.username.toStdString();
        }
    }
}

TEST_F(AuthServiceTest, ChangePasswordNeedsTheCurrentOneAndAValidNewOne) {
    const User user = add_user(QStringLiteral("ana"), QStringLiteral("Operador"));
    const QString missing = QStringLiteral("El usuario no existe.");
    // The new password is valid here, so the wrong current one is the sole reason for the refusal.
    // The following cases likewise break one rule at a time.
    EXPECT_EQ(testing::error_message<AuthenticationError>([&] {
                  service.change_password(user.id, QStringLiteral("otra-123"), QStringLiteral("nueva-123"));
              }),
              QStringLiteral("Contraseña actual incorrecta."));
    // "corta" has five characters, one short of the minimum.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  service.change_password(user.id, QStringLiteral("clave-123"), QStringLiteral("corta"));
              }),
              QStringLiteral("La contraseña debe tener al menos 6 caracteres."));
    // The initial password has six characters and so passes the length rule; it is refused by a
    // rule of its own.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  service.change_password(user.id, QStringLiteral("clave-123"), bootstrap_admin_password());
              }),
              QStringLiteral("La contraseña nueva no puede ser la contraseña inicial."));
    EXPECT_EQ(testing::error_message<NotFoundError>([&] {
                  service.change_password(9999, QStringLiteral("clave-123"), QStringLiteral("nueva-123"));
              }),
              missing);
    // Counts over both accounts. It shows that none of the refused attempts left a timestamp, and
    // that creating an account does not set one either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE password_changed_at IS NOT NULL")),
              0);

    service.change_password(user.id, QStringLiteral("clave-123"), QStringLiteral("nueva-123"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE password_changed_at IS NOT NULL")),
              1);
    // The id and the permissions are those of the account and role set up above; the password
    // change affects neither.
    const AuthSession ana = service.authenticate(QStringLiteral("ana"), QStringLiteral("nueva-123"));
    EXPECT_EQ(ana.user_id, user.id);
    EXPECT_EQ(ana.display_name, QStringLiteral("ana"));  // no display name: the user name stands in
    EXPECT_EQ(ana.permissions, (PermissionSet{PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}));
    // A password handed out by an administrator does not have to be changed at the first login,
    // unlike that of the bootstrap account.
    EXPECT_FALSE(ana.must_change_password);
}

TEST_F(AuthServiceTest, AccountChangesWriteNoAuditRows) {
    // The fixture's login has left a row, which would spoil the check at the end. No login happens
    // from here on, because a login would be logged.
    clear_audit();
    const User user = add_user(QStringLiteral("ana"), QStringLiteral("Consulta"));
    service.update_user(admin, user.id,
                        {.username = QStringLiteral("ana"),
                         .display_name = QStringLiteral("Ana"),
                         .role_ids = {role_id(QStringLiteral("Operador"))}});
    // Both kinds of password change are covered: that of an ordinary user and that of the
    // bootstrap account with its initial password.
    service.change_password(user.id, QStringLiteral("clave-123"), QStringLiteral("nueva-123"));
    service.change_password(admin.user_id, QStringLiteral("907381"), QStringLiteral("propia-123"));
    service.delete_user(admin, user.id);
    EXPECT_TRUE(audit().empty());
}

TEST_F(AuthServiceTest, UserNameDisplayNameAndRoleRules) {
    const QString required = QStringLiteral("El nombre de usuario es obligatorio.");
    const QString too_long = QStringLiteral("El nombre de usuario no puede superar 80 caracteres.");
    const QString spaces = QStringLiteral("El nombre de usuario no puede contener espacios.");
    // Blank names count as missing once they are trimmed. The name of 81 characters is one over
    // the limit of 80. Inner white space is refused in any of three forms: a space, a tab and the
    // no-break space U+00A0, which a test for the plain space character alone would let through.
    const struct {
        QString username;
        QString message;
    } refused[] = {
        {QString(), required},
        {QStringLiteral(" \t "), required},
        {QString(81, QLatin1Char('n')), too_long},
        {QStringLiteral("ana maria"), spaces},
        {QStringLiteral("ana\tmaria"), spaces},
        {QStringLiteral("ana") + QChar(0x00A0) + QStringLiteral("maria"), spaces},
    };
    const Id consulta = role_id(QStringLiteral("Consulta"));
    for (const auto& c : refused) {
        EXPECT_EQ(testing::error_message<ValidationError>([&] {
                      service.create_user(admin, {.username = c.username,
                                                  .password = QStringLiteral("clave-123"),
                                                  .role_ids = {consulta}});
                  }),
                  c.message)
            << c.username.toStdString();
    }
    // The role list is checked before the password.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  service.create_user(admin,
                                      {.username = QStringLiteral("ana"), .password = QStringLiteral("x")});
              }),
              QStringLiteral("Asigna al menos un rol al usuario."));
    // Five characters with a valid role list, so the length rule is the one that answers.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  service.create_user(admin, {.username = QStringLiteral("ana"),
                                              .password = QStringLiteral("12345"),
                                              .role_ids = {consulta}});
              }),
              QStringLiteral("La contraseña debe tener al menos 6 caracteres."));
    // The bootstrap account is still the only one, so no refused creation left a row behind.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users")), 1);

    const Id gestor = role_id(QStringLiteral("Gestor"));
    const QString long_name = QString(80, QLatin1Char('n'));
    // Input at the edge that must be accepted. The name is measured after trimming: 83 characters
    // come in and 80 are left. A display name that is too long is cut, not refused, and trimming
    // comes first: of 2 spaces and 130 letters 120 letters remain, where cutting first would leave
    // 118. The role given twice counts once.
    const User created =
        service.create_user(admin, {.username = QStringLiteral("  ") + long_name + QStringLiteral(" "),
                                    .display_name = QStringLiteral("  ") + QString(130, QChar(0x00F1)),
                                    .password = QStringLiteral("clave-123"),
                                    .role_ids = {consulta, consulta, gestor}});
    EXPECT_EQ(created.username, long_name);
    EXPECT_EQ(created.display_name, QString(120, QChar(0x00F1)));
    EXPECT_TRUE(created.active);
    ASSERT_EQ(created.roles.size(), 2u);  // ascending role id
    EXPECT_EQ(created.roles[0].id, gestor);
    EXPECT_EQ(created.roles[1].id, consulta);
    // The session shows the shortened display name, as stored.
    EXPECT_EQ(service.authenticate(long_name, QStringLiteral("clave-123")).display_name,
              created.display_name);

    // User names are unique without regard to case, so ADMIN collides with the bootstrap account.
    EXPECT_EQ(testing::error_message<ConflictError>(
                  [&] { add_user(QStringLiteral("ADMIN"), QStringLiteral("Consulta")); }),
              QStringLiteral("Ya existe un usuario con ese nombre."));
    // One role exists and the other does not. The creation must fail as a whole, and the count
    // that follows shows that no user with just the valid role was kept.
    EXPECT_EQ(testing::error_message<NotFoundError>([&] {
                  service.create_user(admin, {.username = QStringLiteral("pepa"),
                                              .password = QStringLiteral("clave-123"),
                                              .role_ids = {consulta, 999}});
              }),
              QStringLiteral("Uno de los roles seleccionados no existe."));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE username = 'pepa'")), 0);

    // Renaming onto a taken name is a conflict too, and changes nothing.
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(admin, created.id,
                                      {.username = QStringLiteral("Admin"), .role_ids = {consulta}});
              }),
              QStringLiteral("Ya existe un usuario con ese nombre."));
    // The refused update asked for a single role. Two roles here show that the role list was not
    // replaced before the name conflict was found.
    EXPECT_EQ(gateway->get_user(created.id).roles.size(), 2u);
}

TEST_F(AuthServiceTest, AdministrationNeedsTheUsersPermission) {
    const User target = add_user(QStringLiteral("ana"), QStringLiteral("Consulta"));
    PermissionSet all_but_users = ALL_PERMISSIONS;
    all_but_users.erase(PERM_USERS_MANAGE);
    // Holds all permissions but the one for users, so a refusal can have no other cause. The id is
    // not that of a stored account.
    const AuthSession gestor = session_with(target.id + 100, all_but_users);
    // Would be accepted from an administrator, so the refusal below is due to the actor and not to
    // the data.
    const UserUpdate update{.username = QStringLiteral("ana"),
                            .role_ids = {role_id(QStringLiteral("Gestor"))}};

    EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] { service.list_roles(gestor); }), DENIED);
    EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] { service.list_users(gestor); }), DENIED);
    EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] {
                  service.create_user(gestor, {.username = QStringLiteral("x"),
                                               .password = QStringLiteral("clave-123"),
                                               .role_ids = {1}});
              }),
              DENIED);
    EXPECT_EQ(testing::error_message<PermissionDeniedError>(
                  [&] { service.update_user(gestor, target.id, update); }),
              DENIED);
    EXPECT_EQ(testing::error_message<PermissionDeniedError>([&] { service.delete_user(gestor, target.id); }),
              DENIED);
    EXPECT_EQ(
        testing::error_message<PermissionDeniedError>([&] { service.require(gestor, PERM_USERS_MANAGE); }),
        DENIED);
    // Read through the gateway, which takes no session, to see that the refused update and
    // deletion left the account as it was.
    EXPECT_EQ(gateway->get_user(target.id).roles.front().name, QStringLiteral("Consulta"));

    const std::vector<Role> roles = service.list_roles(admin);
    // The entries are read by index next, so a short list must stop the test here. Roles come in
    // the order of the built-in definitions, which puts Operador at index 2.
    ASSERT_EQ(roles.size(), 4u);
    EXPECT_EQ(roles[0].name, QStringLiteral("Administrador"));
    EXPECT_EQ(roles[2].permissions, (PermissionSet{PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}));
    // The bootstrap account and ana.
    EXPECT_EQ(service.list_users(admin).size(), 2u);
}

TEST_F(AuthServiceTest, TheLastActiveAdministratorCannotBeRemoved) {
    const Id admin_role = role_id(QStringLiteral("Administrador"));
    const Id consulta = role_id(QStringLiteral("Consulta"));
    // A different actor is needed to reach the rule about the last administrator: when admin
    // deletes itself, the check for one's own account answers first. The permission for users is
    // all that the deletion asks of the session.
    const AuthSession other_admin = session_with(admin.user_id + 100, {PERM_USERS_MANAGE});
    const QString keep = QStringLiteral("Debe existir al menos un administrador activo.");

    // An administrator can stop counting in two ways, by losing the role or by becoming inactive.
    // This case takes the role away and the next one keeps the role but switches the account off.
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(admin, admin.user_id,
                                      {.username = QStringLiteral("admin"), .role_ids = {consulta}});
              }),
              keep);
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(
                      admin, admin.user_id,
                      {.username = QStringLiteral("admin"), .active = false, .role_ids = {admin_role}});
              }),
              keep);
    // Deleting oneself is refused before anything else.
    EXPECT_EQ(testing::error_message<ConflictError>([&] { service.delete_user(admin, admin.user_id); }),
              QStringLiteral("No puedes eliminar el usuario con el que has iniciado sesión."));
    // Same rule as for updates, but a deletion has its own wording.
    EXPECT_EQ(testing::error_message<ConflictError>([&] { service.delete_user(other_admin, admin.user_id); }),
              QStringLiteral("No se puede eliminar el último administrador activo."));
    EXPECT_EQ(testing::error_message<NotFoundError>([&] { service.delete_user(admin, 9999); }),
              QStringLiteral("El usuario no existe."));
    EXPECT_EQ(testing::error_message<NotFoundError>([&] {
                  service.update_user(admin, 9999, {.username = QStringLiteral("x"), .role_ids = {consulta}});
              }),
              QStringLiteral("El usuario no existe."));

    // An inactive administrator does not count, so it cannot lose its role while one active is left.
    const User dormant = add_user(QStringLiteral("dormida"), QStringLiteral("Administrador"));
    // Allowed, because admin and dormida are both active at this point: the number of active
    // administrators goes from two to one. The next call finds it at one.
    service.update_user(admin, dormant.id,
                        {.username = QStringLiteral("dormida"), .active = false, .role_ids = {admin_role}});
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(
                      admin, dormant.id,
                      {.username = QStringLiteral("dormida"), .active = false, .role_ids = {consulta}});
              }),
              keep);

    // With a second active administrator the first may go.
    const User second = add_user(QStringLiteral("jefa"), QStringLiteral("Administrador"));
    // Now admin and jefa are active administrators, so one of them can give up the role. The new
    // role list replaces the old one, which leaves Consulta alone.
    const User demoted = service.update_user(admin, admin.user_id,
                                             {.username = QStringLiteral("admin"), .role_ids = {consulta}});
    EXPECT_EQ(demoted.role_names(), QStringList{QStringLiteral("Consulta")});
    // The deletion needs a second person, since admin may not delete its own account.
    const AuthSession jefa = service.authenticate(QStringLiteral("jefa"), QStringLiteral("clave-123"));
    EXPECT_EQ(jefa.user_id, second.id);
    // By now admin no longer holds the administrator role, so the rule about the last one does not
    // stand in the way.
    service.delete_user(jefa, admin.user_id);
    // That one is jefa. The account dormida still has the role but is inactive and does not count.
    EXPECT_EQ(gateway->count_active_admins(), 1);
    // Its audit rows went with it.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM auth_audit WHERE user_id IS NOT NULL AND user_id NOT IN "
                             "(SELECT id FROM auth_users)")),
        0);
}

// Who holds the administrator role is decided as the store decides it: by the name, without regard
// to ASCII case and nothing else.
TEST_F(AuthServiceTest, TheAdministratorRoleIsRecognisedByItsNameIgnoringOnlyAsciiCase) {
    const QString keep = QStringLiteral("Debe existir al menos un administrador activo.");
    const Id admin_role = role_id(ADMIN_ROLE_NAME);
    // U+017F turns into a plain s under Unicode case folding, so a comparison that folds beyond
    // ASCII would take this role for the administrator role. The row is inserted directly and its
    // id returned from the write.
    const Id look_alike = temp.db().write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO auth_roles (name) VALUES (?)"),
                  QStringLiteral("Admini") + QChar(0x017F) + QStringLiteral("trador"));  // long s
        return c.last_insert_id();
    });
    // Moving the sole administrator to the look-alike role must count as losing the real one.
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(admin, admin.user_id,
                                      {.username = QStringLiteral("admin"), .role_ids = {look_alike}});
              }),
              keep);

    // The opposite case: the name differs from the constant in ASCII case alone and must still be
    // recognised.
    temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE auth_roles SET name = 'ADMINISTRADOR' WHERE id = ?"), admin_role);
    });
    // If the upper-case name were not recognised, this update would look like the loss of the last
    // administrator and be refused. It also shows that the bootstrap account can be renamed.
    const User renamed = service.update_user(admin, admin.user_id,
                                             {.username = QStringLiteral("jefe"), .role_ids = {admin_role}});
    EXPECT_EQ(renamed.username, QStringLiteral("jefe"));
    // The role under its new spelling is still protected from being dropped.
    EXPECT_EQ(testing::error_message<ConflictError>([&] {
                  service.update_user(admin, admin.user_id,
                                      {.username = QStringLiteral("jefe"),
                                       .role_ids = {role_id(QStringLiteral("Consulta"))}});
              }),
              keep);
    // The gateway must agree with the service about who holds the role, since both take part in
    // the decision.
    EXPECT_TRUE(gateway->user_has_admin_role(admin.user_id));
}

TEST_F(AuthServiceTest, EnsureDefaultsIsIdempotentAndRepairsBuiltInRoles) {
    // Works without a WHERE clause because a single account exists at this stage. Passwords are
    // stored with a salt, so writing the same password again would normally give a different hash
    // and be noticed below.
    const QString before = *temp.db().read(
        [](Connection& c) { return c.query_text(QStringLiteral("SELECT password_hash FROM auth_users")); });
    // Three kinds of damage to the built-in roles: a permission is missing from Consulta, Operador
    // has one too many, and Gestor has lost its description and its system flag.
    temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM auth_role_permissions WHERE role_id = ?"),
                  role_id(QStringLiteral("Consulta")));
        c.execute(QStringLiteral("INSERT INTO auth_role_permissions VALUES (?, 'security.users')"),
                  role_id(QStringLiteral("Operador")));
        c.execute(
            QStringLiteral("UPDATE auth_roles SET description = 'x', is_system = 0 WHERE name = 'Gestor'"));
    });
    // The first call has to repair the damage. The second finds the defaults in place and must not
    // add roles, users or permissions again.
    service.ensure_defaults();
    service.ensure_defaults();

    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_roles WHERE is_system = 1")), 4);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users")), 1);
    // All eight permissions are stored, with their code as the label.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_permissions WHERE label = code")), 8);
    EXPECT_EQ(*temp.db().read([](Connection& c) {
        return c.query_text(QStringLiteral("SELECT password_hash FROM auth_users"));
    }),
              before);
    // Spelled out as literals and not through the PERM_ constants, so that a changed constant or
    // role definition shows up as a difference. The order is that of role_definitions(), because
    // the loop below uses one index for both.
    const struct {
        const char* name;
        const char* description;
        PermissionSet permissions;
    } expected[] = {
        {"Administrador",
         "Acceso completo y administración de usuarios y roles.",
         {"inventory.view", "articles.manage", "catalog.manage", "stock.manage", "commercial.manage",
          "maintenance.export", "maintenance.backup", "security.users"}},
        {"Gestor",
         "Gestión completa del almacenario sin administración de usuarios.",
         {"inventory.view", "articles.manage", "catalog.manage", "stock.manage", "commercial.manage",
          "maintenance.export", "maintenance.backup"}},
        {"Operador",
         "Consulta, escaneo, recuentos y movimientos de stock.",
         {"inventory.view", "stock.manage"}},
        {"Consulta", "Acceso de solo consulta.", {"inventory.view"}},
    };
    const std::vector<Role> roles = service.list_roles(admin);
    ASSERT_EQ(roles.size(), 4u);
    // Compares the stored role and its definition in the program with the same expected row, so
    // neither can drift without the other being noticed.
    for (std::size_t i = 0; i < roles.size(); ++i) {
        // The descriptions contain accented letters, so the narrow literals are decoded as UTF-8.
        EXPECT_EQ(roles[i].name, QString::fromUtf8(expected[i].name));
        EXPECT_EQ(roles[i].description, QString::fromUtf8(expected[i].description));
        EXPECT_EQ(roles[i].permissions, expected[i].permissions);
        EXPECT_TRUE(roles[i].is_system);
        EXPECT_EQ(role_definitions()[i].permissions, expected[i].permissions);
    }
}

TEST_F(AuthServiceTest, EnsureDefaultsNeverResetsAPasswordNorRecreatesTheBootstrapAccount) {
    // A changed password survives a restart.
    service.change_password(admin.user_id, QStringLiteral("907381"), QStringLiteral("propia-123"));
    service.ensure_defaults();
    // The initial password must stay invalid after the call; a reset would make this login
    // succeed.
    EXPECT_EQ(testing::error_message<AuthenticationError>(
                  [&] { service.authenticate(QStringLiteral("admin"), QStringLiteral("907381")); }),
              LOGIN_FAILED);

    // Deleted while another administrator exists: it does not come back with the shipped password.
    add_user(QStringLiteral("jefa"), QStringLiteral("Administrador"));
    const AuthSession jefa = service.authenticate(QStringLiteral("jefa"), QStringLiteral("clave-123"));
    // Done by jefa, as nobody may delete the account they are logged in with. With jefa active the
    // deletion is allowed, and ensure_defaults later finds an administrator and has no reason to
    // create one.
    service.delete_user(jefa, admin.user_id);
    service.ensure_defaults();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE username = 'admin'")), 0);
    EXPECT_EQ(testing::error_message<AuthenticationError>(
                  [&] { service.authenticate(QStringLiteral("admin"), QStringLiteral("907381")); }),
              LOGIN_FAILED);

    // Someone else's account named "admin" does not become an administrator at a restart.
    const User impostor = add_user(QStringLiteral("admin"), QStringLiteral("Consulta"));
    service.ensure_defaults();
    // The role list is unchanged: neither the name admin nor the restart adds the administrator
    // role while jefa is active.
    EXPECT_EQ(gateway->get_user(impostor.id).role_names(), QStringList{QStringLiteral("Consulta")});
    // A fresh login, so the permissions come from the stored roles and not from an older session.
    EXPECT_FALSE(service.authenticate(QStringLiteral("admin"), QStringLiteral("clave-123"))
                     .has_permission(PERM_USERS_MANAGE));
}

TEST_F(AuthServiceTest, EnsureDefaultsRestoresTheRoleOnlyWhenNoActiveAdministratorIsLeft) {
    // Renamed bootstrap account: the new "admin" stays what it was while "jefe" is an active administrator.
    service.update_user(admin, admin.user_id,
                        {.username = QStringLiteral("jefe"), .role_ids = {role_id(ADMIN_ROLE_NAME)}});
    // The name is free again because the bootstrap account is now called jefe. It is created as an
    // ordinary user with a different spelling from admin.
    const User newcomer = add_user(QStringLiteral("Admin"), QStringLiteral("Consulta"));
    service.ensure_defaults();
    EXPECT_FALSE(gateway->user_has_admin_role(newcomer.id));

    // Nobody active holds the role any more (the store was edited behind the program's back):
    // the account named "admin" gets it back, but is not reactivated.
    temp.db().write([&](Connection& c) {
        // Removing the role row leaves jefe active but without any role. The service would refuse
        // to do this to the last administrator, so the table is edited directly.
        c.execute(QStringLiteral("DELETE FROM auth_user_roles WHERE user_id = ?"), admin.user_id);
        c.execute(QStringLiteral("UPDATE auth_users SET active = 0 WHERE id = ?"), newcomer.id);
    });
    // The repair depends on this state. If an active administrator were left, the checks below
    // would test nothing.
    ASSERT_EQ(gateway->count_active_admins(), 0);
    service.ensure_defaults();
    const User restored = gateway->get_user(newcomer.id);
    // The administrator role is added next to the existing one, not in its place. The names come
    // in the order of the role ids.
    EXPECT_EQ(restored.role_names(),
              (QStringList{QStringLiteral("Administrador"), QStringLiteral("Consulta")}));
    EXPECT_FALSE(restored.active);
    // The account named Admin was found without regard to case, so no second bootstrap account was
    // created beside it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM auth_users")), 2);
}

TEST_F(AuthServiceTest, SystemSessionAndCurrentUser) {
    // This session is made up and not read from the database. It carries the administrator's role
    // name and permissions, but its id of zero belongs to no account.
    const AuthSession system = service.system_session(SystemSessionPurpose::SmokeTest);
    EXPECT_EQ(system.user_id, 0);
    EXPECT_EQ(system.username, QStringLiteral("__test__"));
    EXPECT_EQ(system.display_name, QStringLiteral("Pruebas"));
    EXPECT_EQ(system.roles, QStringList{QStringLiteral("Administrador")});
    EXPECT_EQ(system.permissions, ALL_PERMISSIONS);
    EXPECT_FALSE(system.must_change_password);
    // The session is valid for permission checks, yet there is no stored user behind it to return.
    EXPECT_EQ(testing::error_message<NotFoundError>([&] { service.current_user(system); }),
              QStringLiteral("El usuario no existe."));

    // Looks up the stored account for the session's id, so it gives a User with roles and not a
    // copy of the session.
    const User me = service.current_user(admin);
    EXPECT_EQ(me.id, admin.user_id);
    EXPECT_EQ(me.username, QStringLiteral("admin"));
    EXPECT_EQ(me.role_names(), QStringList{QStringLiteral("Administrador")});
}

}  // namespace
}  // namespace almacenario
