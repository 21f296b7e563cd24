#pragma once

#include "application/catalog/catalog_api.h"

#include <memory>

namespace almacenario {

// Cleans and checks every input, enforces the hierarchy rules that span several rows and
// delegates to the catalogue and location stores. Every check runs before the store writes.
class CatalogService : public CatalogApi {
public:
    CatalogService(std::shared_ptr<CatalogRepository> catalog, std::shared_ptr<LocationRepository> locations);

    std::vector<Category> list_categories(bool include_inactive = false) override;
    Category create_category(const CategoryFields& fields) override;
    Category update_category(const Category& category) override;
    void delete_category(Id category_id) override;

    std::vector<Unit> list_units(bool include_inactive = false) override;
    Unit create_unit(const UnitFields& fields) override;
    Unit update_unit(const Unit& unit) override;
    void delete_unit(Id unit_id) override;

    std::vector<Location> list_locations(bool include_inactive = false) override;
    Location get_location(Id location_id) override;
    Location create_location(const LocationFields& fields) override;
    Location update_location(const Location& location) override;
    Location move_location(Id location_id, std::optional<Id> parent_id, int position) override;
    Location duplicate_location_subtree(Id location_id) override;
    bool delete_location(Id location_id) override;

private:
    void ensure_no_location_cycle(Id location_id, Id new_parent_id);

    std::shared_ptr<CatalogRepository> catalog_;
    std::shared_ptr<LocationRepository> locations_;
};

}  // namespace almacenario
