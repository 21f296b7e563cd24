/*
 * Checks how translating_integrity turns a failed SQL write into a business error. The
 * parameterized test sets up a new database for each row, lets one statement break one rule, and
 * compares the exact exception type and text. The two plain tests cover the other side: SQLite
 * errors that are not constraint failures, ordinary results and exceptions from elsewhere must
 * come out untouched.
 */
#include "infrastructure/sqlite/integrity.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <typeindex>
#include <typeinfo>

namespace almacenario {
namespace {

// An article with 5 in total, 2 of them at location 1.
const char* const FIXTURE =
    "INSERT INTO locations (name) VALUES ('Almacén');"
    "INSERT INTO materials (sku, name, unit_id) VALUES ('A-1', 'Tornillo', 1);"
    "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'entrada', 3);"
    "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES (1, 'entrada', 2, 1);";

// One row of the failure table. The statement runs against the state left by FIXTURE and has to
// fail there, since a statement that succeeds fails the test.
struct TranslationCase {
    const char* label;
    const char* statement;
    // Held as std::type_index because std::type_info cannot be copied into the parameter.
    std::type_index error;
    QString message;
};

// Failure messages name the row, not its bytes.
void PrintTo(const TranslationCase& c, std::ostream* os) {
    *os << c.label;
}

class IntegrityTranslationTest : public ::testing::TestWithParam<TranslationCase> {
protected:
    void SetUp() override {
        temp.db().write([](Connection& c) { c.execute_script(QString::fromUtf8(FIXTURE)); });
    }
    testing::TempDatabase temp;
};

TEST_P(IntegrityTranslationTest, RaisesTheBusinessErrorOfTheFailure) {
    const TranslationCase& expected = GetParam();
    try {
        // The whole write sits inside the translated call, so the SQLite error has already left
        // the write when it is translated.
        translating_integrity([&] {
            temp.db().write([&](Connection& c) { c.execute_script(QString::fromUtf8(expected.statement)); });
        });
        FAIL() << "no error raised";
    } catch (const InventoryError& error) {
        // typeid on the caught reference gives the thrown object's own type, so an error merely
        // derived from the expected one fails here.
        EXPECT_EQ(std::type_index(typeid(error)), expected.error) << typeid(error).name();
        EXPECT_EQ(error.message(), expected.message);
    }
}

// The stock rows follow from the fixture: taking 3 from location 1 leaves 2 - 3 = -1 there while
// the total would still be 5 - 3 = 2, and adjusting by -6 without a location leaves 5 - 6 = -1 in
// total. The unique row relies on a unit that a new database already holds, as FIXTURE adds none.
// Labels become test names, so they must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Failures, IntegrityTranslationTest,
    ::testing::Values(
        // The location word contains the total word: it must win.
        TranslationCase{"location_stock",
                        "INSERT INTO movements (material_id, movement_type, delta, location_id)"
                        " VALUES (1, 'salida', -3, 1)",
                        typeid(InsufficientStockError),
                        QStringLiteral("La ubicación seleccionada no tiene stock suficiente.")},
        TranslationCase{"total_stock",
                        "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'ajuste', -6)",
                        typeid(InsufficientStockError),
                        QStringLiteral("La salida solicitada dejaría el stock en negativo.")},
        TranslationCase{"unique", "INSERT INTO units (name) VALUES ('UNIDAD')", typeid(DuplicateError),
                        QStringLiteral("Ya existe un registro con uno de los valores únicos indicados.")},
        TranslationCase{
            "foreign_key", "INSERT INTO materials (sku, name, unit_id) VALUES ('A-2', 'Tuerca', 99)",
            typeid(ConflictError), QStringLiteral("La operación entra en conflicto con datos relacionados.")},
        TranslationCase{"check", "UPDATE materials SET minimum_stock = -1", typeid(ValidationError),
                        QStringLiteral("Los datos no cumplen las reglas de integridad.")},
        TranslationCase{"immutable_word", "UPDATE movements SET notes = 'x'", typeid(ConflictError),
                        QStringLiteral("movimientos_inmutables")},
        TranslationCase{"not_null", "INSERT INTO units (name) VALUES (NULL)", typeid(ConflictError),
                        QStringLiteral("NOT NULL constraint failed: units.name")}),
    [](const ::testing::TestParamInfo<TranslationCase>& info) { return std::string(info.param.label); });

TEST(IntegrityTranslation, OtherSqliteErrorsPassUnchanged) {
    testing::TempDatabase temp;
    // A missing table, an unknown column and a syntax error: none of them breaks a constraint. One
    // database can serve all three because each statement fails without changing it.
    for (const char* statement : {"SELECT * FROM no_such_table",
                                  "INSERT INTO units (name, nonsense) VALUES ('a', 1)", "THIS IS NOT SQL"}) {
        try {
            translating_integrity([&] {
                temp.db().write([&](Connection& c) { c.execute_script(QString::fromUtf8(statement)); });
            });
            // Non-fatal, so the remaining statements are still tried.
            ADD_FAILURE() << "no error for " << statement;
        } catch (const SqliteError& error) {
            EXPECT_FALSE(error.is_constraint()) << statement;
            EXPECT_FALSE(error.message().isEmpty());
        } catch (const InventoryError& error) {
            ADD_FAILURE() << statement << " translated into " << error.message().toStdString();
        }
    }
}

TEST(IntegrityTranslation, PassesResultsAndForeignErrorsThrough) {
    EXPECT_EQ(translating_integrity([] { return 42; }), 42);
    // The explicit int keeps these lambdas in the value-returning form; a body that only throws
    // would otherwise deduce void.
    EXPECT_THROW(translating_integrity([]() -> int { throw NotFoundError(QStringLiteral("x")); }),
                 NotFoundError);
    EXPECT_THROW(translating_integrity([]() -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
}

}  // namespace
}  // namespace almacenario
