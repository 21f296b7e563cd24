/*
 * Exercises the SQLite store for categories and units against a temporary database. A test seeds
 * rows with raw SQL or through the store, makes the call it is about, then checks the outcome
 * through the store or with a plain query on the same database. GoogleTest builds a new fixture
 * for each test, so rows do not pass from one test to the next; a new database already holds the
 * unit "Unidad". The rules for which unit takes over the articles of a deleted one are laid out as
 * a table of cases run by one parameterised test.
 */
#include "infrastructure/sqlite/sqlite_catalog_repository.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>

// Readable failure output for Qt text (found by argument-dependent lookup).
static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace almacenario {
namespace {

using testing::error_message;

// The raw SQL helpers and the store share one temporary database. A test can therefore set up a
// state directly, such as a loop of parents, and can check tables that the store's results do not
// cover, such as materials.
class CatalogStoreTest : public ::testing::Test {
protected:
    // Accepts several statements separated by semicolons. The text runs as it stands, with no
    // bound values, so it suits fixed literals; values that vary go through execute() with
    // parameters, as the unit tests below do.
    void exec(const QString& sql) {
        temp.db().write([&](Connection& c) { c.execute_script(sql); });
    }
    // A missing value becomes an empty string, so a query without a result and one that yields
    // empty text look the same to the caller.
    QString text(const QString& sql) {
        return temp.db().read([&](Connection& c) { return c.query_text(sql).value_or(QString()); });
    }
    // The fallback of -1 cannot be mistaken for a real answer, since the counts and ids expected
    // in these tests are never negative.
    std::int64_t number(const QString& sql) {
        return temp.db().read([&](Connection& c) { return c.query_int64(sql).value_or(-1); });
    }
    // Keeps the order in which the store returns the categories, so comparing the result with a
    // list checks content and order at once.
    QStringList paths(bool include_inactive) {
        QStringList result;
        for (const Category& category : store.list_categories(include_inactive)) {
            result << category.path;
        }
        return result;
    }

    // Must stay above store: members are initialised in declaration order, and the initialiser of
    // store calls temp.shared(). Destruction runs the other way round, so the store goes before
    // the database holder.
    testing::TempDatabase temp;
    SQLiteCatalogRepository store{temp.shared()};
};

// ---- categories ----

// Ids chosen so that ordering by unpadded text would differ (9 < 10, 20 < 100).
const QString CATEGORY_TREE = QStringLiteral(
    "INSERT INTO categories (id, name, parent_id) VALUES (10, 'Diez', NULL);"
    "INSERT INTO categories (id, name, parent_id) VALUES (9, 'Nueve', NULL);"
    "INSERT INTO categories (id, name, parent_id) VALUES (100, 'Cien', 9);"
    "INSERT INTO categories (id, name, parent_id) VALUES (20, 'Veinte', 9);"
    "INSERT INTO categories (id, name, parent_id) VALUES (21, 'Veintiuno', 20);"
    "INSERT INTO categories (id, name, parent_id) VALUES (11, 'Once', 10);");

// Roots and siblings follow their numeric id, and each category is followed by its whole subtree.
// So 9 comes before 10 although 10 was inserted first, and under 9 the branch 20, 21 is finished
// before 100 starts.
TEST_F(CatalogStoreTest, CategoriesComeInTreeOrderWithSiblingsByCreation) {
    // Only the middle of the chain 9, 20, 21 is hidden, which gives one data set for both
    // listings: the full one still shows Veinte, the active one drops it but not the child below
    // it.
    exec(CATEGORY_TREE + QStringLiteral("UPDATE categories SET active = 0 WHERE id = 20;"));

    EXPECT_EQ(paths(true), QStringList({"Nueve", "Nueve > Veinte", "Nueve > Veinte > Veintiuno",
                                        "Nueve > Cien", "Diez", "Diez > Once"}));
    // An inactive category does not hide its active children, which keep their full path.
    EXPECT_EQ(paths(false),
              QStringList({"Nueve", "Nueve > Veinte > Veintiuno", "Nueve > Cien", "Diez", "Diez > Once"}));

    // Reading a single category builds the same full path as the listing, here through a parent
    // that is inactive.
    const Category leaf = store.get_category(21);
    EXPECT_EQ(leaf.name, QStringLiteral("Veintiuno"));
    EXPECT_EQ(leaf.parent_id, 20);
    EXPECT_EQ(leaf.path, QStringLiteral("Nueve > Veinte > Veintiuno"));
}

// Paths are built down from the roots, so a category without a root above it has no path. The
// expected outcome is that such rows are left out or reported as missing, instead of the store
// looping forever over them.
TEST_F(CatalogStoreTest, CategoryWhoseChainNeverReachesARootIsNeitherListedNorFound) {
    // A parent has to exist before a row can point to it, so A starts as a root and the last
    // UPDATE closes the loop 30 to 31 to 30. C is not part of the loop but hangs from it, so its
    // chain never ends either.
    exec(
        QStringLiteral("INSERT INTO categories (id, name) VALUES (1, 'Raíz');"
                       "INSERT INTO categories (id, name, parent_id) VALUES (30, 'A', NULL);"
                       "INSERT INTO categories (id, name, parent_id) VALUES (31, 'B', 30);"
                       "INSERT INTO categories (id, name, parent_id) VALUES (32, 'C', 31);"
                       "UPDATE categories SET parent_id = 31 WHERE id = 30;"));

    EXPECT_EQ(paths(true), QStringList({"Raíz"}));
    // Covers both members of the loop and the category hanging from it; the id is added to the
    // failure output because the three checks share one line.
    for (const Id id : {30, 31, 32}) {
        EXPECT_EQ(error_message<NotFoundError>([&] { store.get_category(id); }),
                  QStringLiteral("La categoría indicada no existe."))
            << id;
    }
}

TEST_F(CatalogStoreTest, CreatesAndUpdatesCategoriesAndReadsThemBack) {
    const Category tools = store.create_category({.name = "Herramientas", .description = "Manuales"});
    // Gives no active flag, so the check below also pins that a new category is active by default.
    const Category keys = store.create_category({.name = "Llaves", .description = "", .parent_id = tools.id});
    EXPECT_TRUE(keys.active);
    EXPECT_EQ(keys.parent_id, tools.id);
    EXPECT_EQ(keys.path, QStringLiteral("Herramientas > Llaves"));
    EXPECT_FALSE(keys.created_at.isEmpty());

    // An update replaces the whole set of fields, including the parent. With no parent the
    // category becomes a root, and its path shrinks from "Herramientas > Llaves" to its own name.
    const Category moved = store.update_category(
        keys.id,
        {.name = "Llaves fijas", .description = "Planas", .active = false, .parent_id = std::nullopt});
    EXPECT_EQ(moved.name, QStringLiteral("Llaves fijas"));
    EXPECT_EQ(moved.description, QStringLiteral("Planas"));
    EXPECT_FALSE(moved.active);
    EXPECT_EQ(moved.parent_id, std::nullopt);
    EXPECT_EQ(moved.path, QStringLiteral("Llaves fijas"));
}

// A name that differs only in case counts as a duplicate, while a parent that does not exist is a
// conflict with related data. The two failures must reach the caller as different error types with
// their own texts.
TEST_F(CatalogStoreTest, CategoryConstraintFailuresBecomeBusinessErrors) {
    const Category tools = store.create_category({.name = "Herramientas"});
    const QString duplicate =
        QStringLiteral("Ya existe un registro con uno de los valores únicos indicados.");
    const QString conflict = QStringLiteral("La operación entra en conflicto con datos relacionados.");

    EXPECT_EQ(error_message<DuplicateError>([&] { store.create_category({.name = "HERRAMIENTAS"}); }),
              duplicate);
    EXPECT_EQ(
        error_message<ConflictError>([&] { store.create_category({.name = "Nueva", .parent_id = 99}); }),
        conflict);
    // Keeps the category's own name, so the missing parent is the only thing the update can fail
    // on.
    EXPECT_EQ(error_message<ConflictError>(
                  [&] { store.update_category(tools.id, {.name = "Herramientas", .parent_id = 99}); }),
              conflict);
    // None of the refused calls left a row behind; only the first category is there.
    EXPECT_EQ(number("SELECT COUNT(*) FROM categories"), 1);
}

// Deleting A takes B and C with it, two levels down, and leaves the unrelated D. Articles are
// never deleted: those in A and C lose their category, the one in D keeps it.
TEST_F(CatalogStoreTest, DeletingACategoryRemovesItsSubtreeAndKeepsTheArticles) {
    exec(QStringLiteral(
        "INSERT INTO categories (id, name, parent_id) VALUES (1, 'A', NULL), (2, 'B', 1), (3, 'C', 2), (4, "
        "'D', NULL);"
        "INSERT INTO materials (sku, name, unit_id, category_id) VALUES"
        " ('M-A', 'a', 1, 1), ('M-C', 'c', 1, 3), ('M-D', 'd', 1, 4), ('M-0', 'sin', 1, NULL);"));

    store.delete_category(1);

    EXPECT_EQ(text("SELECT group_concat(name) FROM categories"), QStringLiteral("D"));
    // Joining text with NULL gives NULL, and group_concat skips NULLs, so without IFNULL the
    // articles that lost their category would vanish from the result. The inner query feeds the
    // rows in id order to make the text predictable.
    EXPECT_EQ(text("SELECT group_concat(sku || '=' || IFNULL(category_id, '-'), ' ') FROM"
                   " (SELECT * FROM materials ORDER BY id)"),
              QStringLiteral("M-A=- M-C=- M-D=4 M-0=-"));
}

// ---- units ----

TEST_F(CatalogStoreTest, UnitsAreOrderedByNameIgnoringCase) {
    store.create_unit({.name = "metro", .symbol = "m", .allow_decimals = true});
    const Unit box = store.create_unit({.name = "Caja", .symbol = "cj"});
    store.create_unit({.name = "kilo", .symbol = "kg", .allow_decimals = true});
    // Hides the box unit after creation, so that the active listing must skip it and the full
    // listing must put it first.
    store.update_unit(box.id, {.name = "Caja", .symbol = "cj", .allow_decimals = false, .active = false});

    QStringList active;
    for (const Unit& unit : store.list_units(false)) {
        active << unit.name;
    }
    // A plain byte comparison would put "Unidad" first, because capitals sort before small
    // letters. Ignoring case gives k, m, u.
    EXPECT_EQ(active, QStringList({"kilo", "metro", "Unidad"}));
    EXPECT_EQ(store.list_units(true).front().name, QStringLiteral("Caja"));
}

TEST_F(CatalogStoreTest, CreatesAndUpdatesUnits) {
    const Unit created = store.create_unit({.name = "Litro", .symbol = "l", .allow_decimals = true});
    EXPECT_EQ(created.name, QStringLiteral("Litro"));
    EXPECT_EQ(created.symbol, QStringLiteral("l"));
    EXPECT_TRUE(created.allow_decimals);
    EXPECT_TRUE(created.active);

    const Unit updated = store.update_unit(
        created.id, {.name = "Litros", .symbol = "L", .allow_decimals = false, .active = false});
    EXPECT_EQ(updated.name, QStringLiteral("Litros"));
    EXPECT_EQ(updated.symbol, QStringLiteral("L"));
    EXPECT_FALSE(updated.allow_decimals);
    EXPECT_FALSE(updated.active);
    // Reads the unit again by id, to show that the update was stored and not just echoed in the
    // returned object.
    EXPECT_EQ(store.get_unit(created.id).name, QStringLiteral("Litros"));

    // The name of the seed unit is taken in whatever case it is written, both when creating a unit
    // and when renaming one.
    EXPECT_EQ(error_message<DuplicateError>([&] { store.create_unit({.name = "UNIDAD"}); }),
              QStringLiteral("Ya existe un registro con uno de los valores únicos indicados."));
    EXPECT_EQ(error_message<DuplicateError>(
                  [&] { store.update_unit(created.id, {.name = "unidad", .active = true}); }),
              QStringLiteral("Ya existe un registro con uno de los valores únicos indicados."));
}

// Stock counts as whole when it lies very close to an integer on either side. In these rows a
// distance of 0.0000000001 is still whole and one of 0.00001 is fractional, so the tolerance has
// to lie between the two.
TEST_F(CatalogStoreTest, FractionalStockIsStockAwayFromAWholeNumber) {
    struct Case {
        double stock;
        bool fractional;
    };
    // The value 0.9999999999 guards the lower side: cutting off the decimals would leave 0 and a
    // remainder of almost 1, so the test has to be against the nearest integer.
    const std::vector<Case> cases = {{0.0, false},    {3.0, false},          {2.5, true},
                                     {3.00001, true}, {3.0000000001, false}, {0.9999999999, false},
                                     {7.999, true}};
    for (const Case& c : cases) {
        // Twelve significant digits keep the names apart. With the usual six, 3.0 and 3.0000000001
        // would both become "u3", and the second unit would be refused as a duplicate.
        const Unit unit = store.create_unit(
            {.name = QStringLiteral("u%1").arg(c.stock, 0, 'g', 12), .allow_decimals = true});
        temp.db().write([&](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES (?1, 'x', ?2)"), unit.name,
                unit.id);
            // Stock is set up as a single entry movement for the article just inserted. The zero
            // case gets no movement at all, so it also covers an article without any history.
            if (c.stock > 0) {
                connection.execute(QStringLiteral("INSERT INTO movements (material_id, movement_type, delta)"
                                                  " VALUES (?1, 'entrada', ?2)"),
                                   connection.last_insert_id(), c.stock);
            }
        });
        EXPECT_EQ(store.unit_has_fractional_stock(unit.id), c.fractional) << c.stock;
    }
    // Another unit's fractional stock does not count.
    EXPECT_FALSE(store.unit_has_fractional_stock(1));
}

// One row of the replacement table. Both articles use the unit to be deleted, but only the first
// has stock and a minimum, so its amounts decide whether the replacement must accept decimals.
struct DeleteUnitCase {
    // Also becomes part of the test name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* label;
    const char* setup;        // creates the unit "Objetivo" that is deleted, and any other units
    double stock;             // stock of the first of its two articles
    double minimum;           // minimum of that article
    const char* replacement;  // name of the unit that holds the articles afterwards
    bool decimals;            // its allow_decimals afterwards
    // Counts inactive units too. It separates taking over an existing unit from creating a new
    // one, which would add a row.
    int units_after;
};

// Failure messages name the row, not its bytes.
void PrintTo(const DeleteUnitCase& c, std::ostream* os) {
    *os << c.label;
}

// The seed unit "Unidad" has id 1 and no decimals; some cases rename it out of the way.
class DeleteUnitTest : public CatalogStoreTest, public ::testing::WithParamInterface<DeleteUnitCase> {};

// Runs once per row of the table below. Setup comes first, then the two articles, then the
// deletion; the checks look at the tables directly.
TEST_P(DeleteUnitTest, MovesTheArticlesToTheReplacementUnit) {
    const DeleteUnitCase& c = GetParam();
    exec(QString::fromUtf8(c.setup));
    // Looked up by name because its id depends on how many units the setup inserted before it.
    const Id target = number("SELECT id FROM units WHERE name = 'Objetivo'");
    temp.db().write([&](Connection& connection) {
        connection.execute(QStringLiteral("INSERT INTO materials (sku, name, unit_id, minimum_stock)"
                                          " VALUES ('A', 'a', ?1, ?2), ('B', 'b', ?1, 0)"),
                           target, c.minimum);
        connection.execute(QStringLiteral("INSERT INTO movements (material_id, movement_type, delta)"
                                          " SELECT id, 'entrada', ?1 FROM materials WHERE sku = 'A'"),
                           c.stock);
    });

    store.delete_unit(target);

    EXPECT_EQ(number("SELECT COUNT(*) FROM units WHERE name = 'Objetivo'"), 0);
    // The replacement must always be active, even when it was hidden before. The name is compared
    // exactly, so "sin UNIDAD" also shows that an existing unit found regardless of case keeps its
    // own spelling.
    EXPECT_EQ(text("SELECT u.name || '|' || u.allow_decimals || '|' || u.active FROM materials AS m"
                   " JOIN units AS u ON u.id = m.unit_id WHERE m.sku = 'A'"),
              QStringLiteral("%1|%2|1").arg(QString::fromUtf8(c.replacement)).arg(c.decimals ? 1 : 0));
    // Article B has no stock and no minimum, yet it must follow A to the same unit.
    EXPECT_EQ(number("SELECT COUNT(DISTINCT unit_id) FROM materials"), 1);
    EXPECT_EQ(number("SELECT COUNT(*) FROM units"), c.units_after);
    EXPECT_EQ(number("SELECT COUNT(*) FROM materials"), 2);
}

// The order of choice is an active "Unidad", then an active "Sin unidad", then the oldest active
// unit; failing these, "Sin unidad" is created, or brought back if hidden, with decimals allowed.
// A fractional stock or minimum rules out units without decimals: 2.5 passes over "Unidad" and
// "Sin unidad" and lands on Kilo, which is older than Gramo. If no unit with decimals exists, "Sin
// unidad" is created or, if present, switched to decimals. Stock of 2.0000000001 counts as whole
// and may go to "Unidad".
INSTANTIATE_TEST_SUITE_P(
    Replacements, DeleteUnitTest,
    ::testing::Values(
        DeleteUnitCase{"prefers_unidad",
                       "INSERT INTO units (name) VALUES ('Caja'), ('Sin unidad'), ('Objetivo');", 3, 0,
                       "Unidad", false, 3},
        DeleteUnitCase{"then_sin_unidad",
                       "UPDATE units SET name = 'Unidad [eliminada #1]', active = 0 WHERE id = 1;"
                       "INSERT INTO units (name) VALUES ('Caja'), ('sin UNIDAD'), ('Objetivo');",
                       3, 0, "sin UNIDAD", false, 3},
        DeleteUnitCase{"then_the_oldest_active",
                       "UPDATE units SET name = 'Unidad [eliminada #1]', active = 0 WHERE id = 1;"
                       "INSERT INTO units (name) VALUES ('Metro'), ('Caja'), ('Objetivo');"
                       "INSERT INTO units (name, active) VALUES ('Sin unidad', 0);",
                       3, 0, "Metro", false, 4},
        DeleteUnitCase{"creates_sin_unidad_with_decimals",
                       "UPDATE units SET name = 'Unidad [eliminada #1]', active = 0 WHERE id = 1;"
                       "INSERT INTO units (name) VALUES ('Objetivo');",
                       3, 0, "Sin unidad", true, 2},
        DeleteUnitCase{"reactivates_a_hidden_namesake",
                       "UPDATE units SET name = 'Unidad [eliminada #1]', active = 0 WHERE id = 1;"
                       "INSERT INTO units (name, active) VALUES ('SIN unidad', 0), ('Objetivo', 1);",
                       3, 0, "SIN unidad", true, 2},
        DeleteUnitCase{
            "fractional_stock_skips_units_without_decimals",
            "INSERT INTO units (name) VALUES ('Sin unidad');"
            "INSERT INTO units (name, allow_decimals) VALUES ('Kilo', 1), ('Gramo', 1), ('Objetivo', 1);",
            2.5, 0, "Kilo", true, 4},
        DeleteUnitCase{"fractional_minimum_skips_units_without_decimals",
                       "INSERT INTO units (name, allow_decimals) VALUES ('Kilo', 1), ('Objetivo', 1);", 2,
                       0.5, "Kilo", true, 2},
        DeleteUnitCase{"stock_within_tolerance_is_whole",
                       "INSERT INTO units (name, allow_decimals) VALUES ('Kilo', 1), ('Objetivo', 1);",
                       2.0000000001, 0, "Unidad", false, 2},
        DeleteUnitCase{"fractional_without_decimal_unit_creates_sin_unidad",
                       "INSERT INTO units (name) VALUES ('Caja');"
                       "INSERT INTO units (name, allow_decimals) VALUES ('Objetivo', 1);",
                       1.5, 0, "Sin unidad", true, 3},
        DeleteUnitCase{"fractional_gives_decimals_to_the_existing_namesake",
                       "INSERT INTO units (name) VALUES ('Sin unidad');"
                       "INSERT INTO units (name, allow_decimals) VALUES ('Objetivo', 1);",
                       1.5, 0, "Sin unidad", true, 2}),
    [](const ::testing::TestParamInfo<DeleteUnitCase>& info) { return std::string(info.param.label); });

// The unit being deleted cannot be its own replacement, so when "Sin unidad" is the last active
// unit the fallback name changes to "Unidad".
TEST_F(CatalogStoreTest, DeletingTheSinUnidadUnitFallsBackToUnidad) {
    struct Case {
        const char* setup;
        int units_after;
    };
    // A fresh "Unidad", then a hidden "Unidad" brought back instead of a clashing insert.
    for (const Case& c :
         {Case{"UPDATE units SET name = 'Unidad [eliminada #1]', active = 0 WHERE id = 1;", 2},
          Case{"UPDATE units SET active = 0 WHERE id = 1;", 1}}) {
        // Each case needs its own database, because the first one leaves a new "Unidad" behind
        // that would change the outcome of the second.
        testing::TempDatabase fresh;
        SQLiteCatalogRepository units(fresh.shared());
        fresh.db().write([&](Connection& connection) {
            connection.execute_script(QString::fromUtf8(c.setup));
            connection.execute_script(
                QStringLiteral("INSERT INTO units (name, allow_decimals) VALUES ('SIN UNIDAD', 0);"
                               "INSERT INTO materials (sku, name, unit_id) SELECT 'A', 'a', id FROM units "
                               "WHERE name = 'SIN UNIDAD';"));
        });
        // The setup inserts the unit to delete last, so it has the highest id. The table is not
        // empty at this point, so MAX gives a value and the dereference holds.
        units.delete_unit(fresh.db().read([](Connection& connection) {
            return *connection.query_int64(QStringLiteral("SELECT MAX(id) FROM units"));
        }));
        const QString holder = fresh.db().read([](Connection& connection) {
            return *connection.query_text(QStringLiteral(
                "SELECT u.name || '|' || u.allow_decimals || '|' || u.active || '|' ||"
                " (SELECT COUNT(*) FROM units) FROM materials AS m JOIN units AS u ON u.id = m.unit_id"));
        });
        // Decimals are switched on in both cases. The count tells them apart: 2 is the renamed
        // unit plus a new one, 1 is the old row made active again.
        EXPECT_EQ(holder, QStringLiteral("Unidad|1|1|%1").arg(c.units_after)) << c.setup;
    }
}

// With no articles to move there is nothing to replace, so the article in another unit stays where
// it is.
TEST_F(CatalogStoreTest, DeletingAnUnusedUnitTouchesNothingElse) {
    const Unit box = store.create_unit({.name = "Caja"});
    exec(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES ('A', 'a', 1);"));
    store.delete_unit(box.id);
    EXPECT_EQ(text("SELECT group_concat(name) FROM units"), QStringLiteral("Unidad"));
    EXPECT_EQ(number("SELECT unit_id FROM materials"), 1);
}

// ---- missing rows and untranslated deletions ----

TEST_F(CatalogStoreTest, MissingRowsReportTheirOwnMessage) {
    const QString category = QStringLiteral("La categoría indicada no existe.");
    const QString unit = QStringLiteral("La unidad indicada no existe.");
    // Updates and deletions of an unknown id must fail like reads do, rather than change no rows
    // and report success.
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { store.get_category(99); }, category},
        {[&] { store.update_category(99, {.name = "x"}); }, category},
        {[&] { store.delete_category(99); }, category},
        {[&] { store.get_unit(99); }, unit},
        {[&] { store.update_unit(99, {.name = "x"}); }, unit},
        {[&] { store.delete_unit(99); }, unit},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(error_message<NotFoundError>(cases[i].first), cases[i].second) << "case " << i;
    }
}

// The triggers make the DELETE statements fail with a known text. Deletions let that SqliteError
// through as it is, whereas creating a category turns the same kind of failure into a
// ConflictError.
TEST_F(CatalogStoreTest, DeletionsPassFailuresThroughUntranslatedAndRollBack) {
    exec(QStringLiteral(
        "INSERT INTO categories (id, name) VALUES (1, 'A');"
        "INSERT INTO units (id, name) VALUES (2, 'Caja');"
        "INSERT INTO materials (sku, name, unit_id, category_id) VALUES ('M', 'm', 2, 1);"
        "CREATE TRIGGER test_block_categories BEFORE DELETE ON categories BEGIN SELECT RAISE(ABORT, "
        "'bloqueado'); END;"
        "CREATE TRIGGER test_block_units BEFORE DELETE ON units BEGIN SELECT RAISE(ABORT, 'bloqueado'); END;"
        "CREATE TRIGGER test_block_insert BEFORE INSERT ON categories BEGIN SELECT RAISE(ABORT, "
        "'bloqueado'); END;"));

    for (const auto& remove : std::vector<std::function<void()>>{[&] { store.delete_category(1); },
                                                                 [&] { store.delete_unit(2); }}) {
        try {
            remove();
            // Without this line a deletion that wrongly succeeds would leave the try block quietly
            // and the test would pass.
            ADD_FAILURE() << "deletion succeeded";
        } catch (const SqliteError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("bloqueado")));
        }
    }
    // Nothing of the half-done deletions stays behind.
    EXPECT_EQ(text("SELECT sku || ':' || unit_id || ':' || category_id FROM materials"),
              QStringLiteral("M:2:1"));

    // Creation translates the same kind of failure.
    EXPECT_EQ(error_message<ConflictError>([&] { store.create_category({.name = "B"}); }),
              QStringLiteral("bloqueado"));
}

}  // namespace
}  // namespace almacenario
