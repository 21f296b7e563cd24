/*
 * Runs the stock repository against a real SQLite database created for each test. Tests record
 * movements through the fixture's add helper, then compare three views of the same fact: the
 * Movement handed back, the balance tables read with plain SQL, and the listing of past movements.
 * Refusals are turned into text by one helper, so error kind and message are checked together. Ids
 * are counted from 1 in a fresh database and several tests name them by number, so the order of
 * add calls matters. The last test looks at SQLite's query plan instead of at data.
 */
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/purge_guard.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>

namespace almacenario {
namespace {

// Compared word for word with the message the repository raises, so rewording one there means
// changing it here. The first two tell apart a shortage in the article's total from a shortage in
// a single location.
const QString NEGATIVE_TOTAL = QStringLiteral("La salida solicitada dejaría el stock en negativo.");
const QString NEGATIVE_LOCATION = QStringLiteral("La ubicación seleccionada no tiene stock suficiente.");
const QString INVALID = QStringLiteral("Los datos no cumplen las reglas de integridad.");
const QString CONFLICT = QStringLiteral("La operación entra en conflicto con datos relacionados.");

// Flattens a thrown error into "Kind: message", so one string comparison checks both the error
// class and its text. An exception outside these four classes is not caught and fails the test.
QString outcome(const std::function<void()>& body) {
    try {
        body();
    } catch (const InsufficientStockError& e) {
        return QStringLiteral("InsufficientStock: ") + e.message();
    } catch (const ValidationError& e) {
        return QStringLiteral("Validation: ") + e.message();
    } catch (const ConflictError& e) {
        // Handlers are tried in order, so the general InventoryError stays last and labels only
        // what the three before it did not take.
        return QStringLiteral("Conflict: ") + e.message();
    } catch (const InventoryError& e) {
        return QStringLiteral("Other: ") + e.message();
    }
    // Reached only if body returned normally; a case that expected a refusal then fails with
    // "none" in the output.
    return QStringLiteral("none");
}

// Articles 1 (A-1 "Tornillo") and 2 (B-2 "Tuerca"); locations Almacén(1) > Estante(2), Taller(3).
class SqliteStockRepositoryTest : public ::testing::Test {
protected:
    // Ids are written out because the tests refer to articles and locations by number. Almacén
    // comes before Estante, which names it as parent.
    void SetUp() override {
        temp.db().write([](Connection& c) {
            c.execute_script(QStringLiteral(
                "INSERT INTO locations (id, name, parent_id) VALUES (1, 'Almacén', NULL), (2, 'Estante', 1),"
                " (3, 'Taller', NULL);"
                "INSERT INTO materials (id, sku, name, unit_id) VALUES (1, 'A-1', 'Tornillo', 1),"
                " (2, 'B-2', 'Tuerca', 1);"));
        });
    }
    // Takes the movement type as the word stored in the database and converts it, so calls read
    // like ledger rows. The delta keeps its sign: an exit must be passed as negative. Every note
    // is "n", which later checks rely on.
    Movement add(Id material, const char* type, double delta, std::optional<Id> location = std::nullopt,
                 const char* reference = "") {
        return stock.add_movement({material, stored_movement_type(QString::fromUtf8(type)), delta,
                                   QString::fromUtf8(reference), QStringLiteral("n"), location});
    }
    // Returns the first column of the first row, or -1 if there is no row, so a missing balance
    // row can be told from a balance of zero.
    double scalar(const char* query) {
        return temp.db().read([&](Connection& c) {
            Statement row = c.prepare(QString::fromUtf8(query));
            return row.step() ? row.real(0) : -1.0;
        });
    }

    // Must stay the first member: members are built in declaration order, and both repositories
    // take temp.shared() while being built.
    testing::TempDatabase temp;
    SQLiteStockRepository stock{temp.shared()};
    SQLiteMaterialRepository materials{temp.shared()};
};

TEST_F(SqliteStockRepositoryTest, AddMovementReturnsTheRecordedRowWithTheNewStock) {
    add(1, "entrada", 10, 2);
    // 10 in, 3 out: the returned row must already carry the total after this movement, 7, along
    // with the article's SKU and name, which the caller did not supply.
    const Movement recorded = add(1, "salida", -3, 2, "albarán 7");
    EXPECT_GT(recorded.id, 0);
    EXPECT_EQ(recorded.material_id, 1);
    EXPECT_EQ(recorded.material_sku, "A-1");
    EXPECT_EQ(recorded.material_name, "Tornillo");
    EXPECT_EQ(recorded.movement_type, MovementType::Exit);
    EXPECT_EQ(recorded.delta, -3.0);
    EXPECT_EQ(recorded.resulting_stock, 7.0);
    EXPECT_EQ(recorded.reference, "albarán 7");
    EXPECT_EQ(recorded.notes, "n");
    EXPECT_FALSE(recorded.created_at.isEmpty());
    EXPECT_EQ(recorded.location_id, 2);
    EXPECT_EQ(recorded.location_path, QStringLiteral("Almacén > Estante"));
    // Both movements named location 2, so its own balance matches the total at this point.
    EXPECT_EQ(
        scalar("SELECT quantity FROM material_location_balances WHERE material_id = 1 AND location_id = 2"),
        7.0);

    // Without a location the total still moves, 7 + 2 = 9, and both location fields come back as
    // empty optionals instead of a zero id or an empty path.
    const Movement unlocated = add(1, "ajuste", 2);
    EXPECT_EQ(unlocated.resulting_stock, 9.0);
    EXPECT_FALSE(unlocated.location_id.has_value());
    EXPECT_FALSE(unlocated.location_path.has_value());
}

// Each case starts from the same state because the one before it must have changed nothing; the
// counts and balances after the loop prove that for the whole table at once.
TEST_F(SqliteStockRepositoryTest, RefusedMovementsComeBackTranslatedAndChangeNothing) {
    add(1, "entrada", 5, 2);  // total 5, Estante 5
    add(1, "entrada", 5);     // total 10, Estante still 5
    struct Case {
        const char* name;
        NewMovement movement;
        QString expected;
    };
    // Fields run in the order article, type, delta, reference, notes, location. Against a total of
    // 10, -11 would leave -1 and -10.5 would leave -0.5. The exit of 6 from Estante would leave a
    // total of 4, but the location would drop from 5 to -1, so the location message is expected.
    const std::vector<Case> cases = {
        {"adjustment below zero",
         {1, MovementType::Adjustment, -11, {}, {}, {}},
         QStringLiteral("InsufficientStock: ") + NEGATIVE_TOTAL},
        {"exit below zero",
         {1, MovementType::Exit, -10.5, {}, {}, {}},
         QStringLiteral("InsufficientStock: ") + NEGATIVE_TOTAL},
        {"located exit within the total, beyond the location",
         {1, MovementType::Exit, -6, {}, {}, 2},
         QStringLiteral("InsufficientStock: ") + NEGATIVE_LOCATION},
        {"located exit where nothing is held",
         {1, MovementType::Exit, -1, {}, {}, 3},
         QStringLiteral("InsufficientStock: ") + NEGATIVE_LOCATION},
        {"entry with a negative delta",
         {1, MovementType::Entry, -1, {}, {}, {}},
         QStringLiteral("Validation: ") + INVALID},
        {"exit with a positive delta",
         {1, MovementType::Exit, 1, {}, {}, {}},
         QStringLiteral("Validation: ") + INVALID},
        {"zero delta",
         {1, MovementType::Adjustment, 0, {}, {}, {}},
         QStringLiteral("Validation: ") + INVALID},
        {"unknown article",
         {99, MovementType::Entry, 1, {}, {}, {}},
         QStringLiteral("Conflict: ") + CONFLICT},
        {"unknown location",
         {1, MovementType::Entry, 1, {}, {}, 99},
         QStringLiteral("Conflict: ") + CONFLICT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outcome([&] { stock.add_movement(c.movement); }), c.expected) << c.name;
    }
    // Only the two opening entries may remain.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 2.0);
    EXPECT_EQ(scalar("SELECT quantity FROM stock_balances WHERE material_id = 1"), 10.0);
    EXPECT_EQ(
        scalar("SELECT quantity FROM material_location_balances WHERE material_id = 1 AND location_id = 2"),
        5.0);
    // A refused exit from Taller must not leave even a zero row behind.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM material_location_balances WHERE location_id = 3"), 0.0);
}

// The target is a figure for the article's whole stock, while the difference is booked on the
// location given. A target can therefore be refused although the total would stay positive.
TEST_F(SqliteStockRepositoryTest, AdjustToTargetRecordsTheDifferenceToTheTotalItReads) {
    add(1, "entrada", 5, 2);  // total 5, Estante 5
    add(1, "entrada", 5);     // total 10

    // From 10 to 4 the difference is -6, but Estante holds 5 and would end at -1.
    EXPECT_EQ(outcome([&] { stock.adjust_to_target({.material_id = 1, .quantity = 4, .location_id = 2}); }),
              QStringLiteral("InsufficientStock: ") + NEGATIVE_LOCATION);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 2.0);

    // From 10 to 7 the difference is -3, which Estante's 5 can cover.
    const std::optional<Movement> down = stock.adjust_to_target({.material_id = 1,
                                                                 .quantity = 7,
                                                                 .reference = QStringLiteral("r"),
                                                                 .notes = QStringLiteral("n"),
                                                                 .location_id = 2});
    // Stops the test here if nothing was recorded, because the lines below dereference the
    // optional.
    ASSERT_TRUE(down);
    EXPECT_EQ(down->movement_type, MovementType::Adjustment);
    EXPECT_EQ(down->delta, -3.0);
    EXPECT_EQ(down->resulting_stock, 7.0);
    EXPECT_EQ(down->reference, "r");
    EXPECT_EQ(down->notes, "n");
    EXPECT_EQ(down->location_path, QStringLiteral("Almacén > Estante"));

    // Within tolerance of the total: nothing to record.
    EXPECT_EQ(stock.adjust_to_target({.material_id = 1, .quantity = 7.0000000004}), std::nullopt);
    // Two entries plus the adjustment to 7: the target 4e-10 above the total added no row.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 3.0);

    // An article that never had stock has no balance row: its total is zero.
    const std::optional<Movement> first = stock.adjust_to_target({.material_id = 2, .quantity = 2.5});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->delta, 2.5);
    EXPECT_EQ(first->resulting_stock, 2.5);
}

TEST_F(SqliteStockRepositoryTest, AdjustToTargetsRecordsAllInOneWriteOrNothing) {
    add(1, "entrada", 5, 2);  // total 5, Estante 5
    add(1, "entrada", 5);     // total 10

    // The second target would take Estante below zero: the first is not kept either.
    EXPECT_EQ(outcome([&] {
                  // Article 2 going from 0 to 3 is valid by itself. Article 1 going from 10 to 4
                  // asks Estante for 6 of its 5, and that failure has to undo the first target
                  // too.
                  stock.adjust_to_targets({{.material_id = 2, .quantity = 3},
                                           {.material_id = 1, .quantity = 4, .location_id = 2}});
              }),
              QStringLiteral("InsufficientStock: ") + NEGATIVE_LOCATION);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements"), 2.0);

    // A target already met records nothing; a later target of the same article sees the earlier one.
    EXPECT_EQ(stock.adjust_to_targets({{.material_id = 2, .quantity = 3, .reference = QStringLiteral("r")},
                                       {.material_id = 1, .quantity = 10},
                                       {.material_id = 2, .quantity = 1.5}}),
              2u);
    // Article 2 goes 0 to 3 with a delta of +3, then 3 to 1.5 with -1.5. Had both targets been
    // measured from the opening total, the second delta would be +1.5 and the balance 4.5.
    EXPECT_EQ(scalar("SELECT quantity FROM stock_balances WHERE material_id = 2"), 1.5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM movements WHERE material_id = 2 AND movement_type = 'ajuste'"),
              2.0);
}

// Resulting stock runs per article, even when the movements of both are interleaved in the
// listing.
TEST_F(SqliteStockRepositoryTest, ListsNewestFirstWithEachRowsResultingStock) {
    // id: 1 A+10  2 B+4  3 A-3  4 B-1  5 A+2  6 A-9
    add(1, "entrada", 10, 2);
    add(2, "entrada", 4);
    add(1, "salida", -3, 2);
    add(2, "salida", -1);
    add(1, "ajuste", 2);
    add(1, "salida", -9);

    // An empty material asks for the ledger of all articles.
    struct Case {
        const char* name;
        std::optional<Id> material;
        int limit;
        std::vector<std::pair<Id, double>> expected;  // (id, resulting stock)
    };
    // Article 1 runs 10, 7, 9, 0 and article 2 runs 4, 3. The short pages must show the same
    // figures as the full ones, so a row's stock cannot depend on older rows being on the page.
    const std::vector<Case> cases = {
        {"whole ledger", std::nullopt, 200, {{6, 0}, {5, 9}, {4, 3}, {3, 7}, {2, 4}, {1, 10}}},
        {"whole ledger, page smaller than the history", std::nullopt, 3, {{6, 0}, {5, 9}, {4, 3}}},
        {"one article", 1, 200, {{6, 0}, {5, 9}, {3, 7}, {1, 10}}},
        {"one article, page smaller than the history", 1, 2, {{6, 0}, {5, 9}}},
        {"other article", 2, 200, {{4, 3}, {2, 4}}},
        {"article without movements", 404, 200, {}},
    };
    for (const Case& c : cases) {
        // Only id and resulting stock are compared, which pins order, page size and running figure
        // in one go.
        std::vector<std::pair<Id, double>> found;
        for (const Movement& m : stock.list_movements(c.material, c.limit)) {
            found.emplace_back(m.id, m.resulting_stock);
        }
        EXPECT_EQ(found, c.expected) << c.name;
    }

    // Newest first, so back() is movement 1, the entry into Estante, and front() is movement 6.
    const std::vector<Movement> page = stock.list_movements(1, 200);
    EXPECT_EQ(page.back().material_sku, "A-1");
    EXPECT_EQ(page.back().location_path, QStringLiteral("Almacén > Estante"));
    EXPECT_EQ(page.back().movement_type, MovementType::Entry);
    EXPECT_EQ(page.back().delta, 10.0);
    EXPECT_EQ(page.front().notes, "n");
}

// In binary floating point 0.3 - 0.1 - 0.2 comes to about -2.8e-17, not zero. Left as it is, the
// last exit would look like a negative stock and the article would not compare equal to empty.
TEST_F(SqliteStockRepositoryTest, QuantitiesWithinToleranceOfZeroAreZero) {
    add(1, "entrada", 0.3);
    add(1, "salida", -0.1);
    const Movement last = add(1, "salida", -0.2);
    EXPECT_EQ(last.resulting_stock, 0.0);

    const Material material = materials.get_material(1);
    EXPECT_EQ(material.stock, 0.0);
    EXPECT_EQ(material.stock_status, StockStatus::Out);
    // Two articles: the one just emptied and article 2, which has no movements yet.
    EXPECT_EQ(materials.get_dashboard_summary().out_of_stock_materials, 2);

    const std::vector<Movement> listed = stock.list_movements(1, 200);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].resulting_stock, 0.0);
    // These two are compared loosely because 0.3 - 0.1 is not exactly 0.2 in a double.
    EXPECT_NEAR(listed[1].resulting_stock, 0.2, 1e-12);
    EXPECT_NEAR(listed[2].resulting_stock, 0.3, 1e-12);
    // Nothing is left to take out.
    EXPECT_EQ(outcome([&] { add(1, "salida", -0.001); }),
              QStringLiteral("InsufficientStock: ") + NEGATIVE_TOTAL);

    // Summed in the other order, 0.1 + 0.2 + 0.3 differs from the balance by about 1e-16.
    add(2, "entrada", 1);
    // This exit brings article 2 back to exactly zero before the three fractional entries, so a
    // figure worked out from the later rows has to land on zero again.
    add(2, "salida", -1);
    add(2, "entrada", 0.1);
    add(2, "entrada", 0.2);
    add(2, "entrada", 0.3);
    const std::vector<Movement> other = stock.list_movements(2, 200);
    ASSERT_EQ(other.size(), 5u);
    // With five rows newest first, index 3 is the exit of 1.
    EXPECT_EQ(other[3].resulting_stock, 0.0);
}

// The rows left add up to 3 - 2 = 1 while the balance still says 6, so resulting stock cannot be a
// plain sum of surviving movements. It has to agree with the balance on the newest row and work
// back from there: 6, then 6 + 2 = 8.
TEST_F(SqliteStockRepositoryTest, ResultingStockStaysTrueToTheBalanceAfterLocatedMovementsArePurged) {
    add(1, "entrada", 5, 3);  // purged below, as a location deletion does; the total keeps it
    add(1, "entrada", 3);
    add(1, "salida", -2);
    // Id 1 is the located entry, being the first movement in a fresh database. The delete runs
    // within allow_explicit_hard_delete on the same connection.
    temp.db().write([](Connection& c) {
        allow_explicit_hard_delete(
            c, [&] { c.execute_script(QStringLiteral("DELETE FROM movements WHERE id = 1")); });
    });

    const std::vector<Movement> listed = stock.list_movements(std::nullopt, 200);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].resulting_stock, materials.get_material(1).stock);  // 6, as add_movement reported
    EXPECT_EQ(listed[0].resulting_stock, 6.0);
    EXPECT_EQ(listed[1].resulting_stock, 8.0);
}

// Guards speed rather than results: losing an index or changing the ordering would leave the
// listing tests passing and fail only here.
TEST_F(SqliteStockRepositoryTest, PageQueriesWalkAnIndexAndStopAtThePage) {
    // A sort step would mean reading the whole history before the first row comes out.
    struct Case {
        const char* name;
        bool one_article;
        // Null means no index is expected and the table itself is walked.
        const char* index;
    };
    const std::vector<Case> cases = {
        {"one article", true, "idx_movements_material_id_id"},
        {"whole ledger", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString plan = temp.db().read([&](Connection& conn) {
            QString text;
            // EXPLAIN QUERY PLAN describes how SQLite would run the statement without running it.
            // Column 3 holds the readable text of each step.
            Statement rows = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                          SQLiteStockRepository::page_query(c.one_article));
            while (rows.step()) {
                text += rows.text(3) + QLatin1Char('\n');
            }
            return text;
        });
        // SQLite reports a separate sorting step as a temporary B-tree, so its absence means rows
        // already come out in the order wanted.
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << c.name << "\n" << plan.toStdString();
        if (c.index) {
            EXPECT_TRUE(plan.contains(QString::fromLatin1(c.index))) << c.name << "\n" << plan.toStdString();
        } else {
            // The match includes the table alias mv, so renaming the alias in the query breaks
            // this check.
            EXPECT_TRUE(plan.contains(QStringLiteral("SCAN mv"))) << c.name << "\n" << plan.toStdString();
        }
    }
}

}  // namespace
}  // namespace almacenario
