/*
 * Exercises Database on real files: connection settings, commit and rollback, locking, file
 * creation and permissions, error texts, and writes during a replacement of the file by another
 * process. Work is passed as callbacks to read and write, and failures come back as exceptions.
 * Where a test has to see or change the file from outside, it calls release_anchor first so that
 * no idle connection keeps it open. Several results are checked through the SQLite C interface or
 * the file system instead of through Database itself.
 */
#include "infrastructure/database/database.h"

#include "support/temp_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <set>

namespace almacenario {
namespace {

// A type of its own lets a test prove that the caller's exception comes out of write unchanged,
// not wrapped in a database error.
struct CallerFailure : std::runtime_error {
    CallerFailure() : std::runtime_error("caller failure") {}
};

// Runs as a read of its own after the write has ended, so it tells whether the row was committed.
// COUNT always yields one row, which makes the dereference valid.
std::int64_t count_settings(Database& db, const QString& key) {
    return db.read([&](Connection& c) {
        return *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key = ?"), key);
    });
}

TEST(Database, ConnectionAppliesSettings) {
    testing::TempDatabase temp;
    temp.db().read([](Connection& c) {
        // SQLite keeps this setting per connection, as it does synchronous and the timeout, so
        // they have to be applied each time one is opened; only the WAL mode is remembered in the
        // file.
        EXPECT_EQ(c.query_int64(QStringLiteral("PRAGMA foreign_keys")), 1);
        EXPECT_EQ(c.query_text(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
        EXPECT_EQ(c.query_int64(QStringLiteral("PRAGMA synchronous")), 1);  // NORMAL
        EXPECT_EQ(c.query_int64(QStringLiteral("PRAGMA busy_timeout")), 10000);
    });
}

TEST(Database, WriteCommitsAndRollsBackWithTheSameFailure) {
    testing::TempDatabase temp;
    temp.db().write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), "kept", "1");
    });
    EXPECT_EQ(count_settings(temp.db(), QStringLiteral("kept")), 1);

    // The insert succeeds before the exception is thrown, so there is a change to undo.
    EXPECT_THROW(temp.db().write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), "lost", "1");
        throw CallerFailure();
    }),
                 CallerFailure);
    EXPECT_EQ(count_settings(temp.db(), QStringLiteral("lost")), 0);
}

TEST(Database, WriteTakesTheWriteLockAtOnce) {
    testing::TempDatabase temp;
    // The callback runs no statement on its own connection, so a refusal can only come from a lock
    // that write took beforehand.
    temp.db().write([&](Connection&) {
        // A writer outside this process's shared cache, as a second running copy would be.
        sqlite3* other = nullptr;
        // No busy timeout is set on this connection, so BEGIN IMMEDIATE reports SQLITE_BUSY
        // immediately instead of waiting.
        ASSERT_EQ(sqlite3_open_v2(temp.path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(other);
    });
}

TEST(Database, FailedCommitRollsBackAndReportsTheCommitError) {
    testing::TempDatabase temp;
    // A deferred foreign key only fails at COMMIT.
    EXPECT_THROW(temp.db().write([](Connection& c) {
        // Without this the INSERT would already fail on the unknown unit 999 and COMMIT would
        // never be reached. SQLite switches the setting off again when the transaction ends.
        c.execute_script(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        c.execute_script(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES ('A', 'A', 999)"));
    }),
                 SqliteError);
    EXPECT_EQ(temp.db().read([](Connection& c) {
        return *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM materials"));
    }),
              0);
}

TEST(Database, OnlyInitializeCreatesTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nested/almacenario.db"));
    Database db(path);
    // A read on a missing file has to fail without leaving an empty database behind; initialize
    // then creates the folder "nested" as well as the file.
    EXPECT_THROW(db.read([](Connection&) {}), SqliteError);
    EXPECT_FALSE(QFileInfo::exists(path));

    db.initialize();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_NO_THROW(db.read([](Connection&) {}));
}

TEST(Database, ReleasedAnchorLeavesNoConnectionBehind) {
    testing::TempDatabase temp;
    temp.db().read([](Connection&) {});
    // SQLite removes the -wal file when the last connection closes, so its absence shows that none
    // was left open. The read at the end proves that the object can still connect afterwards.
    temp.db().release_anchor();
    // With no connection left the WAL has been checkpointed away.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("-wal")));
    EXPECT_NO_THROW(temp.db().read([](Connection&) {}));
}

unsigned file_mode(const QString& path) {
    struct stat status {};
    // The mask drops the file type and keeps the permission bits. A file that is missing gives 0,
    // which does not pass for 0600.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

TEST(Database, FilesArePrivateWhateverTheUmask) {
    // Under this mask a file requested with 0666 comes out as 0644, so 0600 has to be set
    // deliberately. The umask belongs to the whole process, hence the old value is put back at the
    // end.
    const mode_t previous = ::umask(022);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("almacenario.db"));
    Database db(path);
    db.initialize();
    // Values stay the same; the write is there so that the -wal and -shm files exist when their
    // modes are checked.
    db.write(
        [](Connection& c) { c.execute_script(QStringLiteral("UPDATE app_settings SET value = value")); });
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        EXPECT_EQ(file_mode(file), 0600u) << file.toStdString();
    }
    // A file an older version left readable by everybody is made private at start.
    db.release_anchor();
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    Database(path).initialize();
    EXPECT_EQ(file_mode(path), 0600u);
    ::umask(previous);
}

// SQLite's extended codes carry the basic code in their low byte: SQLITE_IOERR_WRITE is 778, and
// 778 & 255 is 10, SQLITE_IOERR. The table expects such codes to get the sentence of their family.
TEST(SqliteErrorText, UsersReadASpanishSentenceAndTheLogKeepsSqlitesText) {
    struct Row {
        int code;
        const char* sentence;
    };
    const Row rows[] = {
        {SQLITE_BUSY, "La base de datos está ocupada por otro proceso. Inténtalo de nuevo en unos segundos."},
        {SQLITE_LOCKED_SHAREDCACHE,
         "La base de datos está ocupada por otro proceso. Inténtalo de nuevo en unos segundos."},
        {SQLITE_FULL,
         "No queda espacio en el disco para guardar los datos. Libera espacio e inténtalo de nuevo."},
        {SQLITE_READONLY_DBMOVED,
         "No se puede escribir en la base de datos porque el archivo o su carpeta son de solo lectura."},
        {SQLITE_CORRUPT_INDEX,
         "El archivo de la base de datos está dañado. Restaura una copia de seguridad."},
        {SQLITE_NOTADB, "El archivo de la base de datos está dañado. Restaura una copia de seguridad."},
        {SQLITE_IOERR_WRITE,
         "No se ha podido leer o escribir el archivo de la base de datos. Comprueba el disco e inténtalo de "
         "nuevo."},
        {SQLITE_ERROR,
         "Se ha producido un error en la base de datos. Los detalles se han guardado en el registro."},
    };
    for (const Row& row : rows) {
        // The same SQLite text goes into every row, so a differing sentence can only come from the
        // code.
        const SqliteError error(row.code, QStringLiteral("database is locked"));
        EXPECT_EQ(error.user_message(), QString::fromUtf8(row.sentence)) << row.code;
        EXPECT_STREQ(error.what(), "database is locked");
    }
}

TEST(SqliteErrorText, DamageFoundWhileRunningComesWithTheDamagedSentence) {
    testing::TempDatabase temp;
    temp.db().write([](Connection& c) {
        // 200 values of 100 characters make 20,000 bytes, far more than one page of 4096, so the
        // table spreads over several pages below its root.
        for (int i = 0; i < 200; ++i) {
            c.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"),
                      QStringLiteral("k%1").arg(i), QStringLiteral("v").repeated(100));
        }
    });
    const int page = static_cast<int>(temp.db().read([](Connection& c) {
        return *c.query_int64(
            QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'app_settings'"));
    }));
    // Closing the connections moves the rows from the WAL into the main file; damage written there
    // could otherwise be hidden by newer pages in the WAL.
    temp.db().release_anchor();
    {
        // The inner block closes the file, and so flushes the bytes, before the database is read
        // again.
        QFile file(temp.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages count from 1, so page 5 would begin at 4 * 4096 = 16384. The offset relies on a
        // page size of 4096.
        file.seek(static_cast<qint64>(page - 1) * 4096);
        // Overwrites the page header, whose first byte names the page type; 0xff is no type SQLite
        // knows.
        file.write(QByteArray(64, '\xff'));
    }
    try {
        temp.db().read([](Connection& c) {
            // Summing over all values forces SQLite to walk the table from its damaged root page.
            c.query_int64(QStringLiteral("SELECT SUM(length(value)) FROM app_settings"));
        });
        FAIL() << "expected a failure";
    } catch (const SqliteError& error) {
        EXPECT_EQ(
            error.user_message(),
            QStringLiteral("El archivo de la base de datos está dañado. Restaura una copia de seguridad."));
    }
}

// ---- another process replaces the file ----

struct WriteLoopFigures {
    // Numbers whose write returned without an exception. Each of them must be found in the final
    // file.
    std::vector<int> acknowledged;
    // Writes that ended in SqliteError. They are permitted during the replacement and carry no
    // promise about the file.
    int refused = 0;
};

// Writes numbered rows until the replacing process has finished and `writes_after` more were tried.
WriteLoopFigures write_while_replaced(Database& db, QProcess& replacer, int writes_after) {
    WriteLoopFigures figures;
    // Zero while the other process has not been seen to end; from then on it grows with each
    // attempt, including refused ones, and ends the loop.
    int tried_after = 0;
    for (int i = 0; tried_after < writes_after && i < 1'000'000; ++i) {
        // A wait of 0 ms only polls. Asking on every tenth write keeps the writes dense, and once
        // the end has been seen it is not asked again.
        if (i % 10 == 0 && tried_after == 0 && replacer.waitForFinished(0)) {
            tried_after = 1;
        }
        try {
            db.write([&](Connection& c) {
                c.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, 'w')"),
                          QStringLiteral("w%1").arg(i));
            });
            figures.acknowledged.push_back(i);
        } catch (const SqliteError&) {
            ++figures.refused;
        }
        if (tried_after > 0) {
            ++tried_after;
        }
    }
    return figures;
}

TEST(DatabaseReplacement, NoAcknowledgedWriteIsLostWhenAnotherProcessReplacesTheFile) {
    testing::TempDatabase temp;
    QProcess replacer;
    replacer.start(QStringLiteral(ALMACENARIO_REPLACE_DATABASE), {temp.path(), QStringLiteral("300")});
    ASSERT_TRUE(replacer.waitForStarted());

    const WriteLoopFigures figures = write_while_replaced(temp.db(), replacer, 200);
    // The state is tested first because waitForFinished returns false for a process that has
    // already ended.
    ASSERT_TRUE(replacer.state() == QProcess::NotRunning || replacer.waitForFinished());
    ASSERT_EQ(replacer.exitCode(), 0) << replacer.readAllStandardError().toStdString();
    // Has to come before the file is opened below, so that no connection of this object is still
    // holding it.
    temp.db().release_anchor();

    sqlite3* file = nullptr;
    // Opening by path reads whatever file is there now, even if Database had been writing to a
    // different one.
    ASSERT_EQ(sqlite3_open_v2(temp.path().toUtf8().constData(), &file, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    std::set<int> stored;
    bool replaced = false;
    std::string integrity;
    sqlite3_stmt* rows = nullptr;
    sqlite3_prepare_v2(file, "SELECT key FROM app_settings", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW) {
        // Copied at once, since the pointer from SQLite is only valid until the next step or
        // finalize.
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
        replaced = replaced || key == "replaced";
        // Takes the number back out of the loop's keys, so "w17" is stored as 17; other settings
        // are passed over.
        if (key.size() > 1 && key[0] == 'w' && key != "w") {
            stored.insert(std::stoi(key.substr(1)));
        }
    }
    sqlite3_finalize(rows);
    // The first row is "ok" when SQLite finds no damage, otherwise it describes a problem.
    sqlite3_prepare_v2(file, "PRAGMA integrity_check", -1, &rows, nullptr);
    if (sqlite3_step(rows) == SQLITE_ROW) {
        integrity = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
    }
    sqlite3_finalize(rows);
    sqlite3_close(file);

    int missing = 0;
    // Compares in one direction only: a stored row whose write was refused is not an error.
    for (const int i : figures.acknowledged) {
        missing += stored.count(i) == 0 ? 1 : 0;
    }
    // Printed on success too, because the number of refused writes is not checked anywhere.
    std::printf("replacement: %zu acknowledged, %d refused, %zu stored, %d acknowledged but missing\n",
                figures.acknowledged.size(), figures.refused, stored.size(), missing);
    EXPECT_TRUE(replaced) << "the file at the path is not the replacement";
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(missing, 0);
    // With nothing acknowledged the count of missing rows would be 0 as well, so a minimum keeps
    // the test meaningful.
    EXPECT_GE(figures.acknowledged.size(), 200u);
}

}  // namespace
}  // namespace almacenario
