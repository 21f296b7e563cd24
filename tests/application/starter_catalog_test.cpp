/*
 * Checks that the starter catalogue can be laid over an empty, a filled or a partly conflicting
 * database without making duplicates. Each database test prepares some categories or locations
 * through the catalogue service, runs ensure_starter_catalog, and compares the returned counters
 * with what the service then lists. Created and reused rows have to add up to the size of the
 * starter tables, 88 categories and 43 locations. The later tests cover inactive rows, which are
 * reactivated where that is allowed and otherwise used as they are, until a child has to be
 * created below one.
 */
#include "application/catalog/starter_catalog.h"
#include "domain/errors.h"
#include "domain/text_folding.h"
#include "sqlite_services.h"

#include <gtest/gtest.h>

#include <QSet>
#include <functional>

namespace almacenario {
namespace {

// Counts each node plus its whole subtree; a leaf adds 1 because its child list is empty.
int count_nodes(const std::vector<StarterCategory>& nodes) {
    int count = 0;
    for (const StarterCategory& node : nodes) {
        count += 1 + count_nodes(node.children);
    }
    return count;
}

// Compares exactly, capitals and accents included, so a test can tell which spelling was kept. The
// row is returned as a copy, which stays valid when the list passed in was a temporary.
std::optional<Category> category_named(const std::vector<Category>& rows, const QString& name) {
    for (const Category& row : rows) {
        if (row.name == name) {
            return row;
        }
    }
    return std::nullopt;
}

// The code is optional, and a location without one compares unequal to the code sought.
std::optional<Location> location_coded(const std::vector<Location>& rows, const QString& code) {
    for (const Location& row : rows) {
        if (row.code == code) {
            return row;
        }
    }
    return std::nullopt;
}

class StarterCatalog : public ::testing::Test {
protected:
    // Declared before the reference that is bound to it. Each test gets its own fixture and so a
    // fresh database.
    testing::SqliteServices services;
    CatalogService& catalog = services.catalog;
};

TEST(StarterCatalogTables, TreeAndShelvesHaveTheirSizes) {
    EXPECT_EQ(CATEGORY_TREE.size(), 13u);
    EXPECT_EQ(count_nodes(CATEGORY_TREE), 88);
    int levels = 0;
    for (int shelf_levels : SHELF_LEVELS) {
        levels += shelf_levels;
    }
    EXPECT_EQ(levels, 26);
    // Names are unique under full case folding, so every node maps to one category.
    QSet<QString> names;
    // A lambda cannot call itself by name unless the name has a declared type, hence
    // std::function. It captures itself by reference and is called only after the assignment.
    std::function<void(const std::vector<StarterCategory>&)> collect = [&](const auto& nodes) {
        for (const StarterCategory& node : nodes) {
            names.insert(fold_case(node.name));
            collect(node.children);
        }
    };
    collect(CATEGORY_TREE);
    // The set drops repeated folded names, so a size equal to the node count proves there are
    // none.
    EXPECT_EQ(names.size(), 88);
}

TEST_F(StarterCatalog, FillsAnEmptyCatalogue) {
    const StarterCatalogResult result = ensure_starter_catalog(catalog);
    EXPECT_EQ(result.created_categories, 88);
    EXPECT_EQ(result.reused_categories, 0);
    EXPECT_EQ(result.category_conflicts, 0);
    // One warehouse, 5 shelves, 26 levels, one case group and 10 cases: 1 + 5 + 26 + 1 + 10 = 43.
    EXPECT_EQ(result.created_locations, 43);
    EXPECT_EQ(result.reused_locations, 0);

    const std::vector<Category> categories = catalog.list_categories();
    ASSERT_EQ(categories.size(), 88u);
    EXPECT_EQ(categories.front().path, QStringLiteral("Electrónica"));
    EXPECT_EQ(categories.back().path, QStringLiteral("Almacenaje > Organizadores"));
    // Stops the test when the name is missing, since the next check dereferences the optional.
    ASSERT_TRUE(category_named(categories, QStringLiteral("Puntas de contacto MIG/MAG")));
    EXPECT_EQ(category_named(categories, QStringLiteral("Puntas de contacto MIG/MAG"))->path,
              QStringLiteral("Soldadura > Soldadura MIG/MAG > Puntas de contacto MIG/MAG"));
    EXPECT_EQ(category_named(categories, QStringLiteral("Baterías 20 V"))->path,
              QStringLiteral("Herramientas eléctricas > Baterías > Baterías 20 V"));

    const std::vector<Location> locations = catalog.list_locations();
    ASSERT_EQ(locations.size(), 43u);
    struct Expected {
        QString code;
        QString path;
        QString type;
    };
    const Expected expected[] = {
        {"ALM-01", "Almacén principal", "Almacén"},
        {"EST-01", "Almacén principal > Estantería 1", "Estantería"},
        {"EST-01-BAL-04", "Almacén principal > Estantería 1 > Balda 4", "Balda"},
        {"EST-03-BAL-06", "Almacén principal > Estantería 3 > Balda 6", "Balda"},
        {"EST-05-BAL-06", "Almacén principal > Estantería 5 > Balda 6", "Balda"},
        {"METABO", "Almacén principal > Cajas Metabo", "Grupo de cajas"},
        {"METABO-10", "Almacén principal > Cajas Metabo > Caja Metabo 10", "Caja"},
    };
    for (const Expected& row : expected) {
        const std::optional<Location> location = location_coded(locations, row.code);
        ASSERT_TRUE(location) << row.code.toStdString();
        EXPECT_EQ(location->path, row.path);
        EXPECT_EQ(location->location_type, row.type);
        EXPECT_EQ(location->description, QString());
    }
    // Shelf 1 ends at level 4 and the shelves end at number 5, so these are the first codes past
    // each end.
    EXPECT_FALSE(location_coded(locations, QStringLiteral("EST-01-BAL-05")));
    EXPECT_FALSE(location_coded(locations, QStringLiteral("EST-06")));
    // Visiting order: the warehouse, each shelf with its levels, then the case group.
    EXPECT_EQ(locations[1].code, std::optional<QString>(QStringLiteral("EST-01")));
    EXPECT_EQ(locations[2].code, std::optional<QString>(QStringLiteral("EST-01-BAL-01")));
    EXPECT_EQ(locations.back().code, std::optional<QString>(QStringLiteral("METABO-10")));
}

TEST_F(StarterCatalog, SecondRunReusesEverything) {
    ensure_starter_catalog(catalog);
    const StarterCatalogResult again = ensure_starter_catalog(catalog);
    EXPECT_EQ(again.created_categories, 0);
    EXPECT_EQ(again.reused_categories, 88);
    EXPECT_EQ(again.category_conflicts, 0);
    EXPECT_EQ(again.created_locations, 0);
    EXPECT_EQ(again.reused_locations, 43);
    // The argument true lists inactive rows too, so a duplicate could not hide by being inactive.
    EXPECT_EQ(catalog.list_categories(true).size(), 88u);
    EXPECT_EQ(catalog.list_locations(true).size(), 43u);
}

TEST_F(StarterCatalog, ExistingCategoryUnderAnotherParentIsReusedWhereItIs) {
    // Created at the top level and in lower case, while the starter tree has this name below
    // another category.
    const Category screws = catalog.create_category({.name = QStringLiteral("tornillos")});
    const StarterCatalogResult result = ensure_starter_catalog(catalog);
    EXPECT_EQ(result.created_categories, 87);
    EXPECT_EQ(result.reused_categories, 1);
    // A conflict is a reused category whose parent differs from the one in the tree. It is counted
    // in reused_categories as well, so 87 + 1 still makes 88.
    EXPECT_EQ(result.category_conflicts, 1);
    const std::vector<Category> categories = catalog.list_categories(true);
    EXPECT_EQ(categories.size(), 88u);
    const std::optional<Category> kept = category_named(categories, QStringLiteral("tornillos"));
    ASSERT_TRUE(kept);
    // The same id, the user's spelling and no parent: the run neither moved nor renamed the row.
    EXPECT_EQ(kept->id, screws.id);
    EXPECT_EQ(kept->parent_id, std::nullopt);
}

TEST_F(StarterCatalog, NamesMatchUnderFullCaseFolding) {
    // SQLite's NOCASE only folds ASCII letters: these would not be found by a NOCASE lookup.
    catalog.create_category({.name = QStringLiteral("ELECTRÓNICA")});
    // Has no code, so the run can only recognise it by its name.
    catalog.create_location({.name = QStringLiteral("ALMACÉN PRINCIPAL")});
    const StarterCatalogResult result = ensure_starter_catalog(catalog);
    EXPECT_EQ(result.created_categories, 87);
    EXPECT_EQ(result.reused_categories, 1);
    // The existing category is at the top level, just where the tree puts it, so reusing it is no
    // conflict.
    EXPECT_EQ(result.category_conflicts, 0);
    EXPECT_EQ(result.created_locations, 42);
    EXPECT_EQ(result.reused_locations, 1);
    const std::vector<Location> locations = catalog.list_locations(true);
    EXPECT_EQ(locations.size(), 43u);
    // New children hang below the existing row, so their paths carry its spelling and not that of
    // the starter table.
    EXPECT_EQ(location_coded(locations, QStringLiteral("EST-02"))->path,
              QStringLiteral("ALMACÉN PRINCIPAL > Estantería 2"));
    EXPECT_EQ(category_named(catalog.list_categories(true), QStringLiteral("Conectores electrónicos"))->path,
              QStringLiteral("ELECTRÓNICA > Conectores electrónicos"));
}

TEST_F(StarterCatalog, InactiveShelfFoundByCodeIsReactivatedWhereItLies) {
    const Location annex = catalog.create_location({.name = QStringLiteral("Anexo")});
    // The code differs from the starter's "EST-03" in case, and the name and parent differ
    // altogether, so the code is what identifies this shelf.
    Location shelf = catalog.create_location({.parent_id = annex.id,
                                              .code = QStringLiteral("est-03"),
                                              .name = QStringLiteral("Estantería vieja")});
    const Location level =
        catalog.create_location({.parent_id = shelf.id, .name = QStringLiteral("Balda 2")});
    shelf.active = false;
    catalog.update_location(shelf);

    const StarterCatalogResult result = ensure_starter_catalog(catalog);
    EXPECT_EQ(result.reused_locations, 2);  // the old shelf and its "Balda 2"
    // 43 locations less the 2 reused ones.
    EXPECT_EQ(result.created_locations, 41);
    const Location reactivated = catalog.get_location(shelf.id);
    EXPECT_TRUE(reactivated.active);
    // Only the active flag changes: parent and name remain those the user gave.
    EXPECT_EQ(reactivated.parent_id, std::optional<Id>(annex.id));
    EXPECT_EQ(reactivated.name, QStringLiteral("Estantería vieja"));
    const std::vector<Location> locations = catalog.list_locations(true);
    // The missing levels are added below the shelf that was found, even though it lies in the
    // annex and not in the main warehouse.
    EXPECT_EQ(location_coded(locations, QStringLiteral("EST-03-BAL-01"))->parent_id,
              std::optional<Id>(shelf.id));
    EXPECT_EQ(catalog.get_location(level.id).code, std::nullopt);  // reused by name, left as it was
}

TEST_F(StarterCatalog, RefusedReactivationIsIgnored) {
    // An inactive "Lijas" under an inactive parent cannot be reactivated; it is used as it is.
    const Category old = catalog.create_category({.name = QStringLiteral("Antiguo")});
    Category sandpaper = catalog.create_category({.name = QStringLiteral("Lijas"), .parent_id = old.id});
    sandpaper.active = false;
    catalog.update_category(sandpaper);
    // The update takes a full record, so a changed copy is sent and old keeps its id for the check
    // at the end.
    Category old_off = old;
    old_off.active = false;
    catalog.update_category(old_off);

    const StarterCatalogResult result = ensure_starter_catalog(catalog);
    EXPECT_EQ(result.reused_categories, 1);
    // "Lijas" lies under "Antiguo" and not under its starter parent, which makes the reuse a
    // conflict too.
    EXPECT_EQ(result.category_conflicts, 1);
    // The run completes because nothing has to be created below the inactive "Lijas"; the last
    // test shows what happens when something does.
    EXPECT_EQ(result.created_categories, 87);
    const std::optional<Category> kept =
        category_named(catalog.list_categories(true), QStringLiteral("Lijas"));
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->active);
    EXPECT_EQ(kept->parent_id, std::optional<Id>(old.id));
}

TEST_F(StarterCatalog, InactiveTopCategoryIsReactivated) {
    Category tools =
        catalog.create_category({.name = QStringLiteral("Herramientas"), .description = "propia"});
    tools.active = false;
    catalog.update_category(tools);
    ensure_starter_catalog(catalog);
    const std::optional<Category> kept =
        category_named(catalog.list_categories(), QStringLiteral("Herramientas"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->active);
    // Reactivation leaves the user's description in place.
    EXPECT_EQ(kept->description, QStringLiteral("propia"));
}

TEST_F(StarterCatalog, AFailedCreationEndsTheRunAndKeepsWhatWasCreated) {
    // "Electrónica" exists inactive under an inactive parent: it stays inactive, so its first child
    // cannot be created under it.
    const Category old = catalog.create_category({.name = QStringLiteral("Antiguo")});
    Category electronics =
        catalog.create_category({.name = QStringLiteral("Electrónica"), .parent_id = old.id});
    electronics.active = false;
    catalog.update_category(electronics);
    Category old_off = old;
    old_off.active = false;
    catalog.update_category(old_off);

    EXPECT_EQ(testing::error_message<ConflictError>([&] { ensure_starter_catalog(catalog); }),
              QStringLiteral("No se puede crear una categoría dentro de otra inactiva."));
    // "Electrónica" comes first in the tree and its first child is refused, so the run ends before
    // creating anything: the two rows are the ones set up above.
    EXPECT_EQ(catalog.list_categories(true).size(), 2u);
}

}  // namespace
}  // namespace almacenario
