#pragma once

#include "domain/records.h"

#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// ---- argument records: complete values, so an update can never drop a field by omission ----
// Every member has a default initializer, so callers may fill them with designated initializers.

struct CategoryFields {
    QString name{};
    QString description{};
    std::optional<Id> parent_id{};
    bool active = true;
};

struct CategoryUpdate {
    QString name{};
    QString description{};
    bool active = true;
    std::optional<Id> parent_id{};
};

struct UnitFields {
    QString name{};
    QString symbol{};
    bool allow_decimals = false;
    bool active = true;
};

struct UnitUpdate {
    QString name{};
    QString symbol{};
    bool allow_decimals = false;
    bool active = true;
};

struct LocationFields {
    std::optional<Id> parent_id{};
    std::optional<QString> code{};
    QString name{};
    QString location_type{};
    QString description{};
    bool active = true;
};

struct LocationUpdate {
    std::optional<Id> parent_id{};
    std::optional<QString> code{};
    QString name{};
    QString location_type{};
    QString description{};
    bool active = true;
};

// The deepest a category or location tree may grow on create and move (a root is level 1). Deeper trees
// written by earlier versions still load: their listed paths show the first levels, "…" and the name.
inline constexpr int TREE_DEPTH_MAX = 32;

// The longest search text taken, in characters: well under SQLite's limit on a LIKE pattern.
inline constexpr int SEARCH_TEXT_MAX = 200;

struct MaterialQuery {
    QString search{};
    std::optional<Id> category_id{};
    std::optional<Id> location_id{};
    bool include_inactive = false;
    // Only articles whose stock status is "agotado" or "bajo" (the summary's alerts).
    bool stock_alerts_only = false;
};

struct MaterialFields {
    QString sku{};
    QString name{};
    QString description{};
    std::optional<Id> category_id{};
    Id unit_id = 0;
    std::optional<Id> location_id{};
    QString brand{};
    QString manufacturer_reference{};
    std::optional<QString> barcode{};
    QString notes{};
    double minimum_stock = 0.0;
    bool active = true;  // a new article's state; an update takes MaterialUpdate::active
};

struct MaterialUpdate {
    MaterialFields fields{};
    bool active = true;
};

// One article of a batch write: created when it has no id, otherwise updated (its `fields.active`
// included).
struct MaterialSave {
    std::optional<Id> id{};
    MaterialFields fields{};
};

struct NewMovement {
    Id material_id = 0;
    MovementType movement_type = MovementType::Entry;
    double delta = 0.0;
    QString reference{};
    QString notes{};
    std::optional<Id> location_id{};
};

// An adjustment that brings an article's total stock to `quantity`.
struct StockTarget {
    Id material_id = 0;
    double quantity = 0.0;
    QString reference{};
    QString notes{};
    std::optional<Id> location_id{};
};

// ---- store contracts; every operation on a missing row fails with NotFoundError ----

class CatalogRepository {
public:
    virtual ~CatalogRepository() = default;

    virtual std::vector<Category> list_categories(bool include_inactive) = 0;
    virtual Category get_category(Id category_id) = 0;
    virtual Category create_category(const CategoryFields& fields) = 0;
    virtual Category update_category(Id category_id, const CategoryUpdate& update) = 0;
    virtual void delete_category(Id category_id) = 0;

    virtual std::vector<Unit> list_units(bool include_inactive) = 0;
    virtual Unit get_unit(Id unit_id) = 0;
    virtual Unit create_unit(const UnitFields& fields) = 0;
    virtual Unit update_unit(Id unit_id, const UnitUpdate& update) = 0;
    virtual bool unit_has_fractional_stock(Id unit_id) = 0;
    virtual void delete_unit(Id unit_id) = 0;
};

class LocationRepository {
public:
    virtual ~LocationRepository() = default;

    virtual std::vector<Location> list_locations(bool include_inactive) = 0;
    virtual Location get_location(Id location_id) = 0;
    virtual Location create_location(const LocationFields& fields) = 0;
    virtual Location update_location(Id location_id, const LocationUpdate& update) = 0;
    virtual Location move_location(Id location_id, std::optional<Id> parent_id, int position) = 0;
    virtual Location duplicate_location_subtree(Id location_id) = 0;
    virtual bool delete_location(Id location_id) = 0;
};

class MaterialRepository {
public:
    virtual ~MaterialRepository() = default;

    virtual std::vector<Material> list_materials(const MaterialQuery& query) = 0;
    // The same articles in the same order as list_materials, as compact rows.
    virtual std::vector<MaterialRow> list_material_rows(const MaterialQuery& query) = 0;
    // Every article, inactive ones included, in the order of list_materials.
    virtual std::vector<MaterialChoice> list_material_choices() = 0;
    virtual Material get_material(Id material_id) = 0;
    virtual Material create_material(const MaterialFields& fields) = 0;
    virtual Material update_material(Id material_id, const MaterialUpdate& update) = 0;
    // The articles of `ids`, in that order, read on one connection.
    virtual std::vector<Material> get_materials(const std::vector<Id>& ids) = 0;
    // Creates or updates every article of `batch` in one transaction (all of them or none) and
    // returns their ids, in the order of the batch.
    virtual std::vector<Id> save_materials(const std::vector<MaterialSave>& batch) = 0;
    virtual void delete_material(Id material_id) = 0;
    virtual QString suggest_next_sku() = 0;
    virtual DashboardSummary get_dashboard_summary() = 0;
};

class StockRepository {
public:
    virtual ~StockRepository() = default;

    virtual Movement add_movement(const NewMovement& movement) = 0;
    // Records the adjustment of target minus the total, the total read inside the same write, so no
    // other writer can change it in between; nothing when the total already stands at the target.
    virtual std::optional<Movement> adjust_to_target(const StockTarget& target) = 0;
    // The same for every target, in order, in one write: all are recorded or none. Returns how many
    // adjustments were recorded (targets already met record nothing).
    virtual std::size_t adjust_to_targets(const std::vector<StockTarget>& targets) = 0;
    // Newest first; no material id means the whole ledger.
    virtual std::vector<Movement> list_movements(std::optional<Id> material_id, int limit) = 0;
};

}  // namespace almacenario
