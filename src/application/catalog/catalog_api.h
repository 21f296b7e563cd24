#pragma once

#include "domain/records.h"
#include "domain/repositories.h"

#include <optional>
#include <vector>

namespace almacenario {

// Master data that articles refer to: categories, units and the location tree.
//
// Creations take argument records with defaults (`catalog.create_location({.parent_id = shelf,
// .name = "Balda 1"})`). Updates take the complete record as read from a listing, with the
// intended changes applied: every field is written, so a field that is not meant to change keeps
// its current value instead of a default (no accidental move to the top level, no reactivation).
class CatalogApi {
public:
    virtual ~CatalogApi() = default;

    virtual std::vector<Category> list_categories(bool include_inactive = false) = 0;
    virtual Category create_category(const CategoryFields& fields) = 0;
    // Writes name, description, active and parent_id of `category.id`.
    virtual Category update_category(const Category& category) = 0;
    virtual void delete_category(Id category_id) = 0;

    virtual std::vector<Unit> list_units(bool include_inactive = false) = 0;
    virtual Unit create_unit(const UnitFields& fields) = 0;
    // Writes name, symbol, allow_decimals and active of `unit.id`.
    virtual Unit update_unit(const Unit& unit) = 0;
    virtual void delete_unit(Id unit_id) = 0;

    virtual std::vector<Location> list_locations(bool include_inactive = false) = 0;
    virtual Location get_location(Id location_id) = 0;
    // May return an existing active location of the same name under the same parent.
    virtual Location create_location(const LocationFields& fields) = 0;
    // Writes parent_id, code, name, location_type, description and active of `location.id`.
    virtual Location update_location(const Location& location) = 0;
    // Re-parents (absent parent = root) and places the branch at `position` among its new siblings.
    virtual Location move_location(Id location_id, std::optional<Id> parent_id, int position) = 0;
    // Copies the active branch; returns the root of the copy.
    virtual Location duplicate_location_subtree(Id location_id) = 0;
    virtual bool delete_location(Id location_id) = 0;
};

}  // namespace almacenario
