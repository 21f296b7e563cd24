#pragma once

#include "domain/records.h"
#include "domain/repositories.h"

#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// What accompanies a stock movement; an absent location means the article's usual location
// (or none when the article has no usual location either).
struct MovementDetails {
    QString reference{};
    QString notes{};
    std::optional<Id> location_id{};
};

struct MovementQuery {
    std::optional<Id> material_id{};  // absent = the whole ledger
    int limit = 200;                  // 1 to 5000
};

// Articles and their stock.
//
// `create_material` takes an argument record with defaults; `update_material` takes the complete
// article as read (get_material / list_materials) with the intended changes applied, and writes
// every field including `active`.
class InventoryApi {
public:
    virtual ~InventoryApi() = default;

    virtual std::vector<Material> list_materials(const MaterialQuery& query = {}) = 0;
    // The articles of list_materials, in its order, as compact rows for large tables.
    virtual std::vector<MaterialRow> list_material_rows(const MaterialQuery& query = {}) = 0;
    // Every article, inactive ones included, in the order of list_materials: for choice lists.
    virtual std::vector<MaterialChoice> list_material_choices() = 0;
    virtual Material get_material(Id material_id) = 0;
    virtual QString suggest_next_sku() = 0;
    virtual Material create_material(const MaterialFields& fields) = 0;
    // Writes sku, name, description, category_id, unit_id, location_id, brand,
    // manufacturer_reference, barcode, notes, minimum_stock and active of `material.id`.
    virtual Material update_material(const Material& material) = 0;
    // Creates (no id) or updates every article of `batch` with the checks of create_material and
    // update_material, all of them before anything is written, then writes the batch in one
    // transaction. Returns the articles' ids, in the order of the batch.
    virtual std::vector<Id> save_materials(const std::vector<MaterialSave>& batch) = 0;
    virtual void delete_material(Id material_id) = 0;

    virtual Movement register_entry(Id material_id, double quantity, const MovementDetails& details = {}) = 0;
    virtual Movement register_exit(Id material_id, double quantity, const MovementDetails& details = {}) = 0;
    // Brings the article's total stock to `target` with one adjustment; nothing when it already is.
    virtual std::optional<Movement> set_stock(Id material_id, double target,
                                              const MovementDetails& details = {}) = 0;
    // set_stock for each (article, target) with the same details, every check first, then one write:
    // all adjustments are recorded or none. Returns how many were recorded.
    virtual std::size_t set_stocks(const std::vector<std::pair<Id, double>>& targets,
                                   const MovementDetails& details = {}) = 0;

    virtual std::vector<Movement> list_movements(const MovementQuery& query = {}) = 0;
    virtual DashboardSummary get_dashboard_summary() = 0;
};

}  // namespace almacenario
