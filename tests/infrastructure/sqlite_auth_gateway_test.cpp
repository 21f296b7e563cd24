/*
 * Runs the account store against a temporary SQLite database: the default administrator and roles,
 * lookup by name, the login audit, and changes to users. The fixture calls ensure_defaults before
 * each test, so the tests start with one active administrator and can look up the default roles by
 * name. Passwords are fixed placeholder values that are stored and read back, never verified.
 */
#include "infrastructure/sqlite/sqlite_auth_gateway.h"

#include "domain/errors.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

// Stored values only; nothing here needs a real hash.
const PasswordHash STORED{QStringLiteral("aGFzaA=="), QStringLiteral("c2FsdA=="), 100000};

class SQLiteAuthGatewayTest : public ::testing::Test {
protected:
    // The defaults are created in the constructor, so they exist before a test body starts. The
    // callback counts its calls, which shows whether the gateway asked for a hash.
    SQLiteAuthGatewayTest() : gateway(temp.shared()) {
        gateway.ensure_defaults([&] {
            ++hashes_made;
            return STORED;
        });
    }

    // Returns 0 when no role has that name; the comparison is case-sensitive.
    Id role(const QString& name) {
        for (const Role& r : gateway.list_roles()) {
            if (r.name == name) {
                return r.id;
            }
        }
        return 0;
    }

    // Must be declared before gateway: members are initialised in declaration order, and the
    // gateway's initialiser takes the shared database from it.
    testing::TempDatabase temp;
    SQLiteAuthGateway gateway;
    int hashes_made = 0;
};

TEST_F(SQLiteAuthGatewayTest, BootstrapHashIsMadeOnlyForAnEmptyAccountTable) {
    EXPECT_EQ(hashes_made, 1);
    // The lookup ignores case, but the record carries the stored spelling, as the next checks
    // show.
    const std::optional<AuthRecord> admin = gateway.authenticate_record(QStringLiteral("ADMIN"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->username, QStringLiteral("admin"));
    EXPECT_EQ(admin->display_name, QStringLiteral("Administrador"));
    EXPECT_TRUE(admin->active);
    EXPECT_EQ(admin->password.hash, STORED.hash);
    EXPECT_EQ(admin->password.iterations, 100000);
    EXPECT_TRUE(gateway.user_has_admin_role(admin->id));

    // An account now exists, so this call must leave the callback unused and the counter at 1.
    gateway.ensure_defaults([&] {
        ++hashes_made;
        return STORED;
    });
    EXPECT_EQ(hashes_made, 1);
    EXPECT_FALSE(gateway.authenticate_record(QStringLiteral("nadie")));
}

TEST_F(SQLiteAuthGatewayTest, AuditCutsTheNameAndStampsOnlySuccessfulLogins) {
    const Id admin = gateway.authenticate_record(QStringLiteral("admin"))->id;
    // One code point of four UTF-8 bytes, which takes two UTF-16 units in a QString. The name
    // limit is 80 code points: 90 repeats are 180 units and are cut to 160. Cutting at 80 units
    // would leave 40 symbols.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x91");
    // Id 0 stands for an unknown user and is stored as NULL, as the first audit row confirms.
    gateway.mark_login(0, emoji.repeated(90), false);
    gateway.mark_login(admin, QStringLiteral("admin"), false);
    EXPECT_EQ(temp.db().read([](Connection& c) {
        return c.query_int64(
            QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE last_login_at IS NOT NULL"));
    }),
              0);
    // The third attempt and the first success, so it is the one that may set last_login_at. The
    // audit keeps all three, read below in order of id.
    gateway.mark_login(admin, QStringLiteral("admin"), true);
    temp.db().read([&](Connection& c) {
        EXPECT_EQ(
            c.query_int64(QStringLiteral("SELECT COUNT(*) FROM auth_users WHERE last_login_at IS NOT NULL")),
            1);
        Statement rows = c.prepare(
            QStringLiteral("SELECT user_id, username, action, success, details FROM auth_audit ORDER BY id"));
        ASSERT_TRUE(rows.step());
        EXPECT_TRUE(rows.is_null(0));
        EXPECT_EQ(rows.text(1), emoji.repeated(80));
        EXPECT_EQ(rows.text(2), QStringLiteral("login"));
        EXPECT_FALSE(rows.boolean(3));
        EXPECT_EQ(rows.text(4), QString());
        ASSERT_TRUE(rows.step());
        EXPECT_EQ(rows.int64(0), admin);
        EXPECT_FALSE(rows.boolean(3));
        ASSERT_TRUE(rows.step());
        EXPECT_TRUE(rows.boolean(3));
    });
}

TEST_F(SQLiteAuthGatewayTest, ListsUsersByNameWithoutCaseAndWritesAtomically) {
    const Id consulta = role(QStringLiteral("Consulta"));
    const Id operador = role(QStringLiteral("Operador"));
    // Users are created out of order and in mixed case. A plain binary sort would give Alba,
    // Carla, admin, bruno, so the expected list distinguishes the two orders.
    gateway.create_user({.username = QStringLiteral("bruno"), .password = STORED, .role_ids = {consulta}});
    const User carla = gateway.create_user({.username = QStringLiteral("Carla"),
                                            .display_name = QStringLiteral("C."),
                                            .password = STORED,
                                            .role_ids = {operador, consulta}});
    gateway.create_user({.username = QStringLiteral("Alba"), .password = STORED, .role_ids = {consulta}});

    QStringList names;
    for (const User& user : gateway.list_users()) {
        names.append(user.username);
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("admin"), QStringLiteral("Alba"), QStringLiteral("bruno"),
                                  QStringLiteral("Carla")}));
    EXPECT_EQ(carla.role_names(), (QStringList{QStringLiteral("Operador"), QStringLiteral("Consulta")}));
    // front() is Operador, as the order of names checked above shows.
    EXPECT_EQ(carla.roles.front().permissions, (PermissionSet{PERM_INVENTORY_VIEW, PERM_STOCK_MANAGE}));

    // A failing role link rolls the whole change back.
    EXPECT_EQ(testing::error_message<NotFoundError>([&] {
                  // The valid role comes before the missing one, so the change can be partly
                  // applied when 999 fails. Name, active flag and both roles are then read back to
                  // show that nothing stuck.
                  gateway.update_user(
                      carla.id,
                      {.username = QStringLiteral("carlota"), .active = false, .role_ids = {consulta, 999}});
              }),
              QStringLiteral("Uno de los roles seleccionados no existe."));
    const User unchanged = gateway.get_user(carla.id);
    EXPECT_EQ(unchanged.username, QStringLiteral("Carla"));
    EXPECT_TRUE(unchanged.active);
    EXPECT_EQ(unchanged.roles.size(), 2u);

    EXPECT_EQ(testing::error_message<NotFoundError>([&] { gateway.update_password(999, STORED); }),
              QStringLiteral("El usuario no existe."));
    EXPECT_EQ(testing::error_message<NotFoundError>([&] { gateway.delete_user(999); }),
              QStringLiteral("El usuario no existe."));
    EXPECT_EQ(testing::error_message<NotFoundError>([&] { gateway.get_password_record(999); }),
              QStringLiteral("El usuario no existe."));

    // Too few iterations is a store failure, not silently accepted.
    EXPECT_THROW(gateway.create_user({.username = QStringLiteral("debil"),
                                      .password = {STORED.hash, STORED.salt, 99999},
                                      .role_ids = {consulta}}),
                 SqliteError);
    // The users created here have no administrator role, so the default account remains the one
    // counted.
    EXPECT_EQ(gateway.count_active_admins(), 1);
}

}  // namespace
}  // namespace almacenario
