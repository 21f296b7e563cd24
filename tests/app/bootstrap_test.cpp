/*
 * Runs the application start-up against real files in temporary folders. The refusal tests start
 * once to get a valid database, spoil it through raw bytes or plain SQLite, then start again and
 * examine the exception, while the file must keep its exact bytes. The last test checks the
 * permission bits of what a first start and the logger create.
 */
#include "app/bootstrap.h"

#include "app/logging.h"
#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/migrations.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace almacenario {
namespace {

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Keeps the permission bits and drops the file type. A failed stat gives 0, which matches none of
// the expected modes.
unsigned file_mode(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

// Accepts several statements separated by semicolons. A failed ASSERT leaves only this helper, not
// the calling test.
void run_sql(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Looks up the page where the table's b-tree starts. Pages count from 1, so 0 can mean that the
// table was not found.
int root_page(const QString& path, const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = ?", -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, table, -1, SQLITE_STATIC);
    const int page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return page;
}

// A migrated database left as between sessions, in rollback-journal mode so that the main file holds
// everything and any later change to it shows in its bytes.
class StartupRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        paths = app_paths_for_root(folder.filePath(QStringLiteral("root")));
        bootstrap_application(paths);
        run_sql(paths.database,
                "INSERT INTO units (name, symbol, allow_decimals) VALUES ('Caja', 'cj', 0);"
                "PRAGMA journal_mode = DELETE;");
    }

    // The start-up failure, with the file checked byte for byte around it.
    std::exception_ptr start_and_expect_file_untouched() {
        const QByteArray before = file_bytes(paths.database);
        std::exception_ptr failure;
        try {
            bootstrap_application(paths);
        } catch (...) {
            // Keeps the exception alive beyond the handler, so the file is compared before the
            // test looks at the error. The result stays null if the start succeeds, hence the
            // ASSERT_TRUE in the callers.
            failure = std::current_exception();
        }
        EXPECT_EQ(file_bytes(paths.database), before);
        EXPECT_FALSE(QFile::exists(paths.database + QStringLiteral("-wal")));
        return failure;
    }

    QTemporaryDir folder;
    AppPaths paths;
};

TEST_F(StartupRefusal, DamagedPageIsRefusedWithWhereTheBackupsAre) {
    const int page = root_page(paths.database, "units");
    // Page 1 also holds the file header and the schema, and the damage is meant for table content
    // only.
    ASSERT_GT(page, 1);
    {
        QFile file(paths.database);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // With pages of 4096 bytes, page 5 would start at 4 * 4096 = 16384.
        file.seek(static_cast<qint64>(page - 1) * 4096);
        // Overwrites the b-tree page header, whose first byte must be one of a few page types;
        // 0xff is none of them.
        file.write(QByteArray(64, '\xff'));
    }
    const std::exception_ptr failure = start_and_expect_file_untouched();
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const StorageError& error) {
        EXPECT_TRUE(error.user_message().startsWith(QStringLiteral("La base de datos ")));
        EXPECT_TRUE(error.user_message().contains(QStringLiteral("está dañada")));
        EXPECT_TRUE(error.user_message().contains(QDir::toNativeSeparators(paths.backups)));
    } catch (...) {
        FAIL() << "expected a StorageError";
    }
}

TEST_F(StartupRefusal, UnknownMigrationLeavesTheFileByteIdentical) {
    // Version 900 stands for a migration that the program does not know.
    run_sql(paths.database, "INSERT INTO schema_migrations (version, name, checksum) VALUES (900, 'x', 'y')");
    const std::exception_ptr failure = start_and_expect_file_untouched();
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), MigrationError);
}

TEST(PrivateFiles, DataFoldersDatabaseAndLogAreTheUsersOnly) {
    // This umask alone would give 0755 and 0644, so the stricter modes below must come from the
    // program. It is process-wide and is put back once the files exist.
    const mode_t previous = ::umask(022);
    QTemporaryDir folder;
    const AppPaths paths = app_paths_for_root(folder.filePath(QStringLiteral("root")));
    bootstrap_application(paths);
    // The logger outlives the test: removed before, so that no earlier handler carries over, and
    // after, so that none keeps pointing into the temporary folder.
    application_logger().remove_handler();
    configure_logging(paths);
    application_logger().remove_handler();
    ::umask(previous);

    for (const QString& private_folder : {paths.root, paths.data, paths.backups, log_folder(paths)}) {
        EXPECT_EQ(file_mode(private_folder), 0700u) << private_folder.toStdString();
    }
    EXPECT_EQ(file_mode(paths.database), 0600u);
    EXPECT_EQ(file_mode(log_file_path(paths)), 0600u);
    // Exports are meant to be shared: they follow the umask.
    EXPECT_EQ(file_mode(paths.exports), 0755u);
}

}  // namespace
}  // namespace almacenario
