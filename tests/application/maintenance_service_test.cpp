/*
 * Checks the maintenance service with recording fakes in place of the backup and export ports,
 * while the catalogue and inventory come from a temporary SQLite database. The fakes keep what the
 * service passes to them, so the tests can compare file names, call order and exported data
 * without reading any output file. A fixed clock makes the generated names predictable. The last
 * test is independent of the fixture and uses a mocked AuthApi to decide whether a session still
 * fits its account after a restore.
 */
#include "application/maintenance/maintenance_service.h"

#include "application/auth/auth_api.h"
#include "application/maintenance/restored_session.h"
#include "sqlite_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace almacenario {
namespace {

using ::testing::_;
using ::testing::Return;
using ::testing::Throw;

// Logs each call as one line of text, in order, and touches no files. A restore is logged as
// "restore", the source and the emergency path, separated by spaces.
class FakeBackups : public BackupPort {
public:
    QStringList calls;
    QString create_backup(const QString& destination, const ProgressCallback&) override {
        calls << QStringLiteral("create ") + destination;
        return destination;
    }
    void verify_backup(const QString& source, const ProgressCallback&) override {
        calls << QStringLiteral("verify ") + source;
    }
    QString restore_backup(const QString& source, const QString& emergency,
                           const ProgressCallback&) override {
        // Returning the emergency path lets a test see the name the service generated for it.
        calls << QStringLiteral("restore ") + source + QStringLiteral(" ") + emergency;
        return emergency;
    }
};

// Keeps the last data received and returns the destination unchanged, so the path a test gets back
// is the one the service chose.
class FakeExporter : public InventoryExportPort {
public:
    InventoryExportData data;
    QString export_xlsx(const QString& destination, const InventoryExportData& given,
                        const ProgressCallback&) override {
        data = given;
        return destination;
    }
    QString export_materials_csv(const QString& destination, const std::vector<Material>& materials,
                                 const ProgressCallback&) override {
        // Only the materials are replaced here; the other parts of data keep their earlier values.
        data.materials = materials;
        return destination;
    }
    QString export_purchase_list(const QString& destination,
                                 const std::vector<ReplenishmentRow>& rows) override {
        purchase_list = rows;
        return destination;
    }
    std::vector<ReplenishmentRow> purchase_list;
};

// The service borrows the catalogue and inventory through no-op deleters and shares the two fakes
// with the fixture. It is declared last because its initializer reads the members above it.
struct MaintenanceFixture : ::testing::Test {
    testing::SqliteServices sqlite;
    std::shared_ptr<FakeBackups> backups = std::make_shared<FakeBackups>();
    std::shared_ptr<FakeExporter> exporter = std::make_shared<FakeExporter>();
    QString backups_folder = sqlite.temp.folder() + QStringLiteral("/copias");
    QString exports_folder = sqlite.temp.folder() + QStringLiteral("/exportaciones");
    MaintenanceService service{std::shared_ptr<CatalogApi>(&sqlite.catalog, [](CatalogApi*) {}),
                               std::shared_ptr<InventoryApi>(&sqlite.inventory, [](InventoryApi*) {}),
                               exporter,
                               backups,
                               {backups_folder, exports_folder},
                               [] { return QDateTime(QDate(2024, 1, 31), QTime(7, 5, 9)); }};
};

TEST_F(MaintenanceFixture, DefaultNamesCarryTheLocalTimeStampInTheirFolders) {
    EXPECT_EQ(file_stamp(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))),
              QStringLiteral("20240131_235959"));
    // Without a destination, the service builds the name from its folder, a prefix and the clock.
    EXPECT_EQ(service.create_backup(),
              backups_folder + QStringLiteral("/almacenario_backup_20240131_070509.db"));
    // The fake creates nothing, so the folder can only come from the service.
    EXPECT_TRUE(QDir(backups_folder).exists());
    EXPECT_EQ(service.export_xlsx(), exports_folder + QStringLiteral("/almacenario_20240131_070509.xlsx"));
    EXPECT_EQ(service.export_materials_csv(),
              exports_folder + QStringLiteral("/materiales_20240131_070509.csv"));
    const std::vector<ReplenishmentRow> rows{{7, QStringLiteral("A-1"), QStringLiteral("Arandela"), 1, 5, 4}};
    EXPECT_EQ(service.export_purchase_list(std::nullopt, rows),
              exports_folder + QStringLiteral("/reposicion_20240131_070509.csv"));
    EXPECT_EQ(exporter->purchase_list, rows);

    // An empty file is enough, because the service needs an existing source and the fake does not
    // read it. The first logged call is the earlier create, which is why the comparison below
    // starts at index 1.
    const QString source = sqlite.temp.folder() + QStringLiteral("/copia.db");
    QFile(source).open(QIODevice::WriteOnly);
    EXPECT_EQ(service.restore_backup(source),
              backups_folder + QStringLiteral("/antes_de_restaurar_20240131_070509.db"));
    // A restore verifies the source before the port takes its emergency copy.
    EXPECT_EQ(backups->calls.mid(1),
              (QStringList{QStringLiteral("verify ") + source,
                           QStringLiteral("restore ") + source + QStringLiteral(" ") + backups_folder +
                               QStringLiteral("/antes_de_restaurar_20240131_070509.db")}));
}

TEST_F(MaintenanceFixture, MissingSourcesAreRefusedBeforeThePortIsCalled) {
    // The three sources are an empty path, a file that does not exist and a folder that does. A
    // folder is refused with the same message as a missing file.
    for (const QString& source :
         {QString(), sqlite.temp.folder() + QStringLiteral("/nada.db"), sqlite.temp.folder()}) {
        EXPECT_EQ(testing::error_message<ValidationError>([&] { service.verify_backup(source); }),
                  QStringLiteral("El archivo de copia de seguridad no existe."));
        EXPECT_EQ(testing::error_message<ValidationError>([&] { service.restore_backup(source); }),
                  QStringLiteral("El archivo de copia de seguridad no existe."));
    }
    // An empty log shows that none of the six attempts reached the port.
    EXPECT_TRUE(backups->calls.isEmpty());
}

TEST_F(MaintenanceFixture, TheWorkbookGetsInactiveRecordsAndTheNewest5000Movements) {
    const Material kept = sqlite.inventory.create_material(
        {.sku = QStringLiteral("A-1"), .name = QStringLiteral("Arandela"), .unit_id = 1});
    Material retired = sqlite.inventory.create_material(
        {.sku = QStringLiteral("B-1"), .name = QStringLiteral("Brida"), .unit_id = 1});
    retired.active = false;
    sqlite.inventory.update_material(retired);
    // The rows go straight into the table, with references running from 1 to 5003 in insertion
    // order.
    sqlite.temp.db().write([&](Connection& c) {
        for (int i = 0; i < 5003; ++i) {
            c.execute(QStringLiteral("INSERT INTO movements (material_id, movement_type, delta, reference) "
                                     "VALUES (?, 'entrada', 1, ?)"),
                      kept.id, QString::number(i + 1));
        }
    });
    service.export_xlsx();
    // Both articles must be present, the inactive one included.
    ASSERT_EQ(exporter->data.materials.size(), 2u);
    // With a limit of 5000 the newest rows are 4 to 5003. The size is asserted first because
    // front() is undefined on an empty vector.
    ASSERT_EQ(exporter->data.movements.size(), 5000u);
    EXPECT_EQ(exporter->data.movements.front().reference, QStringLiteral("5003"));
    EXPECT_FALSE(exporter->data.units.empty());
}

// Covers the whole interface because its methods must be overridden, although the test below sets
// an expectation on current_user alone.
class MockAuthApi : public AuthApi {
public:
    MOCK_METHOD(void, ensure_defaults, (), (override));
    MOCK_METHOD(AuthSession, authenticate, (const QString&, const QString&), (override));
    MOCK_METHOD(AuthSession, system_session, (SystemSessionPurpose), (const, override));
    MOCK_METHOD(void, require, (const AuthSession&, const QString&), (const, override));
    MOCK_METHOD(User, current_user, (const AuthSession&), (override));
    MOCK_METHOD(std::vector<Role>, list_roles, (const AuthSession&), (override));
    MOCK_METHOD(std::vector<User>, list_users, (const AuthSession&), (override));
    MOCK_METHOD(User, create_user, (const AuthSession&, const NewUser&), (override));
    MOCK_METHOD(User, update_user, (const AuthSession&, Id, const UserUpdate&), (override));
    MOCK_METHOD(void, delete_user, (const AuthSession&, Id), (override));
    MOCK_METHOD(void, change_password, (Id, const QString&, const QString&), (override));
};

TEST(RestoredSession, MatchesOnlyAnActiveAccountWithTheSameRights) {
    AuthSession session;
    session.user_id = 4;
    session.permissions = {PERM_BACKUP, PERM_EXPORT};
    // Builds account 4 with two roles, so that a case can split the rights between them or give
    // them all to one.
    const auto user = [](bool active, PermissionSet first, PermissionSet second) {
        User u;
        u.id = 4;
        u.active = active;
        u.roles = {Role{1, QStringLiteral("A"), {}, std::move(first)},
                   Role{2, QStringLiteral("B"), {}, std::move(second)}};
        return u;
    };
    // The account is a function so that the missing user can throw when current_user is called,
    // not while the table is being built. An empty problem means the session may continue.
    const struct {
        const char* name;
        std::function<User()> account;
        std::optional<RestoredSessionProblem> problem;
    } cases[] = {
        {"same rights over two roles", [&] { return user(true, {PERM_BACKUP}, {PERM_EXPORT}); },
         std::nullopt},
        {"gone", []() -> User { throw NotFoundError(QStringLiteral("x")); },
         RestoredSessionProblem::UserMissing},
        {"inactive",
         [&] {
             // The rights equal those of the session, leaving the active flag as the only
             // difference.
             return user(false, {PERM_BACKUP, PERM_EXPORT}, {});
         },
         RestoredSessionProblem::UserInactive},
        {"fewer rights", [&] { return user(true, {PERM_BACKUP}, {}); },
         RestoredSessionProblem::RightsChanged},
        {"more rights",
         [&] {
             // Holding every right of the session is not enough: one extra right also counts as a
             // change.
             return user(true, {PERM_BACKUP, PERM_EXPORT}, {PERM_USERS_MANAGE});
         },
         RestoredSessionProblem::RightsChanged},
    };
    for (const auto& c : cases) {
        // A new mock for each case makes its single expected call get verified at the end of that
        // iteration.
        MockAuthApi auth;
        EXPECT_CALL(auth, current_user(_)).WillOnce(::testing::Invoke([&](const AuthSession&) {
            return c.account();
        }));
        EXPECT_EQ(restored_session_problem(auth, session), c.problem) << c.name;
    }
    MockAuthApi untouched;
    // A session left at its default values has no account to compare and reports no problem.
    AuthSession system;
    EXPECT_EQ(restored_session_problem(untouched, system), std::nullopt);
}

}  // namespace
}  // namespace almacenario
