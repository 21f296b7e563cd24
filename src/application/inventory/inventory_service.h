#pragma once

#include "application/inventory/inventory_api.h"

#include <memory>

namespace almacenario {

// Checks inputs and references before calling the article and stock stores, and decides which
// movement (type, sign, location) represents each user action. Nothing is written when a check fails.
class InventoryService : public InventoryApi {
public:
    InventoryService(std::shared_ptr<CatalogRepository> catalog,
                     std::shared_ptr<LocationRepository> locations,
                     std::shared_ptr<MaterialRepository> materials, std::shared_ptr<StockRepository> stock);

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
    std::optional<Movement> set_stock(Id material_id, double target,
                                      const MovementDetails& details = {}) override;
    std::size_t set_stocks(const std::vector<std::pair<Id, double>>& targets,
                           const MovementDetails& details = {}) override;

    std::vector<Movement> list_movements(const MovementQuery& query = {}) override;
    DashboardSummary get_dashboard_summary() override;

private:
    struct ReferenceCache;
    Unit validate_references(std::optional<Id> category_id, Id unit_id, std::optional<Id> location_id,
                             bool active_material, ReferenceCache* cache = nullptr);
    double validate_stock_quantity(const Material& material, double quantity, const QString& field_name);
    // Every check of set_stock; nothing when the article already holds `target`.
    std::optional<StockTarget> checked_stock_target(const Material& material, double target,
                                                    const MovementDetails& details);
    // The caller's location, else the article's usual one; checked to be active when there is one.
    std::optional<Id> resolve_location(const Material& material, const MovementDetails& details,
                                       const QString& inactive_message);

    std::shared_ptr<CatalogRepository> catalog_;
    std::shared_ptr<LocationRepository> locations_;
    std::shared_ptr<MaterialRepository> materials_;
    std::shared_ptr<StockRepository> stock_;
};

}  // namespace almacenario
