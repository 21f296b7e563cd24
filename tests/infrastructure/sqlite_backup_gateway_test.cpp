/*
 * Tests copying, verifying and restoring the live database with real files in temporary folders.
 * Units with recognisable names are added before or after a copy, and their presence later tells
 * which state the live database holds. Hashes and folder listings show that a refused or cancelled
 * operation changed nothing and left no working files. A parameterised test runs a set of
 * unsuitable files through both verification and restore.
 */
#include "infrastructure/sqlite/sqlite_backup_gateway.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/migrations.h"
#include "infrastructure/sqlite/standalone_connection.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

namespace almacenario {
namespace {

using testing::TempDatabase;

// Uses EXPECT because GoogleTest's ASSERT macros need a function returning void. An unreadable
// file is therefore reported, and the hash of empty content is returned.
QByteArray sha256(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Hidden files are included so that a leftover dot file is noticed. Sorting by name makes two
// listings comparable, and subfolders are left out.
QStringList folder_entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void add_unit(Database& db, const QString& name) {
    db.write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO units (name, symbol, allow_decimals) VALUES (?, '', 0)"), name);
    });
}

QStringList unit_names(Database& db) {
    return db.read([](Connection& c) {
        QStringList names;
        Statement rows = c.prepare(QStringLiteral("SELECT name FROM units ORDER BY name"));
        while (rows.step()) {
            names << rows.text(0);
        }
        return names;
    });
}

// Replaces existing content. The bytes are flushed when file goes out of scope, so the caller can
// open the path straight away. A failed ASSERT leaves this helper but not the calling test.
void write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Members are public because the make functions of RefusedFile are lambdas outside the class and
// use the gateway and the folder directly.
class BackupGatewayTest : public ::testing::Test {
public:
    TempDatabase live;
    QTemporaryDir files;
    SQLiteBackupGateway gateway{live.shared()};

    QString file(const QString& name) const { return files.filePath(name); }

    // A backup of the live database, changed by `craft` (opened without the program's settings).
    QString crafted(const QString& name, const std::function<void(StandaloneConnection&)>& craft) {
        // Starting from a real backup means that a crafted file differs from an acceptable one
        // just by what craft does to it.
        const QString path = gateway.create_backup(file(name), {});
        StandaloneConnection connection(path, StandaloneConnection::Access::ReadWrite);
        // The connection closes when this function returns, so the changes are complete in the
        // file before the caller uses the path.
        craft(connection);
        return path;
    }
};

TEST_F(BackupGatewayTest, BackupIsAVerifiedSingleFileCopyThatTheSqliteToolAccepts) {
    add_unit(live.db(), QStringLiteral("Caja"));
    const QString written = gateway.create_backup(file(QStringLiteral("copia.db")), {});
    EXPECT_EQ(written, file(QStringLiteral("copia.db")));
    // Nothing but the copy: no working file, no -wal or -shm beside it.
    EXPECT_EQ(folder_entries(files.path()), QStringList{QStringLiteral("copia.db")});

    QFile header_file(written);
    ASSERT_TRUE(header_file.open(QIODevice::ReadOnly));
    // Offset 18 of an SQLite header holds the write version: 1 for a rollback journal, 2 for a
    // write-ahead log.
    const QByteArray header = header_file.read(20);
    EXPECT_EQ(header.at(18), 1) << "a backup is in rollback-journal mode, readable from read-only media";
    // The mask keeps the two read bits of group and others, and both must be clear. The owner's
    // bits are not examined.
    EXPECT_EQ(QFileInfo(written).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::Permissions())
        << "only its owner may read a copy of the accounts";

    QProcess sqlite;
    // Needs the sqlite3 command on the PATH. If it cannot start, waitForFinished returns false and
    // the test stops there.
    sqlite.start(
        QStringLiteral("sqlite3"),
        {written, QStringLiteral("PRAGMA integrity_check; SELECT name FROM units WHERE name = 'Caja';")});
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(sqlite.readAllStandardOutput()).trimmed(), QStringLiteral("ok\nCaja"));
    // Listed again because opening a file in write-ahead-log mode could have created companions
    // beside it.
    EXPECT_EQ(folder_entries(files.path()), QStringList{QStringLiteral("copia.db")});
}

TEST_F(BackupGatewayTest, BackupReplacesAnEarlierFileOnlyOnceTheNewCopyIsComplete) {
    const QString target = file(QStringLiteral("copia.db"));
    write_bytes(target, "earlier");
    int calls = 0;
    // The callback returns true on the first call (1 < 2) and false on the second (2 < 2), so the
    // copy is cancelled after it has begun. This needs a backup that reports progress at least
    // twice.
    EXPECT_THROW(gateway.create_backup(target, [&](const ProgressStep&) { return ++calls < 2; }),
                 OperationCancelledError);
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier"));
    EXPECT_EQ(folder_entries(files.path()), QStringList{QStringLiteral("copia.db")});

    // The same target is then replaced by a full run, so the cancelled attempt left nothing that
    // blocks the next one.
    gateway.create_backup(target, {});
    EXPECT_NO_THROW(gateway.verify_backup(target, {}));
}

TEST_F(BackupGatewayTest, BackupRefusesTheActiveDatabaseEvenThroughARelativeOrLinkedName) {
    const QByteArray before = sha256(live.path());
    const QString link = file(QStringLiteral("enlace.db"));
    ASSERT_TRUE(QFile::link(live.path(), link));
    // Comparing path strings would catch the first of the three targets but miss the symbolic link
    // and this detour through "..". The check has to resolve names to the file behind them.
    const QString relative = live.folder() + QStringLiteral("/data/../data/almacenario.db");
    for (const QString& target : {live.path(), link, relative}) {
        EXPECT_EQ(testing::error_message<ValidationError>([&] { gateway.create_backup(target, {}); }),
                  QStringLiteral("La copia de seguridad no puede sobrescribir la base activa."));
    }
    EXPECT_EQ(sha256(live.path()), before);
}

TEST_F(BackupGatewayTest, FileNamesWithUriCharactersStayFileNames) {
    // In an SQLite URI, "?mode=ro" would be a parameter, "#" would start a fragment and "%20"
    // would become a space. Here they must stay part of the name, or the backup would land in
    // another file.
    const QString odd = file(QStringLiteral("copia?mode=ro#x%20.db"));
    EXPECT_EQ(gateway.create_backup(odd, {}), odd);
    EXPECT_TRUE(QFileInfo(odd).isFile());
    EXPECT_NO_THROW(gateway.verify_backup(odd, {}));
    // Added after the backup, so its absence after the restore proves that the data came from the
    // oddly named file.
    add_unit(live.db(), QStringLiteral("Saco"));
    gateway.restore_backup(odd, file(QStringLiteral("emergencia.db")), {});
    EXPECT_FALSE(unit_names(live.db()).contains(QStringLiteral("Saco")));
}

// Each of these files must be refused by verification and by a restore, with the active
// database left byte for byte as it was.
struct RefusedFile {
    const char* name;
    // Called from the test body, because the folder and gateway it needs belong to the fixture of
    // the running test.
    std::function<QString(BackupGatewayTest&)> make;
    QString message;  // empty: any refusal
};

// WithParamInterface adds the parameter to an existing fixture; TestWithParam would bring in a
// second ::testing::Test base.
class RefusedFileTest : public BackupGatewayTest, public ::testing::WithParamInterface<RefusedFile> {};

const QString NOT_SQLITE = QStringLiteral("El archivo seleccionado no es una base SQLite válida.");
// The placeholder takes the names of the schema objects that differ, separated by commas when
// there are several.
const QString FOREIGN = QStringLiteral(
    "El archivo no es una copia válida del almacenario: su estructura no coincide con la de este programa "
    "(%1).");

TEST_P(RefusedFileTest, IsRefusedAndTheActiveDataStaysUntouched) {
    const QString source = GetParam().make(*this);
    // Added after the source file is made, so Caja exists in the live data alone and its survival
    // shows that nothing was replaced.
    add_unit(live.db(), QStringLiteral("Caja"));
    // When the last connection closes, SQLite moves the write-ahead log into the main file, which
    // changes both its bytes and the folder listing. The baseline is therefore taken after this
    // call and not before it.
    live.db().release_anchor();
    const QByteArray before = sha256(live.path());
    const QStringList data_files = folder_entries(QFileInfo(live.path()).absolutePath());

    QString verify_message;
    // A refusal may arrive as either type, since the migration check reports its own error.
    // Anything else escapes and fails the test.
    try {
        gateway.verify_backup(source, {});
    } catch (const InventoryError& error) {
        verify_message = error.message();
    } catch (const MigrationError& error) {
        verify_message = error.message();
    }
    // Still empty if verification threw nothing, so this is the check that the file was refused at
    // all.
    EXPECT_FALSE(verify_message.isEmpty());
    if (!GetParam().message.isEmpty()) {
        EXPECT_EQ(verify_message, GetParam().message);
    }
    EXPECT_ANY_THROW(gateway.restore_backup(source, file(QStringLiteral("emergencia.db")), {}));

    // Compared before the data is read again, because opening the database may bring back its -wal
    // and -shm files.
    EXPECT_EQ(sha256(live.path()), before);
    EXPECT_EQ(folder_entries(QFileInfo(live.path()).absolutePath()), data_files);
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Caja")));
}

INSTANTIATE_TEST_SUITE_P(
    Crafted, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"text_file",
                    [](BackupGatewayTest& t) {
                        write_bytes(t.files.filePath(QStringLiteral("texto.db")),
                                    "no soy una base de datos\n");
                        return t.files.filePath(QStringLiteral("texto.db"));
                    },
                    NOT_SQLITE},
        RefusedFile{"zip_file",
                    [](BackupGatewayTest& t) {
                        // 204 bytes in all, longer than SQLite's 100-byte header, so the file is
                        // refused for its content and not for being too short.
                        write_bytes(t.files.filePath(QStringLiteral("zip.db")),
                                    QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0'));
                        return t.files.filePath(QStringLiteral("zip.db"));
                    },
                    NOT_SQLITE},
        RefusedFile{"truncated",
                    [](BackupGatewayTest& t) {
                        const QString path =
                            t.gateway.create_backup(t.files.filePath(QStringLiteral("t.db")), {});
                        QFile file(path);
                        // The header at the start survives, so the file still looks like SQLite
                        // and the damage lies further in. The wording of the refusal is left open.
                        EXPECT_TRUE(file.resize(file.size() / 2));
                        return path;
                    },
                    QString()},
        RefusedFile{"missing_tables",
                    [](BackupGatewayTest& t) {
                        return t.crafted(QStringLiteral("tablas.db"), [](StandaloneConnection& c) {
                            // With foreign keys on, DROP TABLE first deletes the rows, which can
                            // fail while other tables refer to them.
                            c.execute(
                                QStringLiteral("PRAGMA foreign_keys = OFF; PRAGMA writable_schema = OFF;"
                                               "DROP TABLE movements; DROP TABLE units;"));
                        });
                    },
                    QStringLiteral("El archivo no es una copia válida del almacenario. Faltan tablas: "
                                   "movements, units")},
        RefusedFile{"dropped_stock_trigger",
                    [](BackupGatewayTest& t) {
                        return t.crafted(QStringLiteral("sin_disparador.db"), [](StandaloneConnection& c) {
                            // All tables are still present, so the refusal has to come from
                            // comparing the triggers.
                            c.execute(QStringLiteral("DROP TRIGGER trg_movements_no_negative_stock"));
                        });
                    },
                    FOREIGN.arg(QStringLiteral("trg_movements_no_negative_stock"))},
        RefusedFile{"extra_trigger",
                    [](BackupGatewayTest& t) {
                        return t.crafted(QStringLiteral("disparador.db"), [](StandaloneConnection& c) {
                            // The comparison works in the other direction too: an object the
                            // program does not define is refused, even though nothing is missing.
                            // This one would delete the movements at the next new unit.
                            c.execute(
                                QStringLiteral("CREATE TRIGGER zz_spy AFTER INSERT ON units BEGIN "
                                               "DELETE FROM movements; END"));
                        });
                    },
                    FOREIGN.arg(QStringLiteral("zz_spy"))},
        RefusedFile{
            "foreign_schema",
            [](BackupGatewayTest& t) {
                const QString path = t.files.filePath(QStringLiteral("ajena.db"));
                // The tables carry the expected names but hold a single column x, so looking for
                // missing names is not enough. The message lists six of them and leaves out
                // schema_migrations.
                StandaloneConnection c(path, StandaloneConnection::Access::Create);
                c.execute(QStringLiteral(
                    "CREATE TABLE categories(x); CREATE TABLE locations(x); CREATE TABLE materials(x);"
                    "CREATE TABLE movements(x); CREATE TABLE stock_balances(x); CREATE TABLE units(x);"
                    "CREATE TABLE schema_migrations(version INTEGER, name TEXT, checksum TEXT);"));
                return path;
            },
            FOREIGN.arg(
                QStringLiteral("categories, locations, materials, movements, stock_balances, units"))},
        RefusedFile{
            "unknown_migration",
            [](BackupGatewayTest& t) {
                // The tables and triggers are unchanged; the recorded version 99, which this
                // program does not know, is reason enough to refuse.
                return t.crafted(QStringLiteral("futura.db"), [](StandaloneConnection& c) {
                    c.execute(QStringLiteral(
                        "INSERT INTO schema_migrations (version, name, checksum) VALUES (99, 'x', 'y')"));
                });
            },
            QStringLiteral("La base de datos contiene migraciones desconocidas: [99]")}),
    [](const ::testing::TestParamInfo<RefusedFile>& info) { return std::string(info.param.name); });

TEST_F(BackupGatewayTest, RestoreReplacesTheDataAndKeepsAnEmergencyCopyOfTheFormerState) {
    add_unit(live.db(), QStringLiteral("Caja"));
    const QString backup = gateway.create_backup(file(QStringLiteral("copia.db")), {});
    // Added after the backup: Caja is in both states and Palé in the later one alone, which tells
    // them apart after each restore.
    add_unit(live.db(), QStringLiteral("Palé"));

    const QString emergency = gateway.restore_backup(backup, file(QStringLiteral("emergencia.db")), {});
    EXPECT_EQ(emergency, file(QStringLiteral("emergencia.db")));
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Caja")));
    EXPECT_FALSE(unit_names(live.db()).contains(QStringLiteral("Palé")));
    EXPECT_FALSE(QFileInfo::exists(gateway.restore_working_file()));

    // The emergency copy holds the state before the restore, and restoring it brings that back.
    gateway.restore_backup(emergency, file(QStringLiteral("emergencia2.db")), {});
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Palé")));
    add_unit(live.db(), QStringLiteral("Bidón"));  // the restored file takes writes as usual
}

TEST_F(BackupGatewayTest, RestoreOfAWriteAheadLogFileReadsItWithoutLeavingFilesBesideIt) {
    // A copy of another installation's live file: write-ahead-log mode, with its log beside it.
    TempDatabase other;
    add_unit(other.db(), QStringLiteral("Garrafa"));
    const QString source = file(QStringLiteral("otra.db"));
    {
        // Held open while the files are copied: closing the last connection would move the log
        // into the main file and delete it.
        StandaloneConnection hold(other.path(), StandaloneConnection::Access::ReadWrite);
        // With automatic checkpoints off, Lata stays in the log and is absent from the main file.
        // Finding it after the restore proves that the log was read.
        hold.execute(
            QStringLiteral("PRAGMA wal_autocheckpoint = 0; INSERT INTO units (name, symbol, allow_decimals)"
                           " VALUES ('Lata', '', 0)"));
        ASSERT_TRUE(QFile::copy(other.path(), source));
        // SQLite finds the log by the database's name plus "-wal", so the copy has to be renamed
        // to match.
        ASSERT_TRUE(QFile::copy(other.path() + QStringLiteral("-wal"), source + QStringLiteral("-wal")));
    }
    const QStringList before = folder_entries(files.path());

    // The emergency copy goes into a subfolder, which the listing ignores, so the comparison below
    // covers the source's neighbours. The test does not create that folder; the restore has to.
    gateway.restore_backup(source, files.filePath(QStringLiteral("sub/emergencia.db")), {});
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Garrafa")));
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Lata")));
    EXPECT_EQ(folder_entries(files.path()), before);
}

TEST_F(BackupGatewayTest, RestoreOfAnOlderBackupMigratesIt) {
    const QString old = file(QStringLiteral("antigua.db"));
    {
        // The block closes this connection before the restore opens the file.
        StandaloneConnection c(old, StandaloneConnection::Access::Create);
        c.execute(
            QStringLiteral("CREATE TABLE schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                           " checksum TEXT NOT NULL, applied_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
        for (const Migration& migration : builtin_migrations()) {
            // Builds the schema as it stood at version 7, recording each migration with its
            // checksum. The later ones are left for the restore to apply.
            if (migration.version < 8) {
                c.execute(migration.sql);
                Statement insert = c.prepare(QStringLiteral(
                    "INSERT INTO schema_migrations (version, name, checksum) VALUES (?, ?, ?)"));
                insert.bind_all(migration.version, migration.name, migration.checksum());
                insert.run();
            }
        }
    }
    gateway.restore_backup(old, file(QStringLiteral("emergencia.db")), {});
    live.db().read([](Connection& c) {
        // Restoring must have brought the count from the older set up to the full list.
        EXPECT_EQ(c.query_int64(QStringLiteral("SELECT COUNT(*) FROM schema_migrations")),
                  static_cast<std::int64_t>(builtin_migrations().size()));
        // The query throws if locations has no sort_order column. The table may be empty, since
        // MAX still returns a row.
        EXPECT_NO_THROW(c.query_int64(QStringLiteral("SELECT MAX(sort_order) FROM locations")));
    });
}

TEST_F(BackupGatewayTest, RestoreWhileAnotherConnectionHoldsTheDatabaseFailsAndKeepsTheData) {
    add_unit(live.db(), QStringLiteral("Caja"));
    const QString backup = gateway.create_backup(file(QStringLiteral("copia.db")), {});
    add_unit(live.db(), QStringLiteral("Palé"));

    StandaloneConnection other(live.path(), StandaloneConnection::Access::ReadWrite);
    // SQLite opens the file lazily, so without a first query this connection might hold nothing
    // that the restore could notice.
    other.query_text(QStringLiteral("SELECT COUNT(*) FROM units"));  // another program, idle but open
    EXPECT_EQ(
        testing::error_message<ConflictError>(
            [&] { gateway.restore_backup(backup, file(QStringLiteral("emergencia.db")), {}); }),
        QStringLiteral("No se puede restaurar mientras otra ventana o programa tiene abierto el almacenario. "
                       "Cierra los demás programas que lo usen y vuelve a intentarlo."));
    // The log may hold committed rows that are not yet in the main file, such as Palé, so a
    // refused restore must not remove it.
    EXPECT_TRUE(QFileInfo::exists(live.path() + QStringLiteral("-wal")));
    EXPECT_TRUE(unit_names(live.db()).contains(QStringLiteral("Palé")));
    // The other connection still reads the current data, so the file was not swapped underneath
    // it.
    EXPECT_EQ(other.query_text(QStringLiteral("SELECT COUNT(*) FROM units WHERE name = 'Palé'")),
              QStringLiteral("1"));
    EXPECT_FALSE(QFileInfo::exists(gateway.restore_working_file()));
    // The emergency copy is made before the conflict is detected and is kept, whereas the working
    // file is cleaned up.
    EXPECT_TRUE(QFileInfo::exists(file(QStringLiteral("emergencia.db"))));
}

TEST_F(BackupGatewayTest, RestoreRefusesTheActiveDatabaseAndMissingFiles) {
    EXPECT_EQ(testing::error_message<ValidationError>(
                  [&] { gateway.restore_backup(live.path(), file(QStringLiteral("e.db")), {}); }),
              QStringLiteral("No se puede restaurar usando la propia base activa."));
    EXPECT_EQ(testing::error_message<ValidationError>(
                  [&] { gateway.verify_backup(file(QStringLiteral("nada.db")), {}); }),
              QStringLiteral("La copia de seguridad no existe."));
    // This refusal comes before the emergency copy is written, unlike the conflict with another
    // connection.
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("e.db"))));
}

}  // namespace
}  // namespace almacenario
