/*
 * Exercises allow_explicit_hard_delete against a temporary database holding one article and two
 * movements. Several tests take a snapshot of trigger names and SQL text, run a purge inside a
 * write transaction and compare a second snapshot, so a trigger that returns with altered text
 * fails just like a lost one. The failure cases throw out of the write callback, so they observe
 * the guard and the transaction's rollback together.
 */
#include "infrastructure/database/purge_guard.h"

#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <map>

namespace almacenario {
namespace {

// A type of its own lets EXPECT_THROW tell the purge's exception from a SqliteError raised while
// the triggers are put back.
struct PurgeFailure : std::runtime_error {
    PurgeFailure() : std::runtime_error("purge failed half-way") {}
};

// Keyed by name, so two snapshots compare equal whatever order sqlite_master lists its rows in.
std::map<QString, QString> trigger_definitions(Database& db) {
    return db.read([](Connection& c) {
        std::map<QString, QString> triggers;
        Statement rows =
            c.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
        while (rows.step()) {
            triggers[rows.text(0)] = rows.text(1);
        }
        return triggers;
    });
}

class PurgeGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The entry must precede the exit: with no stock, -2 would be refused. Together they leave
        // 3 units, and deleting movement 2 removes the exit.
        temp.db().write([](Connection& c) {
            c.execute_script(QStringLiteral(
                "INSERT INTO materials (sku, name, unit_id) VALUES ('A-1', 'Tornillo', 1);"
                "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'entrada', 5);"
                "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'salida', -2);"));
        });
    }
    std::int64_t movement_count() {
        return temp.db().read(
            [](Connection& c) { return *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")); });
    }

    testing::TempDatabase temp;
};

TEST_F(PurgeGuardTest, LiftsProtectionOnlyInsideTheScope) {
    const auto before = trigger_definitions(temp.db());
    temp.db().write([](Connection& c) {
        allow_explicit_hard_delete(
            c, [&] { c.execute_script(QStringLiteral("DELETE FROM movements WHERE id = 2")); });
    });
    EXPECT_EQ(movement_count(), 1);
    EXPECT_EQ(trigger_definitions(temp.db()), before);

    // Equal definitions show that the trigger text is back; this write, in a later transaction,
    // shows that it also fires.
    const QString refused = testing::error_message<SqliteError>([&] {
        temp.db().write(
            [](Connection& c) { c.execute_script(QStringLiteral("UPDATE movements SET notes = 'x'")); });
    });
    EXPECT_TRUE(refused.contains(QStringLiteral("movimientos_inmutables"))) << refused.toStdString();
}

TEST_F(PurgeGuardTest, FailureHalfWayLeavesRowsAndTriggersAsTheyWere) {
    const auto before = trigger_definitions(temp.db());
    EXPECT_THROW(temp.db().write([](Connection& c) {
        allow_explicit_hard_delete(c, [&] {
            // The row is already deleted when the exception leaves the callback, so the count of 2
            // below depends on the rollback.
            c.execute_script(QStringLiteral("DELETE FROM movements WHERE id = 2"));
            throw PurgeFailure();
        });
    }),
                 PurgeFailure);
    EXPECT_EQ(movement_count(), 2);
    EXPECT_EQ(trigger_definitions(temp.db()), before);
}

TEST_F(PurgeGuardTest, RecreationFailureNeverHidesThePurgeFailure) {
    const auto before = trigger_definitions(temp.db());
    // The purge leaves a clashing trigger behind, so re-creating the original one fails too.
    EXPECT_THROW(temp.db().write([](Connection& c) {
        allow_explicit_hard_delete(c, [&] {
            // This can succeed because the guard has already dropped the trigger of that name. Two
            // errors then compete, and the caller must still receive PurgeFailure.
            c.execute_script(
                QStringLiteral("CREATE TRIGGER trg_movements_immutable_update BEFORE UPDATE ON movements "
                               "BEGIN SELECT 1; END"));
            throw PurgeFailure();
        });
    }),
                 PurgeFailure);
    EXPECT_EQ(trigger_definitions(temp.db()), before);
}

TEST_F(PurgeGuardTest, MissingTriggerStaysMissing) {
    // The drop commits in its own transaction, so the guard finds the trigger absent and must
    // restore what it found, not a fixed list.
    temp.db().write([](Connection& c) {
        c.execute_script(QStringLiteral("DROP TRIGGER trg_stock_transfers_immutable_update"));
    });
    temp.db().write([](Connection& c) { allow_explicit_hard_delete(c, [] {}); });
    EXPECT_EQ(trigger_definitions(temp.db()).count(QStringLiteral("trg_stock_transfers_immutable_update")),
              0u);
}

TEST_F(PurgeGuardTest, RefusesOutsideAWriteTransaction) {
    // The exception is expected inside the read callback, so nothing propagates through read()
    // itself.
    temp.db().read(
        [](Connection& c) { EXPECT_THROW(allow_explicit_hard_delete(c, [] {}), std::logic_error); });
}

TEST_F(PurgeGuardTest, KnowsEveryProtectiveTriggerOfTheSchema) {
    const auto triggers = trigger_definitions(temp.db());
    // A listed name that the schema does not create gives a count of 0, and the message prints
    // that name.
    for (const char* name : PROTECTIVE_TRIGGERS) {
        EXPECT_EQ(triggers.count(QString::fromLatin1(name)), 1u) << name;
    }
}

}  // namespace
}  // namespace almacenario
