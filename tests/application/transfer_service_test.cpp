/*
 * Exercises moving a whole installation as one package: exporting it, importing it elsewhere, and
 * refusing crafted packages or callers without the backup right. Each transfer test builds its
 * Installation objects first and then calls mark_temporary_folder(), so that leftovers() can tell
 * the installations' own folders from what the transfer code leaves behind. Databases are compared
 * by their sqlite3 dump when the content must match, and by a SHA-256 of the file when not one
 * byte may change. The sqlite3 program must be on the path, both for the dump and for building a
 * foreign database.
 */
#include "application/maintenance/transfer_service.h"

#include "app/build_services.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_records.h"
#include "application/auth/auth_settings.h"
#include "application/auth/password_hasher.h"
#include "application/authorization/authorized_services.h"
#include "application/authorization/permission_table.h"
#include "application/inventory/inventory_api.h"
#include "domain/errors.h"
#include "support/crafted_zip.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

using testing::craft_zip;
using testing::CraftedEntry;
using testing::manifest_of;

// Streams the file through the hash instead of loading it whole. A file that cannot be opened
// gives the digest of empty input, not an empty array.
QByteArray sha256(const QString& path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (file.open(QIODevice::ReadOnly)) {
        hash.addData(&file);
    }
    return hash.result();
}

// The database's whole content as the sqlite3 program writes it.
QByteArray dump(const QString& database) {
    // -readonly keeps the inspection from writing to the database being compared. If the program
    // cannot be started the result is empty, so a caller has to check for that before trusting an
    // equality.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), database, QStringLiteral(".dump")});
    sqlite.waitForFinished(60000);
    return sqlite.readAllStandardOutput();
}

// One installation: a migrated database in its own data folder with every service wired.
struct Installation {
    // The minimum iteration count keeps password hashing cheap, since every test creates at least
    // one installation and some also log in.
    Installation()
        : services(build_services(database.shared(), app_paths_for_root(database.folder()),
                                  AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS})),
          system(services.auth->system_session(SystemSessionPurpose::SmokeTest)) {}

    QString backups() const { return app_paths_for_root(database.folder()).backups; }
    QStringList backup_files() const { return QDir(backups()).entryList(QDir::Files); }

    // Finds the role by name, gives it to a new user and returns that user's session. The username
    // is fixed, so the tests call this at most once per installation. A name that matches no role
    // leaves the id at 0.
    AuthSession user_with_role(const QString& role_name) {
        Id role_id = 0;
        for (const Role& role : services.auth->list_roles(system)) {
            if (role.name == role_name) {
                role_id = role.id;
            }
        }
        services.auth->create_user(system, {.username = QStringLiteral("usuaria"),
                                            .display_name = QStringLiteral("Usuaria"),
                                            .password = QStringLiteral("clave-segura-1"),
                                            .role_ids = {role_id}});
        return services.auth->authenticate(QStringLiteral("usuaria"), QStringLiteral("clave-segura-1"));
    }

    // The declaration order matters: members are initialised from top to bottom, services needs
    // the database, and system is a session issued by services.
    testing::TempDatabase database;
    ApplicationServices services;
    AuthSession system;
};

// Temporary folders go to a folder of the test's own, so that what is left behind can be seen.
class TransferServiceTest : public ::testing::Test {
protected:
    // Qt takes its temporary path from TMPDIR on Unix, so this has to run before a test constructs
    // an Installation. The two QTemporaryDir members already exist by then and lie outside the
    // redirected folder.
    void SetUp() override {
        previous_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temporary_.path()));
    }
    // Without this, later tests in the same process would inherit a path that is deleted together
    // with this fixture.
    void TearDown() override { qputenv("TMPDIR", previous_tmpdir_); }

    // Hidden entries are listed too, so a dot-file left behind also counts.
    QStringList entries() const {
        return QDir(temporary_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // What appeared in the temporary folder since the installations were made (their own folders are
    // there too).
    QStringList leftovers() const {
        QStringList found = entries();
        for (const QString& name : before_) {
            found.removeAll(name);
        }
        return found;
    }
    // Call it after the last Installation has been constructed; one made later would show up in
    // leftovers().
    void mark_temporary_folder() { before_ = entries(); }

    QTemporaryDir temporary_;
    // Packages and crafted inputs are written here, not under temporary_, so they never count as
    // leftovers.
    QTemporaryDir files_;
    QByteArray previous_tmpdir_;
    QStringList before_;
};

TEST_F(TransferServiceTest, ExportThenImportElsewhereGivesTheSameDatabaseAndTheSettings) {
    Installation source;
    // The non-ASCII name, the stock entry and the user account below make the source differ from a
    // fresh installation in several ways.
    const Material bolt = source.services.inventory->create_material(
        {.sku = QStringLiteral("TOR-1"), .name = QStringLiteral("Tornillo Ñ"), .unit_id = 1});
    source.services.inventory->register_entry(bolt.id, 12.0);
    source.user_with_role(QStringLiteral("Operador"));
    Installation target;
    mark_temporary_folder();
    const QString package = files_.filePath(QStringLiteral("Almacenario_Completo.kvalm"));
    const TransferSettings settings = {{QStringLiteral("ui/language"), QStringLiteral("de")},
                                       {QStringLiteral("backup/retention"), 7}};
    EXPECT_EQ(source.services.transfer->export_package(package, settings), package);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();

    const QByteArray expected = dump(source.database.path());
    ASSERT_FALSE(expected.isEmpty());
    // If both databases were equal beforehand, the comparison after the import would prove
    // nothing.
    ASSERT_NE(dump(target.database.path()), expected);
    const TransferImport imported = target.services.transfer->import_package(package);
    EXPECT_EQ(dump(target.database.path()), expected);
    // Read through services wired before the import, so they have to see the replaced data without
    // being rebuilt.
    EXPECT_EQ(target.services.inventory->get_material(bolt.id).stock, 12.0);
    // ASSERT rather than EXPECT, because the next lines index the list. The settings come back in
    // the order in which they were exported.
    ASSERT_EQ(imported.settings.size(), 2u);
    EXPECT_EQ(imported.settings[0].key, QStringLiteral("ui/language"));
    EXPECT_EQ(imported.settings[1].value.toInt(), 7);
    EXPECT_TRUE(QFileInfo(imported.safety_backup).fileName().startsWith(QStringLiteral("pre_import_")));
    EXPECT_TRUE(
        QFileInfo(imported.emergency_backup).fileName().startsWith(QStringLiteral("antes_de_restaurar_")));
    // One file for each of the two backups named above: the one before the import and the one
    // before the restore it performs.
    EXPECT_EQ(target.backup_files().size(), 2);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
}

// Crafted packages are refused before anything is replaced: the live file keeps its bytes, no backup
// is taken and no temporary folder stays.
TEST_F(TransferServiceTest, ARefusedPackageLeavesTheLiveDataUntouched) {
    Installation live;
    live.services.inventory->create_material(
        {.sku = QStringLiteral("VIVO-1"), .name = QStringLiteral("Vivo"), .unit_id = 1});
    // A genuine SQLite file with a single unrelated table: it passes the format check and fails
    // only on the list of required tables.
    const QString foreign = files_.filePath(QStringLiteral("ajena.db"));
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"),
                 {foreign, QStringLiteral("CREATE TABLE clientes (nombre TEXT);")});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    // Shared by the cases that have to get past the manifest check to reach the database check or
    // the size check.
    const CraftedEntry manifest{QStringLiteral("manifest.json"), manifest_of(TRANSFER_PACKAGE_FORMAT)};
    mark_temporary_folder();

    // The name serves both as the trace label and as the file name of the crafted package.
    struct Case {
        const char* name;
        std::vector<CraftedEntry> entries;
        QString error;
    };
    // The first two cases carry the live installation's real database, so only the manifest can be
    // the reason for refusal. The last one declares 200 * 1024 * 1024 = 209715200 bytes for a
    // single entry.
    const std::vector<Case> cases = {
        {"no manifest",
         {{QStringLiteral("data/almacenario.db"), {}, 0, live.database.path()}},
         QStringLiteral("El paquete no es un Almacenario completo válido.")},
        {"another format",
         {{QStringLiteral("manifest.json"), manifest_of(QStringLiteral("otro-programa"))},
          {QStringLiteral("data/almacenario.db"), {}, 0, live.database.path()}},
         QStringLiteral("Formato de paquete no reconocido.")},
        {"a text file as the database",
         {manifest, {QStringLiteral("data/almacenario.db"), "no soy una base"}},
         QStringLiteral("El archivo seleccionado no es una base SQLite válida.")},
        {"a database without our tables",
         {manifest, {QStringLiteral("data/almacenario.db"), {}, 0, foreign}},
         QStringLiteral("El archivo no es una copia válida del almacenario. Faltan tablas: categories, "
                        "locations, materials, movements, schema_migrations, stock_balances, units")},
        {"a bomb",
         {manifest, {QStringLiteral("data/almacenario.db"), {}, 200LL * 1024 * 1024}},
         QStringLiteral("El paquete es demasiado grande o está comprimido de forma sospechosa.")},
    };
    // Taken once, after the material is created; since no case may change the file, the same
    // digest holds for the whole loop.
    const QByteArray before = sha256(live.database.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString package = files_.filePath(QString::fromLatin1(c.name) + QStringLiteral(".kvalm"));
        ASSERT_TRUE(craft_zip(package, c.entries));
        EXPECT_EQ(
            testing::error_message<ValidationError>([&] { live.services.transfer->import_package(package); }),
            c.error);
        EXPECT_EQ(sha256(live.database.path()), before);
        EXPECT_TRUE(live.backup_files().isEmpty())
            << live.backup_files().join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(QLatin1Char(' ')).toStdString();
    }
    // A path that does not exist gives the same message as a package without a manifest.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  live.services.transfer->import_package(files_.filePath(QStringLiteral("falta.kvalm")));
              }),
              QStringLiteral("El paquete no es un Almacenario completo válido."));
}

TEST_F(TransferServiceTest, WithoutTheBackupRightNothingIsWrittenOrReplaced) {
    Installation live;
    mark_temporary_folder();
    const QString package = files_.filePath(QStringLiteral("Almacenario_Completo.kvalm"));
    // Exported through the unrestricted services so that a valid package exists; the later refusal
    // can then only come from the missing right.
    live.services.transfer->export_package(package, {});
    const AuthSession operator_session = live.user_with_role(QStringLiteral("Operador"));
    const AuthorizedServices services = authorize_services(live.services, operator_session);
    // The wrapped service is present even without the right; the refusal comes from each call.
    ASSERT_TRUE(services.transfer);
    EXPECT_EQ(missing_permission(operator_session, SERVICE_TRANSFER, "export_package"), PERM_BACKUP);
    EXPECT_EQ(missing_permission(operator_session, SERVICE_TRANSFER, "import_package"), PERM_BACKUP);

    const QString refused = files_.filePath(QStringLiteral("Rechazado.kvalm"));
    EXPECT_THROW(services.transfer->export_package(refused, {}), PermissionDeniedError);
    EXPECT_FALSE(QFile::exists(refused));
    // Taken after the user was created, because creating the account changes the database.
    const QByteArray before = sha256(live.database.path());
    EXPECT_THROW(services.transfer->import_package(package), PermissionDeniedError);
    EXPECT_EQ(sha256(live.database.path()), before);
    EXPECT_TRUE(live.backup_files().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());

    // The administrator may do both.
    const AuthorizedServices admin = authorize_services(live.services, live.system);
    // Reuses the path refused above, so the session is the only thing that differs between the two
    // attempts.
    EXPECT_NO_THROW(admin.transfer->export_package(refused, {}));
    EXPECT_TRUE(QFile::exists(refused));
}

TEST(TransferTimeStamp, CarriesMicrosecondsOnlyWhenThereAreAny) {
    const QDate day(2025, 1, 31);
    EXPECT_EQ(transfer_time_stamp(QDateTime(day, QTime(8, 45, 0))), QStringLiteral("2025-01-31T08:45:00"));
    // The fourth QTime argument is milliseconds: 7 ms are 7000 microseconds, written with six
    // digits as .007000.
    EXPECT_EQ(transfer_time_stamp(QDateTime(day, QTime(8, 45, 0, 7))),
              QStringLiteral("2025-01-31T08:45:00.007000"));
}

}  // namespace
}  // namespace almacenario
