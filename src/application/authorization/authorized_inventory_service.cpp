/*
 * Stands between callers and the inventory service for materials, stock movements and the
 * dashboard summary. Each method first gives guard_ its operation name, then forwards its
 * arguments untouched and returns what service_ returns. check has no result that is looked at
 * here, so the forwarding is prevented only if it throws. Quantities, targets and queries are not
 * inspected, which leaves their ranges to the service.
 */
#include "application/authorization/authorized_inventory_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedInventoryService::AuthorizedInventoryService(std::shared_ptr<InventoryApi> service,
                                                       AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_INVENTORY) {
    // The pointer now lives in service_, and the moved-from parameter is null in any case.
    // Throwing here spares the methods below a null test.
    if (!service_) {
        throw std::invalid_argument("AuthorizedInventoryService needs a service");
    }
}

std::vector<Material> AuthorizedInventoryService::list_materials(const MaterialQuery& query) {
    guard_.check("list_materials");
    return service_->list_materials(query);
}

// Takes the same query as list_materials but is checked under another name, so access to one
// listing does not imply access to the other.
std::vector<MaterialRow> AuthorizedInventoryService::list_material_rows(const MaterialQuery& query) {
    guard_.check("list_material_rows");
    return service_->list_material_rows(query);
}

std::vector<MaterialChoice> AuthorizedInventoryService::list_material_choices() {
    guard_.check("list_material_choices");
    return service_->list_material_choices();
}

Material AuthorizedInventoryService::get_material(Id material_id) {
    guard_.check("get_material");
    return service_->get_material(material_id);
}

QString AuthorizedInventoryService::suggest_next_sku() {
    guard_.check("suggest_next_sku");
    return service_->suggest_next_sku();
}

Material AuthorizedInventoryService::create_material(const MaterialFields& fields) {
    guard_.check("create_material");
    return service_->create_material(fields);
}

Material AuthorizedInventoryService::update_material(const Material& material) {
    guard_.check("update_material");
    return service_->update_material(material);
}

// The guard is asked once for the whole batch, under a name distinct from "create_material" and
// "update_material"; those two are not consulted for the items in it.
std::vector<Id> AuthorizedInventoryService::save_materials(const std::vector<MaterialSave>& batch) {
    guard_.check("save_materials");
    return service_->save_materials(batch);
}

void AuthorizedInventoryService::delete_material(Id material_id) {
    guard_.check("delete_material");
    service_->delete_material(material_id);
}

Movement AuthorizedInventoryService::register_entry(Id material_id, double quantity,
                                                    const MovementDetails& details) {
    guard_.check("register_entry");
    return service_->register_entry(material_id, quantity, details);
}

Movement AuthorizedInventoryService::register_exit(Id material_id, double quantity,
                                                   const MovementDetails& details) {
    guard_.check("register_exit");
    return service_->register_exit(material_id, quantity, details);
}

// A single check covers all targets: five pairs lead to one check and one service call. It does
// not loop over set_stock, so how the changes are grouped is up to the service.
std::size_t AuthorizedInventoryService::set_stocks(const std::vector<std::pair<Id, double>>& targets,
                                                   const MovementDetails& details) {
    guard_.check("set_stocks");
    return service_->set_stocks(targets, details);
}

// An empty result comes from the service and is passed on as it is; it does not signal a refusal.
std::optional<Movement> AuthorizedInventoryService::set_stock(Id material_id, double target,
                                                              const MovementDetails& details) {
    guard_.check("set_stock");
    return service_->set_stock(material_id, target, details);
}

std::vector<Movement> AuthorizedInventoryService::list_movements(const MovementQuery& query) {
    guard_.check("list_movements");
    return service_->list_movements(query);
}

DashboardSummary AuthorizedInventoryService::get_dashboard_summary() {
    guard_.check("get_dashboard_summary");
    return service_->get_dashboard_summary();
}

}  // namespace almacenario
