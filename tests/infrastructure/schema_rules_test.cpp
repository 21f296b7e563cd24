// The schema's own guarantees: every trigger word and CHECK, exercised on a small fixture.
#include "infrastructure/database/database.h"
#include "support/case_names.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

// Article 1 with 5 units at location 1 (shelf 2 is empty), one supplier price, one trade
// document with a line, a closed count with a line and an open one.
const char* const kFixture = R"sql(
INSERT INTO locations (name) VALUES ('Almacén');
INSERT INTO locations (parent_id, name) VALUES (1, 'Estante');
INSERT INTO materials (sku, name, unit_id) VALUES ('A-1', 'Tornillo', 1);
INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, 'entrada', 5, 1);
INSERT INTO suppliers (name) VALUES ('Ferretería');
INSERT INTO material_suppliers (material_id, supplier_id) VALUES (1, 1);
INSERT INTO supplier_price_history (material_supplier_id, net_cents, gross_cents) VALUES (1, 100, 121);
INSERT INTO trade_documents (document_type) VALUES ('compra');
INSERT INTO trade_lines (document_id, material_id, quantity) VALUES (1, 1, 1);
INSERT INTO stock_transfers (material_id, source_location_id, target_location_id, quantity) VALUES (1, 1, 2, 1);
INSERT INTO stock_count_sessions (status) VALUES ('cerrado');
INSERT INTO stock_count_lines (session_id, material_id) VALUES (1, 1);
INSERT INTO stock_count_sessions (status) VALUES ('abierto');
INSERT INTO stock_count_lines (session_id, material_id) VALUES (2, 1);
)sql";

// One statement run against the fixture, with the outcome it must have. The label also appears in
// failure messages, so a new case needs one that tells it apart from its neighbours.
struct RuleCase {
    const char* label;
    const char* statement;
    const char* expected;  // substring of SQLite's message; empty = must succeed
};

// GoogleTest finds this overload by argument-dependent lookup, which is why it sits in the same
// namespace as RuleCase. Without it, a failing parameter would be printed as raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.label;
}

class SchemaRules : public ::testing::TestWithParam<RuleCase> {};

// Each case gets a fresh database, so a statement that succeeds cannot affect the next case.
TEST_P(SchemaRules, RefusesWithItsWord) {
    const RuleCase& c = GetParam();
    testing::TempDatabase temp;
    // SQLite triggers fire per row, so an UPDATE or DELETE on an empty table would succeed without
    // a word. The fixture therefore puts a row into each table whose protection is tested. It is
    // written outside error_message, so an error in the fixture fails the test and is not mistaken
    // for the expected refusal.
    temp.db().write([](Connection& conn) { conn.execute_script(QString::fromUtf8(kFixture)); });
    const QString message = testing::error_message<SqliteError>([&] {
        // A second transaction, after the fixture has been committed. The script may hold several
        // statements, as in the case with two exits from location 2; a refusal of either one gives
        // the message.
        temp.db().write([&](Connection& conn) { conn.execute_script(QString::fromUtf8(c.statement)); });
    });
    // An empty expectation must be handled apart: contains() with an empty string is true for any
    // message, so an unexpected refusal would otherwise pass.
    if (*c.expected == '\0') {
        EXPECT_TRUE(message.isEmpty()) << c.label << ": " << message.toStdString();
    } else {
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expected)))
            << c.label << ": " << message.toStdString();
    }
}

// The stock cases count from the fixture's 5 units: an exit of 6 would leave -1. Location 2
// receives at most 1 unit from the fixture's transfer, so exits of 1 and 2 there ask for too much,
// although the total would still be 5 - 3 = 2. Deleting a document that has a line must report the
// trigger's word, not a foreign key error. Count lines can change while their session is open, as
// in session 2, but deleting them is refused even then.
INSTANTIATE_TEST_SUITE_P(
    Triggers, SchemaRules,
    ::testing::Values(
        RuleCase{"total below zero",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'salida', -6)",
                 "stock_insuficiente"},
        RuleCase{"adjustment below zero",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'ajuste', -6)",
                 "stock_insuficiente"},
        RuleCase{"location short although total suffices",
                 "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, "
                 "'salida', -1, 2);"
                 "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, "
                 "'salida', -2, 2)",
                 "stock_ubicacion_insuficiente"},
        RuleCase{"entry into a location without row",
                 "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, "
                 "'entrada', 1, 2)",
                 ""},
        RuleCase{"transfer from a location without stock",
                 "INSERT INTO stock_transfers (material_id, source_location_id, target_location_id, "
                 "quantity) VALUES (1, 2, 1, 2)",
                 "stock_ubicacion_insuficiente"},
        RuleCase{"movement update", "UPDATE movements SET notes = 'x'", "movimientos_inmutables"},
        RuleCase{"movement delete", "DELETE FROM movements", "movimientos_inmutables"},
        RuleCase{"price history update", "UPDATE supplier_price_history SET note = 'x'",
                 "historial_precios_inmutable"},
        RuleCase{"price history delete", "DELETE FROM supplier_price_history", "historial_precios_inmutable"},
        RuleCase{"transfer update", "UPDATE stock_transfers SET notes = 'x'", "traslados_inmutables"},
        RuleCase{"transfer delete", "DELETE FROM stock_transfers", "traslados_inmutables"},
        RuleCase{"document update", "UPDATE trade_documents SET notes = 'x'",
                 "documentos_economicos_inmutables"},
        RuleCase{"document delete", "DELETE FROM trade_documents", "documentos_economicos_inmutables"},
        RuleCase{"trade line update", "UPDATE trade_lines SET quantity = 2",
                 "documentos_economicos_inmutables"},
        RuleCase{"trade line delete", "DELETE FROM trade_lines", "documentos_economicos_inmutables"},
        RuleCase{"closed count line update",
                 "UPDATE stock_count_lines SET counted_quantity = 1 WHERE session_id = 1",
                 "recuento_linea_cerrada"},
        RuleCase{"open count line update",
                 "UPDATE stock_count_lines SET counted_quantity = 1 WHERE session_id = 2", ""},
        RuleCase{"count line delete", "DELETE FROM stock_count_lines WHERE session_id = 2",
                 "recuentos_inmutables"},
        RuleCase{"count session delete", "DELETE FROM stock_count_sessions WHERE id = 2",
                 "recuentos_inmutables"},
        RuleCase{"count session update", "UPDATE stock_count_sessions SET status = 'cancelado' WHERE id = 2",
                 ""}),
    testing::LabelName());

// SQLite's text does not reveal which rule a case meant, so the statements avoid tripping another
// one: an entry of -1 would still leave 4 units, and breaks the sign rule alone. Limits are probed
// one step outside, such as 10001 basis points, which is 100.01 %. SQLite treats NULLs as distinct
// in unique indexes, so the root name case shows that names without a parent are covered too. The
// last case depends on the connection enforcing foreign keys, since unit 1 is used by article A-1.
INSTANTIATE_TEST_SUITE_P(
    Checks, SchemaRules,
    ::testing::Values(
        RuleCase{"zero delta",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'ajuste', 0)",
                 "CHECK constraint failed"},
        RuleCase{"negative entry",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'entrada', -1)",
                 "CHECK constraint failed"},
        RuleCase{"positive exit",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'salida', 1)",
                 "CHECK constraint failed"},
        RuleCase{"unknown movement type",
                 "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'robo', 1)",
                 "CHECK constraint failed"},
        RuleCase{"negative minimum", "UPDATE materials SET minimum_stock = -1", "CHECK constraint failed"},
        RuleCase{"flag out of range", "UPDATE units SET allow_decimals = 2", "CHECK constraint failed"},
        RuleCase{"transfer to itself",
                 "INSERT INTO stock_transfers (material_id, source_location_id, target_location_id, "
                 "quantity) VALUES (1, 1, 1, 1)",
                 "CHECK constraint failed"},
        RuleCase{"unknown document type", "INSERT INTO trade_documents (document_type) VALUES ('regalo')",
                 "CHECK constraint failed"},
        RuleCase{"VAT above 100 %",
                 "INSERT INTO trade_lines (document_id, material_id, quantity, vat_basis_points) VALUES (1, "
                 "1, 1, 10001)",
                 "CHECK constraint failed"},
        RuleCase{"unknown count status", "UPDATE stock_count_sessions SET status = 'pausado' WHERE id = 2",
                 "CHECK constraint failed"},
        RuleCase{"weak password iterations",
                 "INSERT INTO auth_users (username, password_hash, password_salt, password_iterations) "
                 "VALUES ('ana', 'h', 's', 99999)",
                 "CHECK constraint failed"},
        RuleCase{"SKU unique ignoring ASCII case",
                 "INSERT INTO materials (sku, name, unit_id) VALUES ('a-1', 'Otro', 1)",
                 "UNIQUE constraint failed"},
        RuleCase{"root names unique", "INSERT INTO locations (name) VALUES ('Almacén')",
                 "UNIQUE constraint failed"},
        RuleCase{"sibling names are case-sensitive",
                 "INSERT INTO locations (parent_id, name) VALUES (1, 'estante')", ""},
        RuleCase{"unit in use cannot go", "DELETE FROM units WHERE id = 1", "FOREIGN KEY constraint failed"}),
    testing::LabelName());

// In doubles 0.3 - 0.1 - 0.2 gives about -2.8e-17, not zero. A strict comparison would refuse the
// last exit as an overdraw, and storing the result as it is would leave a tiny negative balance.
TEST(SchemaTolerance, BalanceWithinToleranceOfZeroIsStoredAsZero) {
    testing::TempDatabase temp;
    temp.db().write([](Connection& c) {
        c.execute_script(
            QStringLiteral("INSERT INTO locations (name) VALUES ('Almacén');"
                           "INSERT INTO materials (sku, name, unit_id) VALUES ('A-1', 'Cable', 1);"
                           "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES "
                           "(1, 'entrada', 0.3, 1);"
                           "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES "
                           "(1, 'salida', -0.1, 1);"
                           "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES "
                           "(1, 'salida', -0.2, 1);"));
    });
    temp.db().read([](Connection& c) {
        Statement total =
            c.prepare(QStringLiteral("SELECT quantity FROM stock_balances WHERE material_id = 1"));
        ASSERT_TRUE(total.step());
        // The comparison is exact on purpose: a remainder of -2.8e-17 must fail here, so
        // EXPECT_NEAR would miss what is being tested.
        EXPECT_EQ(total.real(0), 0.0);
        Statement located = c.prepare(
            QStringLiteral("SELECT quantity FROM material_location_balances WHERE material_id = 1"));
        // An emptied location may have no balance row at all or a row of exactly zero; both are
        // accepted.
        if (located.step()) {
            EXPECT_EQ(located.real(0), 0.0);
        }
    });
}

// The counterpart of the test above: 0.3 - 0.300001 is about -0.000001, which must already count
// as an overdraw. The tolerance therefore has to stay below one millionth, yet above the rounding
// error of about 2.8e-17. Widening it past that point makes this test fail.
TEST(SchemaTolerance, OverdrawBeyondToleranceIsRefused) {
    testing::TempDatabase temp;
    const QString message = testing::error_message<SqliteError>([&] {
        temp.db().write([](Connection& c) {
            c.execute_script(QStringLiteral(
                "INSERT INTO materials (sku, name, unit_id) VALUES ('A-1', 'Cable', 1);"
                "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'entrada', 0.3);"
                "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'salida', "
                "-0.300001);"));
        });
    });
    // The movements name no location, so the word expected is the one for the article's total and
    // not the one for a location.
    EXPECT_TRUE(message.contains(QStringLiteral("stock_insuficiente"))) << message.toStdString();
}

// No movement is inserted, so the balance row can come from nothing but the new article.
TEST(SchemaBalances, InsertingAnArticleCreatesItsBalanceRow) {
    testing::TempDatabase temp;
    temp.db().write([](Connection& c) {
        c.execute_script(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES ('A', 'A', 1)"));
    });
    // The result is compared without being dereferenced, so an empty one is unequal to 0 and a
    // missing row cannot pass for a zero balance.
    EXPECT_EQ(temp.db().read([](Connection& c) {
        return c.query_int64(QStringLiteral("SELECT quantity FROM stock_balances WHERE material_id = 1"));
    }),
              0);
}

}  // namespace
}  // namespace almacenario
