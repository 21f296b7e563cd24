/*
 * Inserts movements in pairs within one write and checks that the movement rows, the total balance
 * and the balance per location change together or not at all. A first entry of 5 always succeeds;
 * the second step decides whether the write is kept. Any exception that leaves the write has to
 * undo both.
 */
#include "infrastructure/sqlite/movement_rows.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

// Two different texts, so a test can tell which of the two balances ran short.
const ShortfallMessages MESSAGES{.total = QStringLiteral("total corto"),
                                 .location = QStringLiteral("ubicación corta")};

// Article 1 ("A-1") and location 1 ("Almacén"); nothing in stock.
class MovementRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        temp.db().write([](Connection& c) {
            c.execute_script(QStringLiteral(
                "INSERT INTO locations (id, name) VALUES (1, 'Almacén');"
                "INSERT INTO materials (id, sku, name, unit_id) VALUES (1, 'A-1', 'Tornillo', 1);"));
        });
    }
    double scalar(const char* query) {
        return temp.db().read([&](Connection& c) {
            Statement row = c.prepare(QString::fromUtf8(query));
            // A query without rows gives -1, which no check here expects, so a missing balance is
            // not taken for zero.
            return row.step() ? row.real(0) : -1.0;
        });
    }
    // A business operation of two steps on one write: 5 arrive at the location, then `second` is taken.
    void two_steps(const NewMovement& second) {
        temp.db().write([&](Connection& connection) {
            // One inserter on one connection serves both steps, so the second already sees the 5
            // of the first.
            MovementInserter movements(connection, MESSAGES);
            movements.insert(
                {.material_id = 1, .movement_type = MovementType::Entry, .delta = 5, .location_id = 1});
            movements.insert(second);
        });
    }

    testing::TempDatabase temp;
};

TEST_F(MovementRowsTest, BothStepsOfOneWriteAreKeptTogether) {
    // 5 − 2 leaves 3 in both balances.
    two_steps({.material_id = 1, .movement_type = MovementType::Exit, .delta = -2, .location_id = 1});
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 2.0);
    EXPECT_EQ(scalar("SELECT quantity FROM stock_balances WHERE material_id = 1"), 3.0);
    EXPECT_EQ(
        scalar("SELECT quantity FROM material_location_balances WHERE material_id = 1 AND location_id = 1"),
        3.0);
}

TEST_F(MovementRowsTest, AFailedSecondStepLeavesNothingOfTheFirst) {
    struct Case {
        const char* name;
        NewMovement second;
        QString shortfall;  // empty: the failure is not a shortfall and comes back as it was
    };
    // Taking 6 from 5 falls short by 1. With a location, the location's message is expected;
    // without one, the total's. Article 9 does not exist, which the database itself rejects.
    const Case cases[] = {
        {"beyond the location", {1, MovementType::Exit, -6, {}, {}, 1}, MESSAGES.location},
        {"beyond the total", {1, MovementType::Adjustment, -6, {}, {}, {}}, MESSAGES.total},
        {"unknown article", {9, MovementType::Entry, 1, {}, {}, {}}, {}},
    };
    // The cases share one database: each relies on the one before having left nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shortfall.isEmpty()) {
            try {
                two_steps(c.second);
                ADD_FAILURE() << "the second step was accepted";
            } catch (const SqliteError& error) {
                EXPECT_TRUE(error.is_constraint());
            }
        } else {
            EXPECT_EQ(testing::error_message<InsufficientStockError>([&] { two_steps(c.second); }),
                      c.shortfall);
        }
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 0.0);
        // SUM over no rows is NULL; COALESCE makes it 0.
        EXPECT_EQ(scalar("SELECT COALESCE(SUM(quantity), 0) FROM stock_balances"), 0.0);
        EXPECT_EQ(scalar("SELECT COALESCE(SUM(quantity), 0) FROM material_location_balances"), 0.0);
    }
}

}  // namespace
}  // namespace almacenario
