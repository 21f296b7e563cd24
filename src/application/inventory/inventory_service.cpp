/*
 * Checks and normalises article and stock requests before they reach the repositories, and turns
 * rule breaches into validation or conflict errors. Article writes go through a number check, a
 * check of the unit, category and location, rounding of the minimum stock to the unit, and text
 * cleaning, with the repository write last. Stock changes first read the article, since its active
 * flag, unit, usual location and current total decide what is accepted, and then hand a signed
 * movement or a target total to the stock repository. The batch calls run the same checks over
 * their whole input before their single write, so a failing item leaves nothing written.
 */
#include "application/inventory/inventory_service.h"

#include <map>

#include "application/text_rules.h"
#include "domain/errors.h"
#include "domain/stock_status.h"

#include <cmath>

namespace almacenario {
namespace {

constexpr int MATERIAL_SKU_MAX = 80;
constexpr int MATERIAL_NAME_MAX = 180;
constexpr int MATERIAL_DESCRIPTION_MAX = 4000;
constexpr int MATERIAL_BRAND_MAX = 160;
constexpr int MATERIAL_MANUFACTURER_REFERENCE_MAX = 160;
constexpr int MATERIAL_BARCODE_MAX = 120;
constexpr int MATERIAL_NOTES_MAX = 4000;
constexpr int MOVEMENT_REFERENCE_MAX = 160;
constexpr int MOVEMENT_NOTES_MAX = 2000;
// Counts rows, unlike the text lengths above. The error text in list_movements spells the number
// out, so both have to change together.
constexpr int MOVEMENT_LIMIT_MAX = 5000;

// Passed to the number and text checks as the name of the field at fault. Each carries its Spanish
// article, so it can open a sentence.
const QString SKU_FIELD = QStringLiteral("El código");
const QString NAME_FIELD = QStringLiteral("El nombre del material");
const QString MINIMUM_STOCK_FIELD = QStringLiteral("El stock mínimo");
const QString ENTRY_QUANTITY_FIELD = QStringLiteral("La cantidad de entrada");
const QString EXIT_QUANTITY_FIELD = QStringLiteral("La cantidad de salida");
const QString TARGET_STOCK_FIELD = QStringLiteral("El stock objetivo");

// Cleaned in this order: sku, name, description, brand, manufacturer reference, barcode, notes.
MaterialFields clean_material(const MaterialFields& fields, double minimum_stock) {
    // With several bad texts, the first one in this order decides which error the caller sees, so
    // reordering these lines changes behaviour.
    MaterialFields cleaned;
    cleaned.sku = clean_required(fields.sku, SKU_FIELD, MATERIAL_SKU_MAX);
    cleaned.name = clean_required(fields.name, NAME_FIELD, MATERIAL_NAME_MAX);
    cleaned.description = clean_optional(fields.description, MATERIAL_DESCRIPTION_MAX);
    cleaned.brand = clean_optional(fields.brand, MATERIAL_BRAND_MAX);
    cleaned.manufacturer_reference =
        clean_optional(fields.manufacturer_reference, MATERIAL_MANUFACTURER_REFERENCE_MAX);
    cleaned.barcode = clean_optional_nullable(fields.barcode, MATERIAL_BARCODE_MAX);
    cleaned.notes = clean_optional(fields.notes, MATERIAL_NOTES_MAX);
    cleaned.category_id = fields.category_id;
    cleaned.unit_id = fields.unit_id;
    cleaned.location_id = fields.location_id;
    cleaned.minimum_stock = minimum_stock;
    cleaned.active = fields.active;
    return cleaned;
}

// Reduces an article as read to its writable part, so that updates pass through the same
// clean_material as creations. The id and the stock are dropped: the id travels separately, and
// stock changes through movements.
MaterialFields fields_of(const Material& material) {
    MaterialFields fields;
    fields.sku = material.sku;
    fields.name = material.name;
    fields.description = material.description;
    fields.category_id = material.category_id;
    fields.unit_id = material.unit_id;
    fields.location_id = material.location_id;
    fields.brand = material.brand;
    fields.manufacturer_reference = material.manufacturer_reference;
    fields.barcode = material.barcode;
    fields.notes = material.notes;
    fields.minimum_stock = material.minimum_stock;
    fields.active = material.active;
    return fields;
}

// The article read already joins its unit; a second read of the unit would return the same row.
Unit unit_of(const Material& material) {
    // The active flag is not filled in from the article, so this unit serves the quantity checks
    // but not the inactive-unit test of validate_references.
    Unit unit;
    unit.id = material.unit_id;
    unit.name = material.unit_name;
    unit.symbol = material.unit_symbol;
    unit.allow_decimals = material.unit_allow_decimals;
    return unit;
}

// Builds the row without storing it. The delta is signed by the caller: an exit of 3 arrives as
// -3. The texts are cleaned here, so a failure in them surfaces before the store is called.
NewMovement movement(const Material& material, MovementType type, double delta,
                     const MovementDetails& details, std::optional<Id> location_id) {
    NewMovement row;
    row.material_id = material.id;
    row.movement_type = type;
    row.delta = delta;
    row.reference = clean_optional(details.reference, MOVEMENT_REFERENCE_MAX);
    row.notes = clean_optional(details.notes, MOVEMENT_NOTES_MAX);
    row.location_id = location_id;
    return row;
}

}  // namespace

// Shares ownership of the four repositories. They are dereferenced later without a null test, so
// each must be set.
InventoryService::InventoryService(std::shared_ptr<CatalogRepository> catalog,
                                   std::shared_ptr<LocationRepository> locations,
                                   std::shared_ptr<MaterialRepository> materials,
                                   std::shared_ptr<StockRepository> stock)
    : catalog_(std::move(catalog)),
      locations_(std::move(locations)),
      materials_(std::move(materials)),
      stock_(std::move(stock)) {}

// ---- articles ----

std::vector<Material> InventoryService::list_materials(const MaterialQuery& query) {
    // Works on a copy since the query is const. Trimming comes before the length test, so
    // surrounding spaces don't count towards the limit.
    MaterialQuery trimmed = query;
    trimmed.search = query.search.trimmed();
    if (character_count(trimmed.search) > SEARCH_TEXT_MAX) {
        throw ValidationError(QStringLiteral("La búsqueda no puede superar 200 caracteres."));
    }
    return materials_->list_materials(trimmed);
}

std::vector<MaterialRow> InventoryService::list_material_rows(const MaterialQuery& query) {
    MaterialQuery trimmed = query;
    trimmed.search = query.search.trimmed();
    return materials_->list_material_rows(trimmed);
}

std::vector<MaterialChoice> InventoryService::list_material_choices() {
    return materials_->list_material_choices();
}

Material InventoryService::get_material(Id material_id) {
    return materials_->get_material(material_id);
}

QString InventoryService::suggest_next_sku() {
    return materials_->suggest_next_sku();
}

// The units, categories and locations a batch refers to, each read once however many articles
// name it.
struct InventoryService::ReferenceCache {
    std::map<Id, Unit> units;
    std::map<Id, Category> categories;
    std::map<Id, Location> locations;
};

namespace {

// Returns a reference either into the map or to scratch, so scratch must outlive the use of the
// result. References into a std::map stay valid when other entries are added. The read runs before
// the entry is inserted, so a read that throws leaves nothing behind in the cache.
template <typename Record, typename Read>
const Record& cached(std::map<Id, Record>* cache, Id id, Record& scratch, Read&& read) {
    if (cache == nullptr) {
        scratch = read(id);
        return scratch;
    }
    auto found = cache->find(id);
    if (found == cache->end()) {
        found = cache->emplace(id, read(id)).first;
    }
    return found->second;
}

}  // namespace

// Reads the unit, then the category and location if given, and returns the unit because callers
// need it to round the minimum stock. With a null cache each record is read directly from its
// repository. Inactive references are refused just for an active article; an inactive one may keep
// them, though they are still read.
Unit InventoryService::validate_references(std::optional<Id> category_id, Id unit_id,
                                           std::optional<Id> location_id, bool active_material,
                                           ReferenceCache* cache) {
    Unit unit_scratch;
    const Unit& unit = cached(cache ? &cache->units : nullptr, unit_id, unit_scratch,
                              [&](Id id) { return catalog_->get_unit(id); });
    if (active_material && !unit.active) {
        throw ConflictError(QStringLiteral("No se puede asignar una unidad inactiva a un material activo."));
    }
    if (category_id) {
        Category scratch;
        const Category& category = cached(cache ? &cache->categories : nullptr, *category_id, scratch,
                                          [&](Id id) { return catalog_->get_category(id); });
        if (active_material && !category.active) {
            throw ConflictError(
                QStringLiteral("No se puede asignar una categoría inactiva a un material activo."));
        }
    }
    if (location_id) {
        Location scratch;
        const Location& location = cached(cache ? &cache->locations : nullptr, *location_id, scratch,
                                          [&](Id id) { return locations_->get_location(id); });
        if (active_material && !location.active) {
            throw ConflictError(
                QStringLiteral("No se puede asignar una ubicación inactiva a un material activo."));
        }
    }
    return unit;
}

Material InventoryService::create_material(const MaterialFields& fields) {
    // Tests the raw number before any repository is read; the rounding has to wait for the unit,
    // which decides whether decimals are allowed.
    validate_quantity_bound(validate_non_negative_number(fields.minimum_stock, MINIMUM_STOCK_FIELD),
                            MINIMUM_STOCK_FIELD);
    const Unit unit =
        validate_references(fields.category_id, fields.unit_id, fields.location_id, fields.active);
    const double minimum = to_thousandths(quantity_for_unit(fields.minimum_stock, unit));
    return materials_->create_material(clean_material(fields, minimum));
}

Material InventoryService::update_material(const Material& material) {
    // Read for its stock and unit as stored now. The caller's copy may be older, and it already
    // carries the new unit.
    const Material current = materials_->get_material(material.id);
    validate_quantity_bound(validate_non_negative_number(material.minimum_stock, MINIMUM_STOCK_FIELD),
                            MINIMUM_STOCK_FIELD);
    const Unit unit =
        validate_references(material.category_id, material.unit_id, material.location_id, material.active);
    const double minimum = to_thousandths(quantity_for_unit(material.minimum_stock, unit));
    // The existing total keeps its number when the unit changes, so a stock of 2.5 has to be
    // acceptable in the new unit too. With the same unit there is nothing to test again.
    if (material.unit_id != current.unit_id) {
        ensure_quantity_matches_unit(current.stock, unit);
    }
    MaterialUpdate update;
    update.fields = clean_material(fields_of(material), minimum);
    update.active = material.active;
    return materials_->update_material(material.id, update);
}

std::vector<Id> InventoryService::save_materials(const std::vector<MaterialSave>& batch) {
    // Holds just the ids of articles being updated, in batch order, so they can be fetched in one
    // read.
    std::vector<Id> updated_ids;
    for (const MaterialSave& item : batch) {
        if (item.id) {
            updated_ids.push_back(*item.id);
        }
    }
    const std::vector<Material> current = materials_->get_materials(updated_ids);
    // Walks current in step with the items that have an id. For a batch of new, 7, new, 3 the ids
    // are 7 and 3, so the second item takes current[0] and the fourth current[1]. This relies on
    // get_materials answering one article per id, in the order asked.
    std::size_t next_current = 0;

    // Lives for this call alone: entries are not refreshed, so a longer-lived cache could miss a
    // unit or location made inactive later.
    ReferenceCache cache;
    std::vector<MaterialSave> checked;
    checked.reserve(batch.size());
    for (const MaterialSave& item : batch) {
        const MaterialFields& fields = item.fields;
        validate_quantity_bound(validate_non_negative_number(fields.minimum_stock, MINIMUM_STOCK_FIELD),
                                MINIMUM_STOCK_FIELD);
        const Unit unit = validate_references(fields.category_id, fields.unit_id, fields.location_id,
                                              fields.active, &cache);
        const double minimum = to_thousandths(quantity_for_unit(fields.minimum_stock, unit));
        if (item.id) {
            // The counter must advance for every item with an id, even when the unit is unchanged,
            // or later items would be compared with the wrong article. at() throws if fewer
            // articles came back than were asked for.
            const Material& before = current.at(next_current++);
            if (fields.unit_id != before.unit_id) {
                ensure_quantity_matches_unit(before.stock, unit);
            }
        }
        // New and updated items go into one list in batch order, which keeps the returned ids
        // aligned with the input.
        checked.push_back({.id = item.id, .fields = clean_material(fields, minimum)});
    }
    return materials_->save_materials(checked);
}

void InventoryService::delete_material(Id material_id) {
    // The result is dropped; the read is there so that a failure to find the article ends the call
    // before the delete.
    materials_->get_material(material_id);
    materials_->delete_material(material_id);
}

// ---- stock ----

double InventoryService::validate_stock_quantity(const Material& material, double quantity,
                                                 const QString& field_name) {
    // The quantity is tested as typed first, then again after rounding: 0.0004 is positive here
    // but becomes 0 in thousandths and is refused by the last check.
    validate_quantity_bound(validate_positive_number(quantity, field_name), field_name);
    const double accepted = to_thousandths(quantity_for_unit(quantity, unit_of(material)));
    // A quantity that stands for zero (within 1e-9 of it in whole units, below half a thousandth
    // otherwise) is not a movement.
    return validate_positive_number(accepted, field_name);
}

std::optional<Id> InventoryService::resolve_location(const Material& material, const MovementDetails& details,
                                                     const QString& inactive_message) {
    // A location given with the movement wins over the article's usual one. With usual location 4,
    // details naming 9 lead to a read of 9, while details naming 4 or nothing use the flag already
    // on the article.
    const std::optional<Id> location_id = details.location_id ? details.location_id : material.location_id;
    if (!location_id) {
        return std::nullopt;
    }
    // The article read already says whether its usual location is active.
    const bool active = location_id == material.location_id ? material.location_active
                                                            : locations_->get_location(*location_id).active;
    // The caller supplies the message, since entries, exits and adjustments word this refusal
    // differently.
    if (!active) {
        throw ConflictError(inactive_message);
    }
    return location_id;
}

Movement InventoryService::register_entry(Id material_id, double quantity, const MovementDetails& details) {
    const Material material = materials_->get_material(material_id);
    if (!material.active) {
        throw ConflictError(QStringLiteral("No se pueden registrar movimientos en un material inactivo."));
    }
    const double accepted = validate_stock_quantity(material, quantity, ENTRY_QUANTITY_FIELD);
    // Needs the accepted quantity, since that is what will be added. Both amounts can be within
    // bounds while their sum is not: 999999998 in stock plus an entry of 2 is refused.
    if (material.stock + accepted > QUANTITY_MAX) {
        throw ValidationError(QStringLiteral("El stock resultante no puede superar 999999999."));
    }
    const std::optional<Id> location_id = resolve_location(
        material, details, QStringLiteral("No se puede registrar stock en una ubicación inactiva."));
    return stock_->add_movement(movement(material, MovementType::Entry, accepted, details, location_id));
}

Movement InventoryService::register_exit(Id material_id, double quantity, const MovementDetails& details) {
    const Material material = materials_->get_material(material_id);
    if (!material.active) {
        throw ConflictError(QStringLiteral("No se pueden registrar movimientos en un material inactivo."));
    }
    // The amount is checked as a positive number and negated just when the movement is built.
    // Taking it away lowers the total, so the upper bound tested for entries has no counterpart
    // here.
    const double accepted = validate_stock_quantity(material, quantity, EXIT_QUANTITY_FIELD);
    const std::optional<Id> location_id = resolve_location(
        material, details, QStringLiteral("No se puede retirar stock de una ubicación inactiva."));
    return stock_->add_movement(movement(material, MovementType::Exit, -accepted, details, location_id));
}

// Shared by set_stock and set_stocks. Returns nothing when the article already holds the target,
// and otherwise a record carrying the wanted total, not the difference: with 12.5 in stock and a
// target of 10 the delta is -2.5 and the quantity is 10.
std::optional<StockTarget> InventoryService::checked_stock_target(const Material& material, double target,
                                                                  const MovementDetails& details) {
    if (!material.active) {
        throw ConflictError(QStringLiteral("No se puede ajustar el stock de un material inactivo."));
    }
    // Zero is allowed, unlike in entries and exits, because emptying the stock is a valid target.
    validate_quantity_bound(validate_non_negative_number(target, TARGET_STOCK_FIELD), TARGET_STOCK_FIELD);
    const double accepted = to_thousandths(quantity_for_unit(target, unit_of(material)));
    const double delta = accepted - material.stock;
    // A tolerance is used because doubles meant to be equal can differ slightly, as 0.3 and 0.1 +
    // 0.2 do. Leaving here skips the location and text checks, so an unchanged total raises no
    // error over an inactive location, though an inactive article has already been refused.
    if (std::fabs(delta) <= QUANTITY_EPSILON) {
        return std::nullopt;
    }
    const std::optional<Id> location_id = resolve_location(
        material, details, QStringLiteral("No se puede ajustar stock en una ubicación inactiva."));
    // Built for its cleaned reference and notes; this row itself is not stored.
    const NewMovement row = movement(material, MovementType::Adjustment, delta, details, location_id);
    // The delta above only decides whether there is anything to check and record; the store works
    // it out again from the total it reads inside its write.
    return StockTarget{.material_id = material.id,
                       .quantity = accepted,
                       .reference = row.reference,
                       .notes = row.notes,
                       .location_id = row.location_id};
}

std::optional<Movement> InventoryService::set_stock(Id material_id, double target,
                                                    const MovementDetails& details) {
    const std::optional<StockTarget> checked =
        checked_stock_target(materials_->get_material(material_id), target, details);
    if (!checked) {
        return std::nullopt;
    }
    return stock_->adjust_to_target(*checked);
}

std::size_t InventoryService::set_stocks(const std::vector<std::pair<Id, double>>& targets,
                                         const MovementDetails& details) {
    std::vector<Id> ids;
    ids.reserve(targets.size());
    for (const auto& [material_id, target] : targets) {
        ids.push_back(material_id);
    }
    const std::vector<Material> found = materials_->get_materials(ids);
    // Targets and articles are paired by index below, so the two lists must have the same length
    // and order.
    if (found.size() != targets.size()) {
        throw NotFoundError(QStringLiteral("El material indicado no existe."));
    }
    std::vector<StockTarget> checked;
    checked.reserve(targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        // Targets already met are left out, so checked can be shorter than targets and the
        // returned count lower than the number asked for.
        if (std::optional<StockTarget> one = checked_stock_target(found[i], targets[i].second, details)) {
            checked.push_back(std::move(*one));
        }
    }
    // With no targets, or all of them already met, the store is not called and the answer is 0.
    return checked.empty() ? 0 : stock_->adjust_to_targets(checked);
}

std::vector<Movement> InventoryService::list_movements(const MovementQuery& query) {
    if (query.limit < 1 || query.limit > MOVEMENT_LIMIT_MAX) {
        throw ValidationError(QStringLiteral("El límite de movimientos debe estar entre 1 y 5000."));
    }
    // Reading the article first lets an error about it end the call before the ledger is queried.
    // Without an id the whole ledger is listed, up to the limit.
    if (query.material_id) {
        materials_->get_material(*query.material_id);
    }
    return stock_->list_movements(query.material_id, query.limit);
}

DashboardSummary InventoryService::get_dashboard_summary() {
    return materials_->get_dashboard_summary();
}

}  // namespace almacenario
