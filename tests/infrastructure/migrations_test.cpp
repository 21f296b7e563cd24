/*
 * Runs the migration code in two settings. The built-in migrations run through a temporary
 * database, where the tests read the recorded rows, tamper with them and call initialize() again.
 * Small synthetic migrations run on a bare connection, where gaps and failures can be staged
 * without touching the real schema. In both, schema_migrations is the record that decides what is
 * applied or refused, so most checks compare its versions before or after a run.
 */
#include "infrastructure/database/migrations.h"

#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace almacenario {
namespace {

// Sorted by version, so the result does not show the order in which migrations were applied.
std::vector<std::int64_t> recorded_versions(Connection& c) {
    std::vector<std::int64_t> versions;
    Statement rows = c.prepare(QStringLiteral("SELECT version FROM schema_migrations ORDER BY version"));
    while (rows.step()) {
        versions.push_back(rows.int64(0));
    }
    return versions;
}

bool table_exists(Connection& c, const char* name) {
    return c.query_int64(
               QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"),
               QString::fromLatin1(name)) == 1;
}

// Version 2 becomes step_2 and creates table t2, so the presence of a table tells whether its
// migration ran.
std::vector<Migration> synthetic(std::initializer_list<int> versions) {
    std::vector<Migration> migrations;
    for (int version : versions) {
        migrations.push_back({version, QStringLiteral("step_%1").arg(version),
                              QStringLiteral("CREATE TABLE t%1 (id INTEGER PRIMARY KEY);").arg(version)});
    }
    return migrations;
}

class SyntheticMigrations : public ::testing::Test {
protected:
    // Declared before the connection, which needs the folder to create its file. Destruction runs
    // the other way round: the connection closes before the folder is removed.
    QTemporaryDir folder;
    Connection connection{folder.filePath(QStringLiteral("m.db")), Connection::OpenMode::CreateIfMissing};
};

// Gives 1 to last without gaps, and an empty list for 0.
std::vector<std::int64_t> versions_up_to(std::int64_t last) {
    std::vector<std::int64_t> versions;
    for (std::int64_t version = 1; version <= last; ++version) {
        versions.push_back(version);
    }
    return versions;
}

TEST(Migrations, NewFileGetsEveryMigrationAndTheSchemaKey) {
    testing::TempDatabase temp;
    // The number of migrations serves as the latest version. That holds as long as versions run
    // from 1 without gaps, which ShippedChecksumsNeverChange checks.
    const auto latest = static_cast<std::int64_t>(builtin_migrations().size());
    temp.db().read([&](Connection& c) {
        EXPECT_EQ(recorded_versions(c), versions_up_to(latest));
        EXPECT_EQ(
            c.query_text(QStringLiteral("SELECT value FROM app_settings WHERE key = 'database_schema'")),
            QString::number(latest));
        // These rows come from the migrations themselves; the test inserts nothing.
        EXPECT_EQ(c.query_text(QStringLiteral("SELECT value FROM app_settings WHERE key = 'deletion_mode'")),
                  QStringLiteral("hard"));
        EXPECT_EQ(c.query_text(QStringLiteral("SELECT name || '/' || symbol FROM units WHERE id = 1")),
                  QStringLiteral("Unidad/ud"));
    });
}

TEST(Migrations, SecondRunAppliesNothing) {
    testing::TempDatabase temp;
    // All rows are joined into one text with their time of application, so a row that is added,
    // removed or written again with another time or checksum shows up as a difference.
    const auto before = temp.db().read([](Connection& c) {
        return c.query_text(
            QStringLiteral("SELECT group_concat(version || applied_at || checksum) FROM schema_migrations"));
    });
    temp.db().initialize();
    const auto after = temp.db().read([](Connection& c) {
        return c.query_text(
            QStringLiteral("SELECT group_concat(version || applied_at || checksum) FROM schema_migrations"));
    });
    EXPECT_EQ(before, after);
}

// Pinned so that nobody edits a shipped migration by accident: a changed text would make every
// existing database refuse to start.
TEST(Migrations, ShippedChecksumsNeverChange) {
    const char* const expected[] = {
        "636acb3b2ff6bea610a06dd01d716f4709de92919d112be973e7ee097d6d8420",  // 0001_initial_inventory_schema.sql
        "c264cc974158867112600931ddea4c3a73682c6e0dc82a7b57b0456238344fcf",  // 0002_material_advanced_fields.sql
        "9650a383c6bb8f1d37555ac380fa445d4028ca3373e649a1b153eb9ca57cbe7d",  // 0003_productivity_commercial_history.sql
        "c7c7c2baa30895527a0b3a3011978116981ec5720c9dc1b520b0a25dc8bc762c",  // 0004_physical_counts_scanning_labels.sql
        "9eb62ee6b2b74f93c283dccfa90bae6c8080bd7e0ecf751fbfe8a1fe0e26e94e",  // 0005_master_data_deletion_semantics.sql
        "a37a593026774131aa97dca47bc95e2d0cb740d9a6d829ce8f8eb057bbd5d712",  // 0006_permanent_hard_delete_semantics.sql
        "781d367c06ea4ba048b03e34080f0e794240e2c6f7fc67dc5b809e42e555472a",  // 0007_authentication_roles.sql
        "be2a498b46041f75fdeeff7ccc43ba5f6715d188656eaa95690077046bd61d0c",  // 0008_location_manual_order.sql
        "3b9afcc8cab38691f59dc7cc307624f2d3297e306f55f7f13ac198ab02ec7a95",  // 0009_movement_report_dates.sql
        "a17d9f1be2be300cbaa312015700c66ec5db92406d8b00a7d16210837a5ccaec",  // 0010_trade_reversal_once.sql
    };
    const auto& migrations = builtin_migrations();
    // A new migration needs its checksum added to the list. The ASSERT stops the test on a
    // mismatch, since the loop would otherwise read past the end of the list.
    ASSERT_EQ(migrations.size(), std::size(expected));
    for (std::size_t i = 0; i < migrations.size(); ++i) {
        // Position and version are tied together: index 0 holds version 1.
        EXPECT_EQ(migrations[i].version, static_cast<int>(i + 1));
        EXPECT_EQ(migrations[i].checksum(), QString::fromLatin1(expected[i]))
            << migrations[i].name.toStdString();
    }
}

TEST(Migrations, UnknownVersionsRefuseTheWholeDatabase) {
    testing::TempDatabase temp;
    const auto latest = static_cast<std::int64_t>(builtin_migrations().size());
    // The newest known migration is removed as well, so there is one waiting to be applied when
    // the unknown ones are found. 100 goes in before 90 to show that the message sorts them.
    temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM schema_migrations WHERE version = ?"), latest);
        c.execute_script(
            QStringLiteral("INSERT INTO schema_migrations (version, name, checksum) VALUES (100, 'x', 'y');"
                           "INSERT INTO schema_migrations (version, name, checksum) VALUES (90, 'x', 'y');"));
    });
    try {
        temp.db().initialize();
        FAIL() << "expected MigrationError";
    } catch (const MigrationError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("La base de datos contiene migraciones desconocidas: [90, 100]"));
    }
    // The waiting migration must still be missing: with ten built in, the record holds 1 to 9,
    // then 90 and 100. The refusal comes before anything is applied.
    std::vector<std::int64_t> expected = versions_up_to(latest - 1);
    expected.insert(expected.end(), {90, 100});
    temp.db().read([&](Connection& c) { EXPECT_EQ(recorded_versions(c), expected); });
}

TEST(Migrations, ChangedNameOrChecksumIsRefused) {
    for (const char* column : {"name", "checksum"}) {
        // A new database for each column, so that the second case does not fail because of the
        // first change.
        testing::TempDatabase temp;
        temp.db().write([&](Connection& c) {
            // The column name is put into the text because SQL parameters can stand for values
            // only.
            c.execute_script(QStringLiteral("UPDATE schema_migrations SET %1 = 'otro' WHERE version = 3")
                                 .arg(QLatin1String(column)));
        });
        try {
            temp.db().initialize();
            // Unlike FAIL, this does not leave the test, so the other column is still tried.
            ADD_FAILURE() << "expected MigrationError for " << column;
        } catch (const MigrationError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("La migracion 3 fue modificada despues de aplicarse."))
                << column;
        }
    }
}

TEST_F(SyntheticMigrations, MissingMiddleMigrationIsApplied) {
    apply_migrations(connection, synthetic({1, 2, 3}));
    // The table goes together with its record; otherwise the CREATE TABLE of version 2 would fail
    // on the second run.
    connection.execute_script(
        QStringLiteral("DROP TABLE t2; DELETE FROM schema_migrations WHERE version = 2;"));

    // Versions 1 and 3 are on record and must be skipped: running them again would fail on their
    // existing tables. Only the gap is filled, although a later version is already applied.
    apply_migrations(connection, synthetic({1, 2, 3}));
    EXPECT_TRUE(table_exists(connection, "t2"));
    EXPECT_EQ(recorded_versions(connection), (std::vector<std::int64_t>{1, 2, 3}));
}

TEST_F(SyntheticMigrations, FailingMigrationRollsBackOnlyItselfAndPropagatesTheSqliteError) {
    std::vector<Migration> migrations = synthetic({1});
    // The first statement succeeds and the second fails, so half_done exists for a moment and its
    // absence below proves the rollback.
    migrations.push_back(
        {2, QStringLiteral("broken"),
         QStringLiteral("CREATE TABLE half_done (id INTEGER); INSERT INTO missing_table VALUES (1);")});
    EXPECT_THROW(apply_migrations(connection, migrations), SqliteError);
    EXPECT_TRUE(table_exists(connection, "t1"));
    EXPECT_FALSE(table_exists(connection, "half_done"));
    // An open transaction would take up the next statements on this connection.
    EXPECT_FALSE(connection.in_transaction());
    EXPECT_EQ(recorded_versions(connection), (std::vector<std::int64_t>{1}));
}

}  // namespace
}  // namespace almacenario
