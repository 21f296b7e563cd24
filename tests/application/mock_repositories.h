/*
 * Google Mock doubles for the four repository interfaces, together with builders for the rows they
 * hand out. A test sets expectations on a mock, passes it where the base interface is wanted and
 * lets each expectation return values, often rows from the builders below. Nothing is stored
 * between calls: a created or updated row comes back from a getter only if the test arranges it.
 */
#pragma once

#include "domain/repositories.h"

#include <gmock/gmock.h>

namespace almacenario::testing {

// Each override makes the compiler reject a mock whose signature no longer matches the interface,
// so a change in the interface must be repeated here.
class MockCatalogRepository : public CatalogRepository {
public:
    MOCK_METHOD(std::vector<Category>, list_categories, (bool), (override));
    MOCK_METHOD(Category, get_category, (Id), (override));
    MOCK_METHOD(Category, create_category, (const CategoryFields&), (override));
    MOCK_METHOD(Category, update_category, (Id, const CategoryUpdate&), (override));
    MOCK_METHOD(void, delete_category, (Id), (override));
    MOCK_METHOD(std::vector<Unit>, list_units, (bool), (override));
    MOCK_METHOD(Unit, get_unit, (Id), (override));
    MOCK_METHOD(Unit, create_unit, (const UnitFields&), (override));
    MOCK_METHOD(Unit, update_unit, (Id, const UnitUpdate&), (override));
    // Without a configured action Google Mock returns false, so a unit looks free of fractional
    // stock until a test says otherwise.
    MOCK_METHOD(bool, unit_has_fractional_stock, (Id), (override));
    MOCK_METHOD(void, delete_unit, (Id), (override));
};

class MockLocationRepository : public LocationRepository {
public:
    MOCK_METHOD(std::vector<Location>, list_locations, (bool), (override));
    MOCK_METHOD(Location, get_location, (Id), (override));
    MOCK_METHOD(Location, create_location, (const LocationFields&), (override));
    MOCK_METHOD(Location, update_location, (Id, const LocationUpdate&), (override));
    MOCK_METHOD(Location, move_location, (Id, std::optional<Id>, int), (override));
    MOCK_METHOD(Location, duplicate_location_subtree, (Id), (override));
    MOCK_METHOD(bool, delete_location, (Id), (override));
};

class MockMaterialRepository : public MaterialRepository {
public:
    MOCK_METHOD(std::vector<Material>, list_materials, (const MaterialQuery&), (override));
    MOCK_METHOD(std::vector<MaterialRow>, list_material_rows, (const MaterialQuery&), (override));
    MOCK_METHOD(std::vector<MaterialChoice>, list_material_choices, (), (override));
    MOCK_METHOD(Material, get_material, (Id), (override));
    MOCK_METHOD(Material, create_material, (const MaterialFields&), (override));
    MOCK_METHOD(Material, update_material, (Id, const MaterialUpdate&), (override));
    MOCK_METHOD(std::vector<Material>, get_materials, (const std::vector<Id>&), (override));
    MOCK_METHOD(std::vector<Id>, save_materials, (const std::vector<MaterialSave>&), (override));
    MOCK_METHOD(void, delete_material, (Id), (override));
    MOCK_METHOD(QString, suggest_next_sku, (), (override));
    MOCK_METHOD(DashboardSummary, get_dashboard_summary, (), (override));
};

class MockStockRepository : public StockRepository {
public:
    MOCK_METHOD(Movement, add_movement, (const NewMovement&), (override));
    // The default answer is an empty optional, so a test that needs the resulting movement must
    // configure one.
    MOCK_METHOD(std::optional<Movement>, adjust_to_target, (const StockTarget&), (override));
    MOCK_METHOD(std::size_t, adjust_to_targets, (const std::vector<StockTarget>&), (override));
    MOCK_METHOD(std::vector<Movement>, list_movements, (std::optional<Id>, int), (override));
};

// Row builders for the mocks: an active row with the given id unless told otherwise.
inline Category category_row(Id id, bool active = true, std::optional<Id> parent_id = std::nullopt) {
    Category row;
    row.id = id;
    // The name comes from the id, so rows with different ids stay distinguishable: id 7 gives
    // "Categoría 7".
    row.name = QStringLiteral("Categoría %1").arg(id);
    row.active = active;
    row.parent_id = parent_id;
    return row;
}

// The parent is only an id copied into the row; a test that walks the hierarchy must build the
// parent row itself.
inline Location location_row(Id id, bool active = true, std::optional<Id> parent_id = std::nullopt) {
    Location row;
    row.id = id;
    row.name = QStringLiteral("Ubicación %1").arg(id);
    row.active = active;
    row.parent_id = parent_id;
    return row;
}

// The second argument is allow_decimals, not active as in the other two builders: unit_row(3,
// false) is an active unit restricted to whole quantities, while category_row(3, false) is
// inactive.
inline Unit unit_row(Id id, bool allow_decimals = false, bool active = true) {
    Unit row;
    row.id = id;
    row.name = QStringLiteral("Unidad %1").arg(id);
    row.allow_decimals = allow_decimals;
    row.active = active;
    return row;
}

}  // namespace almacenario::testing
