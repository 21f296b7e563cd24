#include "infrastructure/database/database.h"

#include "support/temp_database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QTemporaryDir>

namespace almacenario {
namespace {

struct CallerFailure : std::runtime_error {
    CallerFailure() : std::runtime_error("caller failure") {}
};

std::int64_t count_settings(Database& db, const QString& key) {
    return db.read([&](Connection& c) {
        return *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM app_settings WHERE key = ?"), key);
    });
}

TEST(Database, ConnectionAppliesSettings) {
    testing::TempDatabase temp;
    temp.db().read([](Connection& c) {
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

    EXPECT_THROW(temp.db().write([](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO app_settings (key, value) VALUES (?, ?)"), "lost", "1");
        throw CallerFailure();
    }),
                 CallerFailure);
    EXPECT_EQ(count_settings(temp.db(), QStringLiteral("lost")), 0);
}

TEST(Database, WriteTakesTheWriteLockAtOnce) {
    testing::TempDatabase temp;
    temp.db().write([&](Connection&) {
        // A writer outside this process's shared cache, as a second running copy would be.
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(temp.path().toUtf8().constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY);
        sqlite3_close(other);
    });
}

TEST(Database, FailedCommitRollsBackAndReportsTheCommitError) {
    testing::TempDatabase temp;
    // A deferred foreign key only fails at COMMIT.
    EXPECT_THROW(temp.db().write([](Connection& c) {
        c.execute_script(QStringLiteral("PRAGMA defer_foreign_keys = ON"));
        c.execute_script(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES ('A', 'A', 999)"));
    }),
                 SqliteError);
    EXPECT_EQ(temp.db().read([](Connection& c) { return *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM materials")); }),
              0);
}

TEST(Database, OnlyInitializeCreatesTheFile) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("nested/almacenario.db"));
    Database db(path);
    EXPECT_THROW(db.read([](Connection&) {}), SqliteError);
    EXPECT_FALSE(QFileInfo::exists(path));

    db.initialize();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_NO_THROW(db.read([](Connection&) {}));
}

TEST(Database, ReleasedAnchorLeavesNoConnectionBehind) {
    testing::TempDatabase temp;
    temp.db().read([](Connection&) {});
    temp.db().release_anchor();
    // With no connection left the WAL has been checkpointed away.
    EXPECT_FALSE(QFileInfo::exists(temp.path() + QStringLiteral("-wal")));
    EXPECT_NO_THROW(temp.db().read([](Connection&) {}));
}

}  // namespace
}  // namespace almacenario
