/*
 * Checks and cleans changes to categories, units and locations before handing them to the two
 * repositories, which hold all the data. Changes to the two trees follow one pattern: load the
 * rows concerned, test the tree rules (active parent, no cycle, limited depth), clean any texts,
 * then write. The tree tests work in memory on a full listing that includes inactive rows. A rule
 * that fails throws before the write, so nothing has to be undone here.
 */
#include "application/catalog/catalog_service.h"

#include "application/text_rules.h"
#include "domain/errors.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>

namespace almacenario {
namespace {

// Creation and update pass the same limits to the cleaning functions, so a text is held to one
// rule throughout its life.
constexpr int CATEGORY_NAME_MAX = 120;
constexpr int CATEGORY_DESCRIPTION_MAX = 1000;
constexpr int UNIT_NAME_MAX = 80;
constexpr int UNIT_SYMBOL_MAX = 20;
constexpr int LOCATION_NAME_MAX = 120;
constexpr int LOCATION_CODE_MAX = 80;
constexpr int LOCATION_TYPE_MAX = 80;
constexpr int LOCATION_DESCRIPTION_MAX = 1000;

const QString CATEGORY_NAME_FIELD = QStringLiteral("El nombre de la categoría");
const QString UNIT_NAME_FIELD = QStringLiteral("El nombre de la unidad");
const QString LOCATION_NAME_FIELD = QStringLiteral("El nombre de la ubicación");

// Outcome of walk_up. ReachesSelf means the start is the row itself or lies below it; Repeats
// means the stored rows already hold a loop that does not pass through the row; Clear means the
// walk ended without either.
enum class Walk { Clear, ReachesSelf, Repeats };

// Walks up from `start` through the parents of `rows`; stops at a root or at an id that is not listed.
template <typename Row>
Walk walk_up(const std::vector<Row>& rows, Id self, Id start) {
    // Maps each row to its parent once, so that a step up is a hash lookup instead of a scan of
    // all rows.
    QHash<Id, std::optional<Id>> parents;
    parents.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        parents.insert(row.id, row.parent_id);
    }
    QSet<Id> seen;
    std::optional<Id> current = start;
    while (current) {
        // With 1 as root, 2 under 1 and 3 under 2, moving 1 below 3 walks 3, 2, 1 and stops here.
        // Moving 3 below 1 visits only 1 and ends as Clear.
        if (*current == self) {
            return Walk::ReachesSelf;
        }
        // Stops at a stored loop, such as 5 under 6 and 6 under 5, which would otherwise keep the
        // walk going forever.
        if (seen.contains(*current)) {
            return Walk::Repeats;
        }
        seen.insert(*current);
        const auto parent = parents.constFind(*current);
        if (parent == parents.constEnd()) {
            break;
        }
        current = *parent;
    }
    return Walk::Clear;
}

// Levels from the root down to `id` (a root is 1), walking up through `rows`; a repeated id ends the
// walk, so a corrupt cycle cannot loop.
template <typename Row>
int level_of(const std::vector<Row>& rows, Id id) {
    QHash<Id, std::optional<Id>> parents;
    parents.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        parents.insert(row.id, row.parent_id);
    }
    int level = 0;
    std::optional<Id> current = id;
    QSet<Id> seen;
    while (current && !seen.contains(*current)) {
        seen.insert(*current);
        // Counted before the parent is looked up, so an id that is not in the rows still has level
        // 1. With 1 as root, 2 under 1 and 3 under 2, the level of 3 is 3.
        ++level;
        const auto parent = parents.constFind(*current);
        current = parent == parents.constEnd() ? std::nullopt : *parent;
    }
    return level;
}

// Levels of the subtree below and including `id` (a leaf is 1), by one breadth-first pass.
template <typename Row>
int height_of(const std::vector<Row>& rows, Id id) {
    QHash<Id, QList<Id>> children;
    for (const Row& row : rows) {
        // Roots have no parent to be filed under; the search starts from an id and never needs
        // them as children.
        if (row.parent_id) {
            children[*row.parent_id].append(row.id);
        }
    }
    QList<Id> level{id};
    QSet<Id> seen{id};
    int height = 0;
    // Each round replaces a whole level by its children. With 2 and 3 under 1 and 4 under 3, the
    // levels are {1}, {2, 3}, {4} and the height is 3.
    while (!level.isEmpty()) {
        ++height;
        QList<Id> next;
        for (const Id parent : level) {
            for (const Id child : children.value(parent)) {
                // Takes each id once, so a loop in the stored rows runs dry instead of repeating.
                if (!seen.contains(child)) {
                    seen.insert(child);
                    next.append(child);
                }
            }
        }
        level = std::move(next);
    }
    return height;
}

// Refuses placing `id` (absent for a new row) below `parent_id` when the tree would grow past the limit.
template <typename Row>
void ensure_depth_allowed(const std::vector<Row>& rows, std::optional<Id> id, std::optional<Id> parent_id,
                          const QString& message) {
    // At the top level a branch keeps its height and has no levels above it, so the move cannot
    // make it deeper.
    if (!parent_id) {
        return;
    }
    // A new row has no children yet and counts as a single level.
    const int height = id ? height_of(rows, *id) : 1;
    // The whole branch must fit, not just its top row. With the 32 levels named in the messages, a
    // branch of height 3 fits below a parent at level 29 (29 + 3 = 32) but not at level 30.
    if (level_of(rows, *parent_id) + height > TREE_DEPTH_MAX) {
        throw ValidationError(message);
    }
}

const QString CATEGORY_DEPTH_MESSAGE =
    QStringLiteral("Las categorías no pueden anidarse en más de 32 niveles.");
const QString LOCATION_DEPTH_MESSAGE =
    QStringLiteral("Las ubicaciones no pueden anidarse en más de 32 niveles.");

// Location texts after cleaning, shared by creation and update. The code stays optional, so having
// none remains distinct from the other texts, which are plain strings.
struct CleanLocation {
    std::optional<QString> code;
    QString name;
    QString location_type;
    QString description;
};

// Code first, then name, type and description: the order decides which message the user sees.
CleanLocation clean_location(const std::optional<QString>& code, const QString& name, const QString& type,
                             const QString& description) {
    CleanLocation cleaned;
    cleaned.code = clean_optional_nullable(code, LOCATION_CODE_MAX);
    cleaned.name = clean_required(name, LOCATION_NAME_FIELD, LOCATION_NAME_MAX);
    cleaned.location_type = clean_optional(type, LOCATION_TYPE_MAX);
    cleaned.description = clean_optional(description, LOCATION_DESCRIPTION_MAX);
    return cleaned;
}

}  // namespace

CatalogService::CatalogService(std::shared_ptr<CatalogRepository> catalog,
                               std::shared_ptr<LocationRepository> locations)
    : catalog_(std::move(catalog)), locations_(std::move(locations)) {}

// ---- categories ----

std::vector<Category> CatalogService::list_categories(bool include_inactive) {
    return catalog_->list_categories(include_inactive);
}

Category CatalogService::create_category(const CategoryFields& fields) {
    // The parent is judged before the name, so with both wrong the user hears about the parent. No
    // cycle test is needed, as nothing can lie below a row that does not exist yet.
    if (fields.parent_id) {
        const Category parent = catalog_->get_category(*fields.parent_id);
        // Applies even when the new category is itself inactive, which is stricter than
        // update_category.
        if (!parent.active) {
            throw ConflictError(QStringLiteral("No se puede crear una categoría dentro de otra inactiva."));
        }
        ensure_depth_allowed(catalog_->list_categories(true), std::nullopt, fields.parent_id,
                             CATEGORY_DEPTH_MESSAGE);
    }
    // Copied field by field, so that the repository receives the cleaned texts and not the
    // caller's.
    CategoryFields cleaned;
    cleaned.name = clean_required(fields.name, CATEGORY_NAME_FIELD, CATEGORY_NAME_MAX);
    cleaned.description = clean_optional(fields.description, CATEGORY_DESCRIPTION_MAX);
    cleaned.parent_id = fields.parent_id;
    cleaned.active = fields.active;
    return catalog_->create_category(cleaned);
}

Category CatalogService::update_category(const Category& category) {
    const Id id = category.id;
    // The stored state is needed further down to tell whether the parent really changes.
    const Category current = catalog_->get_category(id);
    // An absent parent never equals an id, so a top-level category passes. walk_up would also
    // catch this case, but with the message about a cycle.
    if (category.parent_id == id) {
        throw ConflictError(QStringLiteral("Una categoría no puede contenerse a sí misma."));
    }
    // Inactive rows have to be included: a walk ends at an id that is not listed, so a hidden
    // ancestor could conceal a cycle or make the tree look too shallow.
    const std::vector<Category> all = catalog_->list_categories(true);
    if (category.parent_id) {
        switch (walk_up(all, id, *category.parent_id)) {
            case Walk::ReachesSelf:
                throw ConflictError(QStringLiteral("La operación crearía un ciclo entre categorías."));
            case Walk::Repeats:
                throw ConflictError(QStringLiteral("Se ha detectado una jerarquía de categorías inválida."));
            case Walk::Clear:
                break;
        }
        const Category parent = catalog_->get_category(*category.parent_id);
        // An inactive category may stay under an inactive parent; only an active one needs an
        // active parent.
        if (category.active && !parent.active) {
            throw ConflictError(QStringLiteral("Una categoría activa no puede depender de otra inactiva."));
        }
        // Tested only on a real change of parent, so a category already too deep can still be
        // renamed or deactivated where it is.
        if (category.parent_id != current.parent_id) {
            ensure_depth_allowed(all, id, category.parent_id, CATEGORY_DEPTH_MESSAGE);
        }
    }
    if (!category.active) {
        // Looking at direct children is enough while the rule holds that an active category has an
        // active parent: below an inactive child there is then nothing active.
        const bool has_active_child = std::any_of(
            all.begin(), all.end(), [&](const Category& row) { return row.parent_id == id && row.active; });
        if (has_active_child) {
            throw ConflictError(
                QStringLiteral("No se puede desactivar una categoría con subcategorías activas."));
        }
    }
    CategoryUpdate update;
    update.name = clean_required(category.name, CATEGORY_NAME_FIELD, CATEGORY_NAME_MAX);
    update.description = clean_optional(category.description, CATEGORY_DESCRIPTION_MAX);
    update.active = category.active;
    update.parent_id = category.parent_id;
    return catalog_->update_category(id, update);
}

void CatalogService::delete_category(Id category_id) {
    // The result is not used; an error raised by the lookup ends the call before the delete.
    catalog_->get_category(category_id);
    catalog_->delete_category(category_id);
}

// ---- units ----

std::vector<Unit> CatalogService::list_units(bool include_inactive) {
    return catalog_->list_units(include_inactive);
}

Unit CatalogService::create_unit(const UnitFields& fields) {
    UnitFields cleaned;
    cleaned.name = clean_required(fields.name, UNIT_NAME_FIELD, UNIT_NAME_MAX);
    cleaned.symbol = clean_optional(fields.symbol, UNIT_SYMBOL_MAX);
    cleaned.allow_decimals = fields.allow_decimals;
    cleaned.active = fields.active;
    return catalog_->create_unit(cleaned);
}

Unit CatalogService::update_unit(const Unit& unit) {
    const Unit current = catalog_->get_unit(unit.id);
    // Only the switch from decimals to whole numbers is tested. The conditions run left to right,
    // so the stock query is made only for that switch; 2.5 in stock would no longer fit the unit.
    if (current.allow_decimals && !unit.allow_decimals && catalog_->unit_has_fractional_stock(unit.id)) {
        throw ConflictError(QStringLiteral(
            "No se puede desactivar el uso de decimales porque existen materiales con stock fraccionario en "
            "esta unidad."));
    }
    UnitUpdate update;
    update.name = clean_required(unit.name, UNIT_NAME_FIELD, UNIT_NAME_MAX);
    update.symbol = clean_optional(unit.symbol, UNIT_SYMBOL_MAX);
    update.allow_decimals = unit.allow_decimals;
    update.active = unit.active;
    return catalog_->update_unit(unit.id, update);
}

void CatalogService::delete_unit(Id unit_id) {
    catalog_->get_unit(unit_id);
    catalog_->delete_unit(unit_id);
}

// ---- locations ----

std::vector<Location> CatalogService::list_locations(bool include_inactive) {
    return locations_->list_locations(include_inactive);
}

Location CatalogService::get_location(Id location_id) {
    return locations_->get_location(location_id);
}

Location CatalogService::create_location(const LocationFields& fields) {
    if (fields.parent_id) {
        const Location parent = locations_->get_location(*fields.parent_id);
        // Like categories, a new location needs an active parent whatever its own active flag
        // says.
        if (!parent.active) {
            throw ConflictError(QStringLiteral("No se puede crear una ubicación dentro de otra inactiva."));
        }
        ensure_depth_allowed(locations_->list_locations(true), std::nullopt, fields.parent_id,
                             LOCATION_DEPTH_MESSAGE);
    }
    // Cleaning follows the parent checks, so a forbidden parent is reported ahead of a bad code or
    // name.
    const CleanLocation cleaned =
        clean_location(fields.code, fields.name, fields.location_type, fields.description);
    LocationFields request;
    request.parent_id = fields.parent_id;
    request.code = cleaned.code;
    request.name = cleaned.name;
    request.location_type = cleaned.location_type;
    request.description = cleaned.description;
    request.active = fields.active;
    return locations_->create_location(request);
}

// Shared by update_location and move_location. It reads the locations afresh and returns normally
// only if the new parent is neither the location itself nor below it.
void CatalogService::ensure_no_location_cycle(Id location_id, Id new_parent_id) {
    switch (walk_up(locations_->list_locations(true), location_id, new_parent_id)) {
        case Walk::ReachesSelf:
            throw ConflictError(QStringLiteral("La operación crearía un ciclo entre ubicaciones."));
        case Walk::Repeats:
            throw ConflictError(QStringLiteral("Se ha detectado una jerarquía de ubicaciones inválida."));
        case Walk::Clear:
            break;
    }
}

Location CatalogService::update_location(const Location& location) {
    const Id id = location.id;
    const Location current = locations_->get_location(id);
    // Gives this case its own message before the parent is loaded.
    if (location.parent_id == id) {
        throw ConflictError(QStringLiteral("Una ubicación no puede ser su propio contenedor."));
    }
    if (location.parent_id) {
        const Location parent = locations_->get_location(*location.parent_id);
        // Only an active location needs an active parent, so a retired one can still be edited
        // under a retired parent.
        if (!parent.active && location.active) {
            throw ConflictError(QStringLiteral("Una ubicación activa no puede depender de otra inactiva."));
        }
        ensure_no_location_cycle(id, *location.parent_id);
        // The cycle test above runs even with an unchanged parent, while depth is tested only for
        // a new one; an old branch beyond the limit thus stays editable.
        if (location.parent_id != current.parent_id) {
            ensure_depth_allowed(locations_->list_locations(true), id, location.parent_id,
                                 LOCATION_DEPTH_MESSAGE);
        }
    }
    const CleanLocation cleaned =
        clean_location(location.code, location.name, location.location_type, location.description);
    // Each field is filled from the given record, so a caller has to pass the complete location
    // and not just the changes.
    LocationUpdate update;
    update.parent_id = location.parent_id;
    update.code = cleaned.code;
    update.name = cleaned.name;
    update.location_type = cleaned.location_type;
    update.description = cleaned.description;
    update.active = location.active;
    return locations_->update_location(id, update);
}

Location CatalogService::move_location(Id location_id, std::optional<Id> parent_id, int position) {
    const Location current = locations_->get_location(location_id);
    // Stricter than update_location: here both the location and its new parent must be active.
    if (!current.active) {
        throw ConflictError(QStringLiteral("No se puede mover una ubicación inactiva."));
    }
    if (parent_id == location_id) {
        throw ConflictError(QStringLiteral("Una ubicación no puede ser su propio contenedor."));
    }
    if (parent_id) {
        const Location parent = locations_->get_location(*parent_id);
        if (!parent.active) {
            throw ConflictError(QStringLiteral("No se puede mover una ubicación dentro de otra inactiva."));
        }
        ensure_no_location_cycle(location_id, *parent_id);
        // A move under the same parent only changes the order among siblings and leaves the depth
        // as it is.
        if (parent_id != current.parent_id) {
            ensure_depth_allowed(locations_->list_locations(true), location_id, parent_id,
                                 LOCATION_DEPTH_MESSAGE);
        }
    }
    // Negative positions become 0, so -3 asks for the first place. No upper bound is applied here;
    // a large value goes to the repository as given.
    return locations_->move_location(location_id, parent_id, std::max(position, 0));
}

Location CatalogService::duplicate_location_subtree(Id location_id) {
    const Location current = locations_->get_location(location_id);
    // Only the top of the branch is tested here; selecting the rows below it is left to the
    // repository.
    if (!current.active) {
        throw ConflictError(QStringLiteral("No se puede copiar una ubicación inactiva."));
    }
    return locations_->duplicate_location_subtree(location_id);
}

bool CatalogService::delete_location(Id location_id) {
    // Looked up first, so that an error from the lookup surfaces in place of the bool result of
    // the delete.
    locations_->get_location(location_id);
    return locations_->delete_location(location_id);
}

}  // namespace almacenario
