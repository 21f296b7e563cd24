/*
 * Declares an InventoryApi that wraps another InventoryApi, so code written against the interface
 * works with or without the permission layer. The session goes into the guard at construction, and
 * no method here replaces it later; using another session means building another object.
 */
#pragma once

#include "application/authorization/permission_table.h"
#include "application/inventory/inventory_api.h"

#include <memory>

namespace almacenario {

// The inventory service as the user interface sees it: each operation first checks the session's
// permission for it, then forwards. The wrapped service is not reachable through this object.
class AuthorizedInventoryService final : public InventoryApi {
public:
    // Throws std::invalid_argument when service is null.
    AuthorizedInventoryService(std::shared_ptr<InventoryApi> service, AuthSession session);

    // The empty query is the default here and should match the one in InventoryApi, since the
    // static type at the call decides which default is used.
    std::vector<Material> list_materials(const MaterialQuery& query = {}) override;
    std::vector<MaterialRow> list_material_rows(const MaterialQuery& query = {}) override;
    std::vector<MaterialChoice> list_material_choices() override;
    Material get_material(Id material_id) override;
    QString suggest_next_sku() override;
    Material create_material(const MaterialFields& fields) override;
    Material update_material(const Material& material) override;
    std::vector<Id> save_materials(const std::vector<MaterialSave>& batch) override;
    void delete_material(Id material_id) override;

    Movement register_entry(Id material_id, double quantity, const MovementDetails& details = {}) override;
    Movement register_exit(Id material_id, double quantity, const MovementDetails& details = {}) override;
    // The optional is part of the interface's contract: callers have to allow for no movement
    // being returned.
    std::optional<Movement> set_stock(Id material_id, double target,
                                      const MovementDetails& details = {}) override;
    std::size_t set_stocks(const std::vector<std::pair<Id, double>>& targets,
                           const MovementDetails& details = {}) override;

    std::vector<Movement> list_movements(const MovementQuery& query = {}) override;
    DashboardSummary get_dashboard_summary() override;

private:
    // Held as the interface type, so any InventoryApi implementation can be wrapped, and shared so
    // that it outlives each forwarded call.
    std::shared_ptr<InventoryApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
