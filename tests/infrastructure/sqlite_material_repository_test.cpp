/*
 * Tests the SQLite article store on a temporary database: writing and reading, error messages,
 * search and filters, listing order, suggested references, dashboard counts and deletion with all
 * dependent rows. Articles come in through the repository or by raw SQL, and stock mostly through
 * a second repository on the same database. Several tests compare two routes to one answer, such
 * as a single read with a listing, the listing order with SQLite's own, or the summary with
 * statuses counted by hand. Ids in the seeds and expectations rest on a fresh database numbering
 * articles from 1, so the order of inserts matters.
 */
#include "infrastructure/sqlite/sqlite_material_repository.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/purge_guard.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <map>

namespace almacenario {

// Readable failures when two records differ.
static void PrintTo(const Material& m, std::ostream* out) {
    *out << m.sku.toStdString() << " [" << m.category_name.value_or(QStringLiteral("-")).toStdString()
         << " | " << m.location_path.value_or(QStringLiteral("-")).toStdString() << " | "
         << m.unit_name.toStdString() << " | " << m.stock << " " << stored_word(m.stock_status).toStdString() << "]";
}

namespace {

// These texts are compared word for word with what the repository raises, so new wording there has
// to be repeated here. This one serves for a taken SKU and a taken barcode alike.
const QString DUPLICATE = QStringLiteral("Ya existe un registro con uno de los valores únicos indicados.");
// Expected where an article refers to a unit, category or location that doesn't exist.
const QString CONFLICT = QStringLiteral("La operación entra en conflicto con datos relacionados.");
// Expected where a value breaks a rule on the row itself, such as a negative minimum stock.
const QString INVALID = QStringLiteral("Los datos no cumplen las reglas de integridad.");
// Used for reads and updates; deletion has its own wording, which its case spells out.
const QString MATERIAL_MISSING = QStringLiteral("El material indicado no existe.");

// "Kind: message" of the business error raised by `body`, or "none".
QString outcome(const std::function<void()>& body) {
    // Turns the kind of error and its text into one string, so a table can expect both with a
    // single comparison. Errors outside the five kinds, such as a raw SqliteError, aren't caught
    // and fail the calling test.
    try {
        body();
    } catch (const DuplicateError& e) {
        return QStringLiteral("Duplicate: ") + e.message();
    } catch (const ConflictError& e) {
        return QStringLiteral("Conflict: ") + e.message();
    } catch (const ValidationError& e) {
        return QStringLiteral("Validation: ") + e.message();
    } catch (const NotFoundError& e) {
        return QStringLiteral("NotFound: ") + e.message();
    } catch (const InsufficientStockError& e) {
        return QStringLiteral("InsufficientStock: ") + e.message();
    }
    // Reached only if the body threw nothing, so an unexpected success shows up as "none" in the
    // failure output.
    return QStringLiteral("none");
}

// Reduces articles to their SKUs in the given order, which makes it fit for checks of selection
// and of order.
QStringList skus(const std::vector<Material>& materials) {
    QStringList list;
    for (const Material& m : materials) {
        list << m.sku;
    }
    return list;
}

// Each test gets its own database with two repositories on it: one under test and one that books
// stock. The helpers use short scripts and queries so that a test can also look behind the
// repository.
class SqliteMaterialRepositoryTest : public ::testing::Test {
protected:
    void sql(const char* script) {
        temp.db().write([&](Connection& c) { c.execute_script(QString::fromUtf8(script)); });
    }
    // Falls back to -1 if the query gives no value, so a row that isn't there can't be taken for a
    // quantity of 0.
    std::int64_t count(const char* query) {
        return temp.db().read(
            [&](Connection& c) { return c.query_int64(QString::fromUtf8(query)).value_or(-1); });
    }
    // Creates the smallest valid article. Unit 1 isn't inserted by any test, so it comes with a
    // new database.
    Material create(const QString& sku, const QString& name = QStringLiteral("Artículo")) {
        MaterialFields fields;
        fields.sku = sku;
        fields.name = name;
        fields.unit_id = 1;
        return repo.create_material(fields);
    }
    // The type is given as the stored word, and the sign of the delta isn't derived from it: a
    // "salida" needs a negative delta from the caller.
    void move(Id material, const char* type, double delta, std::optional<Id> location = std::nullopt) {
        stock.add_movement({material, stored_movement_type(QString::fromLatin1(type)), delta, {}, {}, location});
    }
    QStringList list(MaterialQuery query) { return skus(repo.list_materials(query)); }

    // Declared first because both repositories below take their handle from it while the fixture
    // is being built.
    testing::TempDatabase temp;
    SQLiteMaterialRepository repo{temp.shared()};
    SQLiteStockRepository stock{temp.shared()};
};

// Catalogue shared by several tests: Herramientas(1) > Manuales(2) > Llaves(3), Pintura(4);
// Almacén(1) > Estante A(2) > Nivel 1(3), Taller(4).
void insert_trees(Connection& c) {
    // Parents stand before their children so that each parent_id already exists. Unit 2 is added
    // for decimals, next to the built-in unit 1. Taking a Connection lets the function be passed
    // straight to write() or called inside a larger write.
    c.execute_script(QStringLiteral(
        "INSERT INTO categories (id, name, parent_id) VALUES (1, 'Herramientas', NULL), (2, 'Manuales', 1),"
        " (3, 'Llaves', 2), (4, 'Pintura', NULL);"
        "INSERT INTO locations (id, name, parent_id) VALUES (1, 'Almacén', NULL), (2, 'Estante A', 1),"
        " (3, 'Nivel 1', 2), (4, 'Taller', NULL);"
        "INSERT INTO units (id, name, symbol, allow_decimals) VALUES (2, 'Metro', 'm', 1);"));
}

TEST_F(SqliteMaterialRepositoryTest, CreateReturnsTheArticleWithItsJoinedNamesAndPaths) {
    temp.db().write(insert_trees);
    // The values are positional: the run 3, 2, 3 means category 3, unit 2 and location 3, and 2.5
    // is the minimum stock. Reordering the members of MaterialFields would change their meaning
    // without an error wherever the types agree.
    MaterialFields fields{QStringLiteral("CAB-1"),
                          QStringLiteral("Cable"),
                          QStringLiteral("Cobre"),
                          3,
                          2,
                          3,
                          QStringLiteral("Marca"),
                          QStringLiteral("MR-9"),
                          QStringLiteral("8400"),
                          QStringLiteral("Nota"),
                          2.5};
    const Material created = repo.create_material(fields);

    EXPECT_EQ(created.sku, "CAB-1");
    EXPECT_EQ(created.name, "Cable");
    EXPECT_EQ(created.description, "Cobre");
    EXPECT_EQ(created.category_id, 3);
    // The category name is the whole path from the root, not just "Llaves"; the location below
    // works the same way.
    EXPECT_EQ(created.category_name, QStringLiteral("Herramientas > Manuales > Llaves"));
    EXPECT_EQ(created.unit_id, 2);
    EXPECT_EQ(created.unit_name, "Metro");
    EXPECT_EQ(created.unit_symbol, "m");
    EXPECT_TRUE(created.unit_allow_decimals);
    EXPECT_EQ(created.location_id, 3);
    EXPECT_EQ(created.location_path, QStringLiteral("Almacén > Estante A > Nivel 1"));
    EXPECT_EQ(created.brand, "Marca");
    EXPECT_EQ(created.manufacturer_reference, "MR-9");
    EXPECT_EQ(created.barcode, QStringLiteral("8400"));
    EXPECT_EQ(created.notes, "Nota");
    EXPECT_FALSE(created.has_photo);
    EXPECT_EQ(created.minimum_stock, 2.5);
    EXPECT_TRUE(created.active);
    // A new article starts at 0 and is therefore Out, whatever its minimum.
    EXPECT_EQ(created.stock, 0.0);
    EXPECT_EQ(created.stock_status, StockStatus::Out);
    EXPECT_FALSE(created.created_at.isEmpty());
    // The balance row exists from the moment of creation, holding 0, and isn't left until the
    // first movement.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_balances WHERE material_id = 1 AND quantity = 0"), 1);

    // One byte of image data is enough, since only the presence of a photo is reported. The
    // article is number 1 in the fresh database.
    sql("INSERT INTO material_photos (material_id, mime_type, image_data) VALUES (1, 'image/png', x'00');");
    move(created.id, "entrada", 4, 3);
    // The article returned earlier is a copy of an older state, so it has to be read again. Stock
    // 4 is above the minimum of 2.5, hence Ok.
    const Material read = repo.get_material(created.id);
    EXPECT_TRUE(read.has_photo);
    EXPECT_EQ(read.stock, 4.0);
    EXPECT_EQ(read.stock_status, StockStatus::Ok);

    // Without category, location or barcode the optional fields have to stay without a value, and
    // the article must still be found although there is nothing to join.
    const Material bare = create(QStringLiteral("B-1"));
    EXPECT_FALSE(bare.category_id.has_value());
    EXPECT_FALSE(bare.category_name.has_value());
    EXPECT_FALSE(bare.location_path.has_value());
    EXPECT_FALSE(bare.barcode.has_value());
}

TEST_F(SqliteMaterialRepositoryTest, UpdateWritesEveryFieldAndReadsBack) {
    temp.db().write(insert_trees);
    // Gives each field a first value, so that the update below has something to replace.
    const Material original = repo.create_material(
        {QStringLiteral("A-1"), QStringLiteral("Viejo"), QStringLiteral("d"), 1, 1, 1, QStringLiteral("b"),
         QStringLiteral("r"), QStringLiteral("111"), QStringLiteral("n"), 1, true});
    // The inner braces hold the article's fields and the last false is the active flag. Every
    // field changes, and the barcode changes from a value to none.
    MaterialUpdate update{
        {QStringLiteral("A-2"), QStringLiteral("Nuevo"), QStringLiteral("d2"), 4, 2, 4, QStringLiteral("b2"),
         QStringLiteral("r2"), std::nullopt, QStringLiteral("n2"), 7, true},
        false};
    const Material updated = repo.update_material(original.id, update);

    EXPECT_EQ(updated.sku, "A-2");
    EXPECT_EQ(updated.name, "Nuevo");
    EXPECT_EQ(updated.description, "d2");
    EXPECT_EQ(updated.category_name, QStringLiteral("Pintura"));
    EXPECT_EQ(updated.unit_name, "Metro");
    EXPECT_EQ(updated.location_path, QStringLiteral("Taller"));
    EXPECT_EQ(updated.brand, "b2");
    EXPECT_EQ(updated.manufacturer_reference, "r2");
    // An update with no barcode clears the stored "111" instead of keeping it.
    EXPECT_FALSE(updated.barcode.has_value());
    EXPECT_EQ(updated.notes, "n2");
    EXPECT_EQ(updated.minimum_stock, 7.0);
    EXPECT_FALSE(updated.active);
    // Reads again by id to show that the returned article is what was really stored.
    EXPECT_EQ(repo.get_material(original.id).sku, "A-2");
}

TEST_F(SqliteMaterialRepositoryTest, FailuresComeBackAsBusinessErrors) {
    temp.db().write(insert_trees);
    // Occupies the SKU "TAKEN" and the barcode "BAR-1" for the duplicate cases.
    repo.create_material({QStringLiteral("TAKEN"),
                          QStringLiteral("x"),
                          {},
                          {},
                          1,
                          {},
                          {},
                          {},
                          QStringLiteral("BAR-1"),
                          {},
                          0});
    // The target of the update cases; the end of the test checks that it kept its SKU.
    const Id second = create(QStringLiteral("OTHER")).id;
    // A valid request except for what a case changes, so each failure has one cause. The free SKUs
    // N-1 to N-5 keep a duplicate error from hiding the one that is meant.
    auto fields = [](QString sku) {
        MaterialFields f;
        f.sku = std::move(sku);
        f.name = QStringLiteral("n");
        f.unit_id = 1;
        return f;
    };
    struct Case {
        const char* name;
        // Runs later, inside outcome(), so building the table doesn't yet touch the database.
        std::function<void()> body;
        QString expected;
    };
    // Duplicates are tried in another letter case, because SKU and barcode count as taken
    // regardless of ASCII case. The update cases repeat the duplicate and the reference error,
    // since updating is a separate path to the same translation.
    const std::vector<Case> cases = {
        {"sku taken, other letter case", [&] { repo.create_material(fields(QStringLiteral("taken"))); },
         QStringLiteral("Duplicate: ") + DUPLICATE},
        {"barcode taken, other letter case",
         [&] {
             auto f = fields(QStringLiteral("N-1"));
             f.barcode = QStringLiteral("bar-1");
             repo.create_material(f);
         },
         QStringLiteral("Duplicate: ") + DUPLICATE},
        {"unknown unit",
         [&] {
             auto f = fields(QStringLiteral("N-2"));
             f.unit_id = 99;
             repo.create_material(f);
         },
         QStringLiteral("Conflict: ") + CONFLICT},
        {"unknown category",
         [&] {
             auto f = fields(QStringLiteral("N-3"));
             f.category_id = 99;
             repo.create_material(f);
         },
         QStringLiteral("Conflict: ") + CONFLICT},
        {"unknown location",
         [&] {
             auto f = fields(QStringLiteral("N-4"));
             f.location_id = 99;
             repo.create_material(f);
         },
         QStringLiteral("Conflict: ") + CONFLICT},
        {"negative minimum",
         [&] {
             auto f = fields(QStringLiteral("N-5"));
             f.minimum_stock = -1;
             repo.create_material(f);
         },
         QStringLiteral("Validation: ") + INVALID},
        {"update onto a taken sku",
         [&] {
             repo.update_material(second, {fields(QStringLiteral("TAKEN")), true});
         },
         QStringLiteral("Duplicate: ") + DUPLICATE},
        {"update with unknown unit",
         [&] {
             auto f = fields(QStringLiteral("OTHER"));
             f.unit_id = 99;
             repo.update_material(second, {f, true});
         },
         QStringLiteral("Conflict: ") + CONFLICT},
        {"update of a missing article",
         [&] {
             repo.update_material(404, {fields(QStringLiteral("Z")), true});
         },
         QStringLiteral("NotFound: ") + MATERIAL_MISSING},
        {"get of a missing article", [&] { repo.get_material(404); },
         QStringLiteral("NotFound: ") + MATERIAL_MISSING},
        {"delete of a missing article", [&] { repo.delete_material(404); },
         QStringLiteral("NotFound: El artículo indicado no existe.")},
    };
    for (const Case& c : cases) {
        // The case name is printed with a mismatch, as the loop itself gives no hint which row
        // failed.
        EXPECT_EQ(outcome(c.body), c.expected) << c.name;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM materials"), 2) << "no failed write left a row behind";
    EXPECT_EQ(repo.get_material(second).sku, "OTHER");
}

TEST_F(SqliteMaterialRepositoryTest, SearchLooksAtEverySource) {
    temp.db().write(insert_trees);
    // The made-up "zq" words each occur in one column, so a hit proves that this column is
    // searched. Category 11 and location 11 have named parents, so that a match on the path can be
    // told from one on the own name. S-OFF shares its word with S-NAME but is inactive.
    sql("INSERT INTO categories (id, name, parent_id) VALUES (10, 'Quimicos', NULL), (11, 'Disolventes', 10);"
        "INSERT INTO locations (id, name, parent_id) VALUES (10, 'Nave Norte', NULL), (11, 'Hueco', 10);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('ZQSKU-1', 'a', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('S-NAME', 'Martillo zqname', 1);"
        "INSERT INTO materials (sku, name, description, unit_id) VALUES ('S-DESC', 'a', 'con zqdesc', 1);"
        "INSERT INTO materials (sku, name, brand, unit_id) VALUES ('S-BRAND', 'a', 'ZqBrand', 1);"
        "INSERT INTO materials (sku, name, manufacturer_reference, unit_id) VALUES ('S-MREF', 'a', "
        "'x-zqmref', 1);"
        "INSERT INTO materials (sku, name, barcode, unit_id) VALUES ('S-BAR', 'a', '99zqbar', 1);"
        "INSERT INTO materials (sku, name, notes, unit_id) VALUES ('S-NOTES', 'a', 'ver zqnotes', 1);"
        "INSERT INTO materials (sku, name, category_id, unit_id) VALUES ('S-CAT', 'a', 11, 1);"
        "INSERT INTO materials (sku, name, location_id, unit_id) VALUES ('S-LOC', 'a', 11, 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('S-TAG', 'a', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('S-SUP', 'a', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('S-SREF', 'a', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('S-SUP2', 'b', 1);"
        "INSERT INTO materials (sku, name, unit_id, active) VALUES ('S-OFF', 'Martillo zqname viejo', 1, 0);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('P-PCT', '50% algodón', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('P-NOPCT', '50 algodón', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('P_UND', 'a', 1);"
        "INSERT INTO materials (sku, name, unit_id) VALUES ('PXUND', 'a', 1);"
        "INSERT INTO materials (sku, name, notes, unit_id) VALUES ('P-BSL', 'a', 'C:\\tmp', 1);"
        "INSERT INTO tags (id, name) VALUES (1, 'zqtag');"
        "INSERT INTO material_tags (material_id, tag_id) SELECT id, 1 FROM materials WHERE sku = 'S-TAG';"
        "INSERT INTO suppliers (id, name) VALUES (1, 'Ferreteria Zqsup'), (2, 'Otro');"
        "INSERT INTO material_suppliers (material_id, supplier_id) SELECT id, 1 FROM materials"
        " WHERE sku IN ('S-SUP', 'S-SUP2');"
        "INSERT INTO material_suppliers (material_id, supplier_id, supplier_reference)"
        " SELECT id, 2, 'REF-zqsref' FROM materials WHERE sku = 'S-SREF';");
    // One search text with the SKUs it must find, already in sorted order.
    struct Case {
        const char* source;
        QString search;
        QStringList expected;
        // Off unless a row sets it, so the inactive S-OFF is expected only in the one case that
        // asks for it.
        bool include_inactive = false;
    };
    // "quimicos > dis" spans a parent and its child, so it can only match the joined path. "P_U"
    // finds "PXUND" as well, because the underscore stands for any one character. The expected
    // order follows character codes, where "X" comes before "_".
    const std::vector<Case> cases = {
        {"sku", QStringLiteral("zqsku"), {QStringLiteral("ZQSKU-1")}},
        {"name, ASCII case ignored", QStringLiteral("ZQNAME"), {QStringLiteral("S-NAME")}},
        {"inactive articles only when asked",
         QStringLiteral("zqname"),
         {QStringLiteral("S-NAME"), QStringLiteral("S-OFF")},
         true},
        {"description", QStringLiteral("zqdesc"), {QStringLiteral("S-DESC")}},
        {"brand", QStringLiteral("zqbrand"), {QStringLiteral("S-BRAND")}},
        {"manufacturer reference", QStringLiteral("zqmref"), {QStringLiteral("S-MREF")}},
        {"barcode", QStringLiteral("zqbar"), {QStringLiteral("S-BAR")}},
        {"notes", QStringLiteral("zqnotes"), {QStringLiteral("S-NOTES")}},
        {"category path (ancestor name)", QStringLiteral("quimicos > dis"), {QStringLiteral("S-CAT")}},
        {"location path (ancestor name)", QStringLiteral("nave norte"), {QStringLiteral("S-LOC")}},
        {"tag name", QStringLiteral("zqtag"), {QStringLiteral("S-TAG")}},
        {"supplier name, every linked article",
         QStringLiteral("zqsup"),
         {QStringLiteral("S-SUP"), QStringLiteral("S-SUP2")}},
        {"supplier reference of the link", QStringLiteral("zqsref"), {QStringLiteral("S-SREF")}},
        // The text is used as typed: "%" and "_" inside it are wildcards, a backslash is plain text.
        {"percent sign is a wildcard",
         QStringLiteral("50%"),
         {QStringLiteral("P-NOPCT"), QStringLiteral("P-PCT")}},
        {"underscore matches any one character",
         QStringLiteral("P_U"),
         {QStringLiteral("PXUND"), QStringLiteral("P_UND")}},
        {"backslash is plain text", QStringLiteral("C:\\t"), {QStringLiteral("P-BSL")}},
        {"quote in the text is just text", QStringLiteral("' OR 1=1 --"), {}},
    };
    for (const Case& c : cases) {
        // The case is passed on as two named query fields; the filters and the alert switch keep
        // their defaults.
        QStringList found = list({.search = c.search, .include_inactive = c.include_inactive});
        // Sorted because this test is about which articles are found; their order has tests of its
        // own.
        found.sort();
        EXPECT_EQ(found, c.expected) << c.source;
    }
    // The seed holds 19 articles, and S-OFF is the only inactive one, which leaves 18.
    EXPECT_EQ(list({}).size(), 18) << "no search lists every active article";
}

TEST_F(SqliteMaterialRepositoryTest, FiltersByCategorySubtreeAndLocationSubtree) {
    temp.db().write(insert_trees);
    // The ids follow the insert order: TOP is 1, MID 2, LEAF 3, PAINT 4, SHELF 5, EMPTIED 6, NONE
    // 7 and OFF 8. The movements below use these numbers. Names a to h make the listing order
    // equal to the insert order.
    sql("INSERT INTO materials (sku, name, unit_id, category_id, location_id) VALUES"
        " ('TOP', 'a', 1, 1, NULL), ('MID', 'b', 1, 2, NULL), ('LEAF', 'c', 1, 3, 2), ('PAINT', 'd', 1, 4, "
        "4),"
        " ('SHELF', 'e', 1, NULL, NULL), ('EMPTIED', 'f', 1, NULL, NULL), ('NONE', 'g', 1, NULL, NULL);"
        "INSERT INTO materials (sku, name, unit_id, category_id, location_id, active) VALUES"
        " ('OFF', 'h', 1, 3, 3, 0);");
    move(5, "entrada", 3, 3);  // SHELF holds stock on Nivel 1 without a usual location
    move(6, "entrada", 2, 3);  // EMPTIED had stock there ...
    move(6, "salida", -2, 3);  // ... and its balance there is now 0
    move(7, "entrada", 1, 4);  // NONE holds stock elsewhere only

    struct Case {
        const char* name;
        MaterialQuery query;
        QStringList expected;
    };
    // Location 1 covers 2 and 3 as well. LEAF has its usual place at 2, and SHELF has 3 pieces at
    // 3, so both match. EMPTIED doesn't, as its balance there is 0. Asked for level 3 alone, LEAF
    // drops out because 2 lies above it. Two filters together must both hold.
    const std::vector<Case> cases = {
        {"top category takes the whole subtree",
         {.category_id = 1},
         {QStringLiteral("TOP"), QStringLiteral("MID"), QStringLiteral("LEAF")}},
        {"middle category", {.category_id = 2}, {QStringLiteral("MID"), QStringLiteral("LEAF")}},
        {"leaf category", {.category_id = 3}, {QStringLiteral("LEAF")}},
        {"leaf category with inactive",
         {.category_id = 3, .include_inactive = true},
         {QStringLiteral("LEAF"), QStringLiteral("OFF")}},
        {"unknown category", {.category_id = 99}, {}},
        {"warehouse: usual location below it or positive stock below it",
         {.location_id = 1},
         {QStringLiteral("LEAF"), QStringLiteral("SHELF")}},
        {"level only", {.location_id = 3}, {QStringLiteral("SHELF")}},
        {"other root", {.location_id = 4}, {QStringLiteral("PAINT"), QStringLiteral("NONE")}},
        {"both filters", {.category_id = 1, .location_id = 1}, {QStringLiteral("LEAF")}},
        {"search and filter",
         {.search = QStringLiteral("shelf"), .location_id = 1},
         {QStringLiteral("SHELF")}},
    };
    for (const Case& c : cases) {
        // Compared without sorting, so the order of the filtered listing is checked too.
        EXPECT_EQ(list(c.query), c.expected) << c.name;
    }
}

TEST_F(SqliteMaterialRepositoryTest, ListsByNameThenSkuIgnoringAsciiCaseOnly) {
    // Only ASCII letters fold (to lower case, so "_" sorts before every letter); other characters
    // keep their code point order, also beyond U+FFFF; names longer than any prefix still compare whole.
    sql("INSERT INTO materials (sku, name, unit_id) VALUES ('B', 'beta', 1), ('a2', 'Alfa', 1),"
        " ('A1', 'alfa', 1), ('c', 'Beta', 1), ('Z', 'alfa', 1), ('ACC', 'Álamo', 1), ('ZZ', 'Zeta', 1),"
        " ('US', '_nota', 1), ('FW', 'Ａ', 1), ('EM', '😀', 1),"
        " ('L2', 'Tornillo hexagonal cincado DIN 933 M6x20', 1),"
        " ('L1', 'tornillo hexagonal cincado DIN 933 M6x10', 1), ('AL', 'alfa largo', 1);");
    // "_" comes before "a", so US is first. The three "alfa" articles go by SKU (A1, a2, Z), and
    // "alfa largo" follows the shorter name. "Á" isn't folded and comes after all ASCII names. The
    // emoji is last because its code point lies beyond U+FFFF; compared by UTF-16 units, its first
    // half would put it before the full-width letter.
    const QStringList expected = {"US", "A1", "a2", "Z", "AL", "B", "c", "L1", "L2", "ZZ", "ACC", "FW", "EM"};
    EXPECT_EQ(list({}), expected);

    // Asks SQLite for the order directly, so the expected list isn't only an assumption of this
    // test.
    const QStringList by_sqlite = temp.db().read([](Connection& c) {
        QStringList skus;
        Statement rows = c.prepare(
            QStringLiteral("SELECT sku FROM materials ORDER BY name COLLATE NOCASE, sku COLLATE NOCASE"));
        while (rows.step()) {
            skus << rows.text(0);
        }
        return skus;
    });
    EXPECT_EQ(by_sqlite, expected) << "the same order as SQLite's own NOCASE collation";
}

// The SKU number (i * 7) % 300 runs through each value from 0 to 299 once, because 7 and 300 share
// no factor: i = 1 gives S-007 and i = 43 gives S-001. So SKUs are unique and don't follow the
// storage order. Creation times change every 40 rows, and each fourth row gets a later edit time.
TEST_F(SqliteMaterialRepositoryTest, LongListingMatchesSqliteOrderAndTimeStamps) {
    // Many equal names and names alike beyond the first 24 characters, rows stored out of order, time
    // stamps repeated in runs and some articles edited later.
    sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 299)"
        " INSERT INTO materials (sku, name, unit_id, created_at, updated_at)"
        " SELECT printf('S-%03d', (i * 7) % 300),"
        " CASE i % 5 WHEN 0 THEN 'Tornillo hexagonal cincado DIN 933 M6x' || (i % 7)"
        "            WHEN 1 THEN 'TORNILLO hexagonal cincado DIN 933 M6x' || (i % 3)"
        "            WHEN 2 THEN 'Tuerca' WHEN 3 THEN printf('Arandela %d', i % 11) ELSE 'b' END, 1,"
        " printf('2024-01-01 10:00:%02d', i / 40),"
        " CASE WHEN i % 4 = 0 THEN printf('2024-02-01 09:%02d:00', i % 60)"
        "      ELSE printf('2024-01-01 10:00:%02d', i / 40) END"
        " FROM n;");
    // Puts both time stamps next to the SKU, so a stamp attached to the wrong row shows up even if
    // the order is right.
    const auto rows = [](const std::vector<Material>& materials) {
        QStringList list;
        for (const Material& m : materials) {
            list << m.sku + QLatin1Char('|') + m.created_at + QLatin1Char('|') + m.updated_at;
        }
        return list;
    };
    // Builds the reference list in the same text format from plain SQL. The condition is pasted
    // into the statement; "1" is true for each row and selects them all.
    const auto by_sqlite = [&](const char* where) {
        return temp.db().read([&](Connection& c) {
            QStringList list;
            Statement r = c.prepare(QStringLiteral("SELECT sku || '|' || created_at || '|' || updated_at"
                                                   " FROM materials WHERE %1"
                                                   " ORDER BY name COLLATE NOCASE, sku COLLATE NOCASE")
                                        .arg(QLatin1String(where)));
            while (r.step()) {
                list << r.text(0);
            }
            return list;
        });
    };
    // Stops the test if the seed didn't arrive in full, since two empty lists would otherwise
    // compare as equal.
    ASSERT_EQ(by_sqlite("1").size(), 300);
    EXPECT_EQ(rows(repo.list_materials({})), by_sqlite("1"));
    // A filtered listing has to keep the order as well. Among these names only 'Tuerca' contains
    // the word, so searching and comparing the name select the same 60 rows.
    EXPECT_EQ(rows(repo.list_materials({.search = QStringLiteral("tuerca")})), by_sqlite("name = 'Tuerca'"));

    // The compact listings keep that order.
    QStringList row_skus;
    // Rows and choices are separate queries that return fewer fields, so each has to be held to
    // the order of the full listing on its own.
    for (const MaterialRow& row : repo.list_material_rows({})) {
        row_skus << row.sku;
    }
    QStringList choice_skus;
    for (const MaterialChoice& choice : repo.list_material_choices()) {
        choice_skus << choice.sku;
    }
    EXPECT_EQ(row_skus, skus(repo.list_materials({})));
    EXPECT_EQ(choice_skus, row_skus);
}

// Single-row reads walk up from their own row while listings compute every path from the roots:
// both must describe the same article, movement, category and location identically.
TEST_F(SqliteMaterialRepositoryTest, SingleRowReadsAgreeWithTheListings) {
    temp.db().write([](Connection& c) {
        // Comes first inside the same write, because the rows added next refer to category 3 and
        // to locations 3 and 4.
        insert_trees(c);
        // Adds a fourth level to both trees for article A, an inactive location for B, and an
        // inactive article C without category or location. These are the shapes in which the two
        // ways of reading could differ.
        c.execute_script(QStringLiteral(
            "INSERT INTO categories (id, name, parent_id) VALUES (5, 'Fijas', 3);"
            "INSERT INTO locations (id, name, parent_id, active) VALUES (5, 'Caja 7', 3, 1), (6, 'Cerrado', "
            "4, 0);"
            "INSERT INTO materials (id, sku, name, category_id, unit_id, location_id, minimum_stock, active)"
            " VALUES (1, 'A', 'Llave fija', 5, 2, 5, 4, 1), (2, 'B', 'Brocha', 4, 1, 6, 0, 1),"
            " (3, 'C', 'Suelto', NULL, 1, NULL, 2, 0), (4, 'D', 'Nivel', 2, 2, 3, 0, 1);"
            "INSERT INTO material_photos (material_id, mime_type, image_data) VALUES (4, 'image/png', "
            "x'00');"));
    });
    // Stock makes each status appear: A has 3 against a minimum of 4 and is low, C has 5 against
    // 2, D has 2.5 against 0, and B gets nothing and is out.
    move(1, "entrada", 3.0, 5);
    move(3, "entrada", 5.0);
    move(4, "entrada", 2.5, 3);

    const std::vector<Material> listed = repo.list_materials({.include_inactive = true});
    // Has to stop the test on a mismatch, since the listing is later indexed by the size of
    // another one.
    ASSERT_EQ(listed.size(), 4u);
    QStringList statuses;
    for (const Material& material : listed) {
        // Compares whole records, so a field added to Material is covered as soon as its equality
        // operator includes it.
        EXPECT_EQ(repo.get_material(material.id), material) << material.sku.toStdString();
        statuses << material.sku + QLatin1Char('=') + stored_word(material.stock_status);
    }
    // The order comes from the names: Brocha, Llave fija, Nivel, Suelto.
    EXPECT_EQ(statuses, (QStringList{"B=agotado", "A=bajo", "D=correcto", "C=correcto"}));
    // Agreement alone could mean that both ways of reading cut the path short, so the full four
    // levels are also checked against fixed text.
    const Material deepest = repo.get_material(1);
    EXPECT_EQ(deepest.category_name, QStringLiteral("Herramientas > Manuales > Llaves > Fijas"));
    EXPECT_EQ(deepest.location_path, QStringLiteral("Almacén > Estante A > Nivel 1 > Caja 7"));
    EXPECT_EQ(deepest.unit_symbol, QStringLiteral("m"));
    EXPECT_TRUE(deepest.location_active);
    // Article B's usual location 6 is inactive. The article still reports it, and the flag says
    // so.
    EXPECT_FALSE(repo.get_material(2).location_active);

    const std::vector<MaterialRow> rows = repo.list_material_rows({.include_inactive = true});
    ASSERT_EQ(rows.size(), listed.size());
    // Both listings are walked in step, which relies on the equal sizes checked above and on the
    // same order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Material& m = listed[i];
        // Builds the expected compact row from the full article, so the short listing may leave
        // fields out but can't show different values.
        EXPECT_EQ(rows[i], (MaterialRow{m.id, m.sku, m.name, m.category_name, m.unit_name, m.unit_symbol,
                                        m.location_path, m.minimum_stock, m.stock, m.stock_status}))
            << m.sku.toStdString();
    }

    // Adds 1.5 to the 3 already at hand, which gives the resulting stock of 4.5 checked below.
    const Movement recorded =
        stock.add_movement({1, MovementType::Entry, 1.5, QStringLiteral("albarán 3"), QStringLiteral("nota"), 5});
    // Article 1 has two movements by now, so finding this one in first place also shows that the
    // newest comes first.
    EXPECT_EQ(recorded, stock.list_movements(1, 1).at(0));
    EXPECT_EQ(recorded.location_path, deepest.location_path);
    EXPECT_EQ(recorded.resulting_stock, 4.5);

    // Works on the same database as the other repositories, so it sees the trees inserted above.
    SQLiteCatalogRepository catalog(temp.shared());
    for (const Category& category : catalog.list_categories(true)) {
        // Same comparison for categories: each one read by id has to equal its entry in the
        // listing, path included.
        EXPECT_EQ(catalog.get_category(category.id), category) << category.path.toStdString();
    }
    SQLiteLocationRepository locations(temp.shared());
    // Passing true includes the inactive location 6, so a hidden one is compared too.
    for (const Location& location : locations.list_locations(true)) {
        EXPECT_EQ(locations.get_location(location.id), location) << location.path.toStdString();
    }
}

TEST_F(SqliteMaterialRepositoryTest, SuggestsTheNextSixDigitReference) {
    struct Case {
        const char* name;
        QStringList stored;
        QString expected;
    };
    // Only references of the form MAT- plus six ASCII digits count towards the highest: 42 and 7
    // give 43. Arabic-Indic digits are ignored like the other forms. After 999999 the number grows
    // to seven digits. With "mat-1000000" also stored, the highest counted one is still 999999,
    // but its successor is taken, so 1000001 is suggested.
    const std::vector<Case> cases = {
        {"empty catalogue", {}, QStringLiteral("MAT-000001")},
        {"after the highest", {"MAT-000042", "MAT-000007"}, QStringLiteral("MAT-000043")},
        {"letter case ignored", {"MAT-000009", "mat-000010"}, QStringLiteral("MAT-000011")},
        {"other forms ignored",
         {"MAT-42", "MAT-0000042", "XMAT-000050", "MAT-00005a", "MAT_000060",
          "MAT-\u0660\u0660\u0660\u0660\u0660\u0669"},
         QStringLiteral("MAT-000001")},
        {"past six digits", {"MAT-999999"}, QStringLiteral("MAT-1000000")},
        {"never a taken reference", {"MAT-999999", "mat-1000000"}, QStringLiteral("MAT-1000001")},
    };
    for (const Case& c : cases) {
        // A new database for each case, because references stored by one would raise the number
        // expected in the next.
        testing::TempDatabase fresh;
        fresh.db().write([&](Connection& conn) {
            for (const QString& sku : c.stored) {
                conn.execute(QStringLiteral("INSERT INTO materials (sku, name, unit_id) VALUES (?, 'x', 1)"),
                             sku);
            }
        });
        // The temporary repository is enough for one call, as the references live in the database.
        EXPECT_EQ(SQLiteMaterialRepository(fresh.shared()).suggest_next_sku(), c.expected) << c.name;
    }
}

TEST_F(SqliteMaterialRepositoryTest, DashboardCountsAgreeWithTheStockStatus) {
    struct Row {
        const char* sku;
        double stock;
        double minimum;
        bool active;
    };
    // Covers both sides of each limit: stock equal to the minimum is low, a minimum of 0 never
    // makes an article low, and no stock is out with or without a minimum. The two OFF rows would
    // count as out and low if inactive articles weren't left out.
    const std::vector<Row> rows = {
        {"OUT-MIN", 0, 5, true},  {"LOW-EQ", 5, 5, true},   {"OK-NOMIN", 5, 0, true},
        {"OK", 10, 5, true},      {"LOW", 0.5, 5, true},    {"OUT-NOMIN", 0, 0, true},
        {"OFF-OUT", 0, 5, false}, {"OFF-LOW", 1, 5, false},
    };
    for (const Row& r : rows) {
        MaterialFields f;
        f.sku = QString::fromLatin1(r.sku);
        f.name = f.sku;
        f.unit_id = 1;
        f.minimum_stock = r.minimum;
        const Id id = repo.create_material(f).id;
        // Articles without stock get no movement at all and keep the balance of 0 from their
        // creation.
        if (r.stock > 0) {
            move(id, "entrada", r.stock);
        }
        if (!r.active) {
            // Deactivated only after the stock has been booked, by writing the same fields again
            // with the active flag off.
            repo.update_material(id, {f, false});
        }
    }
    // An entry of 0.3 taken out as 0.1 and 0.2 leaves nothing.
    MaterialFields f;
    f.sku = QStringLiteral("TOL");
    f.name = f.sku;
    f.unit_id = 1;
    f.minimum_stock = 1;
    const Id tolerance = repo.create_material(f).id;
    // In binary floating point 0.3 - 0.1 - 0.2 gives about -2.8e-17 instead of 0. The last
    // movement must therefore be neither refused as insufficient stock nor leave a remainder that
    // counts as stock.
    move(tolerance, "entrada", 0.3);
    move(tolerance, "salida", -0.1);
    move(tolerance, "salida", -0.2);

    // A balance written by an older version as a tiny float remainder counts as nothing.
    f.sku = QStringLiteral("DUST");
    // The other fields of f carry over, so this article also has a minimum of 1 and would count as
    // low if the remainder were taken for stock.
    f.name = f.sku;
    const Id dust = repo.create_material(f).id;
    // Written straight into the balance table, because a movement can't be relied on to leave such
    // a remainder.
    temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("UPDATE stock_balances SET quantity = 1e-12 WHERE material_id = ?"), dust);
    });
    EXPECT_EQ(repo.get_material(dust).stock, 0.0);

    const DashboardSummary summary = repo.get_dashboard_summary();
    // Six active rows of the table plus TOL and DUST make 8. Out are OUT-MIN, OUT-NOMIN, TOL and
    // DUST; low are LOW-EQ and LOW.
    EXPECT_EQ(summary.active_materials, 8);
    EXPECT_EQ(summary.out_of_stock_materials, 4);
    EXPECT_EQ(summary.low_stock_materials, 2);

    // Counts the statuses of the listed articles independently, so the summary and the listing
    // can't apply different limits without failing here.
    std::map<QString, int> statuses;
    for (const Material& m : repo.list_materials({})) {
        ++statuses[stored_word(m.stock_status)];
    }
    EXPECT_EQ(statuses["agotado"], summary.out_of_stock_materials);
    EXPECT_EQ(statuses["bajo"], summary.low_stock_materials);
    // OK and OK-NOMIN remain, so 4 + 2 + 2 adds up to the 8 active articles.
    EXPECT_EQ(statuses["correcto"], 2);

    // The summary's alerts: exactly the active articles that are not "correcto", in listing order.
    std::vector<QString> expected_alerts;
    // Derives the alerts from the plain listing, keeping its order. Comparing the lists as they
    // are then checks the selection and the sequence of the filtered query.
    for (const Material& m : repo.list_materials({})) {
        if (m.stock_status != StockStatus::Ok) {
            expected_alerts.push_back(m.sku);
        }
    }
    std::vector<QString> alerts;
    for (const Material& m : repo.list_materials({.stock_alerts_only = true})) {
        alerts.push_back(m.sku);
    }
    EXPECT_EQ(alerts, expected_alerts);
}

// Rows that hang on article 1 ("X") or on article 2 ("Y"), which shares documents and sessions with it.
class SqliteMaterialDeleteTest : public SqliteMaterialRepositoryTest {
protected:
    // Runs before each test of this class. The ids are fixed because the checks name them: for
    // suppliers, the link ids equal the article ids. Y has 4 pieces at location 2 and sends 1 to
    // location 3, which is where the expected balance of 3 comes from.
    void SetUp() override {
        temp.db().write(insert_trees);
        sql("INSERT INTO materials (id, sku, name, unit_id, location_id) VALUES (1, 'X', 'x', 1, 2), (2, "
            "'Y', 'y', 1, 2);"
            "INSERT INTO suppliers (id, name) VALUES (1, 'Proveedor');"
            "INSERT INTO material_suppliers (id, material_id, supplier_id) VALUES (1, 1, 1), (2, 2, 1);"
            "INSERT INTO supplier_price_history (material_supplier_id, net_cents, gross_cents)"
            " VALUES (1, 100, 121), (1, 110, 133), (2, 50, 60);"
            "INSERT INTO tags (id, name) VALUES (1, 'rojo');"
            "INSERT INTO material_tags (material_id, tag_id) VALUES (1, 1), (2, 1);"
            "INSERT INTO material_photos (material_id, mime_type, image_data) VALUES (1, 'image/png', x'01'),"
            " (2, 'image/png', x'02');"
            "INSERT INTO material_sales_prices (material_id, tariff_code, net_cents, gross_cents)"
            " VALUES (1, 'minorista', 200, 242), (2, 'minorista', 300, 363);"
            "INSERT INTO material_cost_state (material_id, quantity, total_cost_net_cents) VALUES (1, 5, "
            "500), (2, 1, 50);"
            "INSERT INTO movements (id, material_id, movement_type, delta, location_id) VALUES"
            " (1, 1, 'entrada', 10, 2), (2, 2, 'entrada', 4, 2), (3, 1, 'salida', -1, 2), (4, 1, 'ajuste', "
            "-1, NULL);"
            "INSERT INTO stock_transfers (material_id, source_location_id, target_location_id, quantity)"
            " VALUES (1, 2, 3, 2), (2, 2, 3, 1);"
            // Document 1 holds only X, document 2 holds X and Y, document 3 (only Y) reverses document 1.
            "INSERT INTO trade_documents (id, document_type) VALUES (1, 'compra'), (2, 'compra');"
            "INSERT INTO trade_documents (id, document_type, reversal_of_id) VALUES (3, 'devolucion_compra', "
            "1);"
            "INSERT INTO trade_lines (document_id, material_id, quantity, movement_id) VALUES"
            " (1, 1, 10, 1), (2, 1, 1, 3), (2, 2, 4, 2), (3, 2, 1, NULL);"
            // Session 1 counts only X (closed, with X's adjustment), session 2 counts X and Y, session 3
            // is an open count that has no lines yet.
            "INSERT INTO stock_count_sessions (id, status) VALUES (1, 'abierto'), (2, 'abierto'), (3, "
            "'abierto');"
            "INSERT INTO stock_count_lines (session_id, material_id, location_id, adjustment_movement_id)"
            " VALUES (1, 1, 2, 4), (2, 1, NULL, NULL), (2, 2, NULL, NULL);"
            "UPDATE stock_count_sessions SET status = 'cerrado' WHERE id = 1;");
    }

    std::map<QString, QString> triggers() {
        // Maps trigger names to their SQL text, so that comparing two snapshots finds a trigger
        // that was lost as well as one that came back changed.
        return temp.db().read([](Connection& c) {
            std::map<QString, QString> found;
            Statement rows =
                c.prepare(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'"));
            while (rows.step()) {
                found[rows.text(0)] = rows.text(1);
            }
            return found;
        });
    }
};

TEST_F(SqliteMaterialDeleteTest, PurgesTheArticleWithEverythingThatHangsOnItAndNothingElse) {
    // The deletion has to get past triggers that protect movements and documents, so their state
    // is recorded first.
    const auto triggers_before = triggers();
    // Article 1 is the one with history in each of the dependent tables; the single call has to
    // deal with all of them.
    repo.delete_material(1);

    struct Check {
        const char* query;
        std::int64_t expected;
    };
    // Document 1 and session 1 held only X and go entirely. Document 2 and session 2 stay with Y's
    // lines. Document 3 stays too, but its reference to the deleted document 1 is cleared. Session
    // 3 had no lines before and must not be mistaken for one emptied by this deletion.
    const std::vector<Check> checks = {
        {"SELECT COUNT(*) FROM materials WHERE id = 1", 0},
        {"SELECT COUNT(*) FROM stock_balances WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM movements WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_location_balances WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_cost_state WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_sales_prices WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_tags WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_photos WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM material_suppliers WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM supplier_price_history WHERE material_supplier_id = 1", 0},
        {"SELECT COUNT(*) FROM stock_transfers WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM trade_lines WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM stock_count_lines WHERE material_id = 1", 0},
        {"SELECT COUNT(*) FROM trade_documents WHERE id = 1", 0},
        {"SELECT COUNT(*) FROM stock_count_sessions WHERE id = 1", 0},
        // What belongs to Y, or is shared with it, stays.
        {"SELECT COUNT(*) FROM materials WHERE id = 2", 1},
        {"SELECT quantity FROM stock_balances WHERE material_id = 2", 4},
        {"SELECT COUNT(*) FROM movements WHERE material_id = 2", 1},
        {"SELECT quantity FROM material_location_balances WHERE material_id = 2 AND location_id = 2", 3},
        {"SELECT COUNT(*) FROM material_cost_state WHERE material_id = 2", 1},
        {"SELECT COUNT(*) FROM material_sales_prices WHERE material_id = 2", 1},
        {"SELECT COUNT(*) FROM material_tags WHERE material_id = 2", 1},
        {"SELECT COUNT(*) FROM material_photos WHERE material_id = 2", 1},
        {"SELECT COUNT(*) FROM supplier_price_history WHERE material_supplier_id = 2", 1},
        {"SELECT COUNT(*) FROM stock_transfers WHERE material_id = 2", 1},
        {"SELECT COUNT(*) FROM trade_lines WHERE document_id = 2 AND material_id = 2 AND movement_id = 2", 1},
        {"SELECT COUNT(*) FROM trade_documents WHERE id = 2", 1},
        {"SELECT COUNT(*) FROM trade_documents WHERE id = 3 AND reversal_of_id IS NULL", 1},
        {"SELECT COUNT(*) FROM stock_count_lines WHERE session_id = 2 AND material_id = 2", 1},
        {"SELECT COUNT(*) FROM stock_count_sessions WHERE id = 2", 1},
        {"SELECT COUNT(*) FROM stock_count_sessions WHERE id = 3", 1},  // unrelated open count survives
        {"SELECT COUNT(*) FROM suppliers", 1},
        {"SELECT COUNT(*) FROM tags", 1},
        {"SELECT COUNT(*) FROM locations", 4},
    };
    for (const Check& check : checks) {
        EXPECT_EQ(count(check.query), check.expected) << check.query;
    }

    // After the purge the protection has to be exactly what it was before, down to the text of
    // each trigger.
    EXPECT_EQ(triggers(), triggers_before);
    // Y's movement 2 still exists, so the statement reaches a row. A trigger that is listed but
    // doesn't act would be noticed here.
    const QString refused = testing::error_message<SqliteError>(
        [&] { sql("UPDATE movements SET notes = 'x' WHERE material_id = 2;"); });
    EXPECT_TRUE(refused.contains(QStringLiteral("movimientos_inmutables"))) << refused.toStdString();
    // Documents are guarded by another trigger than movements, so document 2, which survived, is
    // tried separately.
    const QString refused_document =
        testing::error_message<SqliteError>([&] { sql("DELETE FROM trade_documents WHERE id = 2;"); });
    EXPECT_TRUE(refused_document.contains(QStringLiteral("documentos_economicos_inmutables")));
}

TEST_F(SqliteMaterialDeleteTest, ArticleWithoutHistoryLeavesEmptySessionsAlone) {
    // An article with no movements, count lines or documents, so the purge finds nothing to remove
    // in those tables.
    sql("INSERT INTO materials (id, sku, name, unit_id) VALUES (3, 'NEW', 'n', 1);");
    repo.delete_material(3);
    EXPECT_EQ(count("SELECT COUNT(*) FROM materials WHERE id = 3"), 0);
    // Session 3 has no lines at this point. It would be lost if the purge removed every empty
    // session instead of only those that this article's lines leave empty.
    EXPECT_EQ(count("SELECT COUNT(*) FROM stock_count_sessions"), 3);
    // Likewise no document may go, as none of the three has a line for this article.
    EXPECT_EQ(count("SELECT COUNT(*) FROM trade_documents"), 3);
}

}  // namespace
}  // namespace almacenario
