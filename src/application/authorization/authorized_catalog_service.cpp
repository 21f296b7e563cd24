/*
 * Puts a permission check in front of each catalogue call on categories, units and locations. A
 * call hands its operation name to guard_ and then passes its arguments unchanged to service_,
 * whose result or exception goes straight back to the caller. The result of check is not used, so
 * a refusal can stop the forwarding only by throwing; the check must therefore stay ahead of the
 * service call. The guard receives the name alone, so its answer cannot depend on ids or fields.
 */
#include "application/authorization/authorized_catalog_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedCatalogService::AuthorizedCatalogService(std::shared_ptr<CatalogApi> service, AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_CATALOG) {
    // Tests the member, because the parameter has been moved from by now and is empty. Refusing
    // null here means the forwarding methods can dereference service_ without testing it.
    if (!service_) {
        throw std::invalid_argument("AuthorizedCatalogService needs a service");
    }
}

// Active and inactive listings share one operation name, so the flag has no part in the permission
// check.
std::vector<Category> AuthorizedCatalogService::list_categories(bool include_inactive) {
    guard_.check("list_categories");
    return service_->list_categories(include_inactive);
}

Category AuthorizedCatalogService::create_category(const CategoryFields& fields) {
    guard_.check("create_category");
    return service_->create_category(fields);
}

Category AuthorizedCatalogService::update_category(const Category& category) {
    guard_.check("update_category");
    return service_->update_category(category);
}

void AuthorizedCatalogService::delete_category(Id category_id) {
    guard_.check("delete_category");
    service_->delete_category(category_id);
}

std::vector<Unit> AuthorizedCatalogService::list_units(bool include_inactive) {
    guard_.check("list_units");
    return service_->list_units(include_inactive);
}

Unit AuthorizedCatalogService::create_unit(const UnitFields& fields) {
    guard_.check("create_unit");
    return service_->create_unit(fields);
}

Unit AuthorizedCatalogService::update_unit(const Unit& unit) {
    guard_.check("update_unit");
    return service_->update_unit(unit);
}

void AuthorizedCatalogService::delete_unit(Id unit_id) {
    guard_.check("delete_unit");
    service_->delete_unit(unit_id);
}

std::vector<Location> AuthorizedCatalogService::list_locations(bool include_inactive) {
    guard_.check("list_locations");
    return service_->list_locations(include_inactive);
}

Location AuthorizedCatalogService::get_location(Id location_id) {
    guard_.check("get_location");
    return service_->get_location(location_id);
}

Location AuthorizedCatalogService::create_location(const LocationFields& fields) {
    guard_.check("create_location");
    return service_->create_location(fields);
}

Location AuthorizedCatalogService::update_location(const Location& location) {
    guard_.check("update_location");
    return service_->update_location(location);
}

// An empty parent_id is forwarded as it is; neither the parent nor the position is checked at this
// level.
Location AuthorizedCatalogService::move_location(Id location_id, std::optional<Id> parent_id, int position) {
    guard_.check("move_location");
    return service_->move_location(location_id, parent_id, position);
}

Location AuthorizedCatalogService::duplicate_location_subtree(Id location_id) {
    guard_.check("duplicate_location_subtree");
    return service_->duplicate_location_subtree(location_id);
}

// The bool is the wrapped service's own answer. A refusal by the guard is not reported through it.
bool AuthorizedCatalogService::delete_location(Id location_id) {
    guard_.check("delete_location");
    return service_->delete_location(location_id);
}

}  // namespace almacenario
