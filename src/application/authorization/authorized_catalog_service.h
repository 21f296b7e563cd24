#pragma once

#include "application/authorization/permission_table.h"
#include "application/catalog/catalog_api.h"

#include <memory>

namespace almacenario {

// The catalogue service as the user interface sees it: each operation first checks the session's
// permission for it, then forwards. The wrapped service is not reachable through this object.
class AuthorizedCatalogService final : public CatalogApi {
public:
    AuthorizedCatalogService(std::shared_ptr<CatalogApi> service, AuthSession session);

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
    std::shared_ptr<CatalogApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
