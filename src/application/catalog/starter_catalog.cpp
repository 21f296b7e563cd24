/*
 * Fills a catalogue with a fixed category tree and a fixed warehouse layout, working only through
 * CatalogApi. Two seeders do the work, categories first and then locations. Each reads the
 * existing rows once on construction, indexes them in memory, and then either reuses a match or
 * creates the row. Parents are settled before their children, because the id returned for a parent
 * is what its children are created under. Both seeders write their counts into the one result of
 * the run.
 */
#include "application/catalog/starter_catalog.h"

#include "application/catalog/catalog_api.h"
#include "domain/errors.h"
#include "domain/text_folding.h"

#include <QHash>
#include <deque>
#include <utility>

namespace almacenario {

namespace {

StarterCategory node(const char* name, std::vector<StarterCategory> children = {}) {
    return StarterCategory{QString::fromUtf8(name), std::move(children)};
}

// A name may occur only once in the whole tree, not just once per branch, because categories are
// matched by name alone. A second "Adhesivos" under another parent would be counted as reused and
// as a conflict, and never created.
std::vector<StarterCategory> build_category_tree() {
    return {
        node("Electrónica", {node("Componentes electrónicos"), node("Cableado electrónico"),
                             node("Conectores electrónicos")}),
        node("Fontanería", {node("Racores de fontanería"), node("Tuberías y mangueras"),
                            node("Válvulas y grifería"), node("Juntas y sellado")}),
        node("Electricidad", {node("Cables eléctricos"), node("Terminales eléctricos"),
                              node("Mecanismos eléctricos"), node("Protecciones eléctricas")}),
        node("Soldadura",
             {node("Soldadura MMA", {node("Electrodos MMA")}),
              node("Soldadura MIG/MAG",
                   {node("Hilo MIG/MAG"), node("Puntas de contacto MIG/MAG"), node("Toberas MIG/MAG")}),
              node("Soldadura TIG", {node("Tungstenos TIG"), node("Varillas TIG"), node("Cerámicas TIG")}),
              node("Soldadura de estaño", {node("Estaño"), node("Decapante / flux"), node("Pasta térmica"),
                                           node("Cinta térmica")})}),
        node("Madera",
             {node("Madera maciza"), node("Tableros"), node("Listones"), node("Herrajes para madera")}),
        node("Herramientas", {node("Herramientas manuales"), node("Medición y comprobación"),
                              node("Corte manual"), node("Sujeción")}),
        node("Herramientas eléctricas",
             {node("Con cable"), node("Sin cable", {node("Herramientas 10,8 V"), node("Herramientas 20 V")}),
              node("Baterías", {node("Baterías 10,8 V"), node("Baterías 20 V")}),
              node("Cargadores", {node("Cargadores 10,8 V"), node("Cargadores 20 V")})}),
        node("Consumibles",
             {node("Abrasivos",
                   {node("Lijas"), node("Discos de corte"), node("Discos de desbaste"), node("Discos flap")}),
              node("Fijación", {node("Tornillos"), node("Tuercas"), node("Arandelas"), node("Remaches")}),
              node("Adhesivos y selladores",
                   {node("Teflón"), node("Siliconas y selladores"), node("Adhesivos")}),
              node("Lubricantes"), node("Limpieza")}),
        node("Neumática", {node("Racores neumáticos"), node("Tubo neumático"), node("Válvulas neumáticas")}),
        node("Seguridad y EPI",
             {node("Guantes"), node("Gafas y pantallas"), node("Protección respiratoria")}),
        node("Pintura y acabado",
             {node("Pinturas"), node("Imprimaciones"), node("Disolventes"), node("Brochas y rodillos")}),
        node("Recambios",
             {node("Recambios mecánicos"), node("Recambios eléctricos"), node("Recambios electrónicos")}),
        node("Almacenaje", {node("Cajas y maletines"), node("Organizadores")}),
    };
}

// Pads with zeros to at least two digits: 3 gives "03" and 10 stays "10". The result becomes part
// of location codes, which later runs look up first.
QString two_digits(int number) {
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

class CategorySeeder {
public:
    CategorySeeder(CatalogApi& catalog, StarterCatalogResult& result) : catalog_(catalog), result_(result) {
        // Inactive categories are loaded too, so that they are found and reactivated instead of
        // being created a second time.
        for (const Category& category : catalog_.list_categories(true)) {
            // Names are unique ignoring ASCII case only; under full folding the first in tree order wins.
            const QString key = fold_case(category.name);
            if (!by_name_.contains(key)) {
                by_name_.insert(key, category);
            }
        }
    }

    // Children go under whichever row place() settled on. If that row sits elsewhere in the user's
    // own tree, its missing children are added there.
    void seed(const std::vector<StarterCategory>& nodes, std::optional<Id> parent_id) {
        for (const StarterCategory& starter : nodes) {
            const Id id = place(starter, parent_id);
            seed(starter.children, id);
        }
    }

private:
    Id place(const StarterCategory& starter, std::optional<Id> parent_id) {
        const QString key = fold_case(starter.name);
        if (auto found = by_name_.find(key); found != by_name_.end()) {
            Category& existing = found.value();
            ++result_.reused_categories;
            // Top categories carry no parent, so an existing one nested under any category also
            // counts as a conflict.
            if (existing.parent_id != parent_id) {
                ++result_.category_conflicts;
            }
            // Since parents are handled first, a branch that is inactive as a whole can come back
            // from the top down: the parent has been tried by the time its children are.
            if (!existing.active) {
                // The change is made on a copy, so the indexed row still shows the stored state if
                // the update is refused.
                Category reactivated = existing;
                reactivated.active = true;
                try {
                    existing = catalog_.update_category(reactivated);
                } catch (const InventoryError&) {
                    // Refused (for example under an inactive parent): the row is used as it is.
                }
            }
            return existing.id;
        }
        const Category created = catalog_.create_category({.name = starter.name, .parent_id = parent_id});
        // Indexed at once, so the same name later in this run finds this row.
        by_name_.insert(key, created);
        ++result_.created_categories;
        return created.id;
    }

    CatalogApi& catalog_;
    StarterCatalogResult& result_;
    QHash<QString, Category> by_name_;
};

// Matches a location by code first, then by name under the same parent. Unlike categories, a code
// match under a different parent is reused without being counted as a conflict.
class LocationSeeder {
public:
    LocationSeeder(CatalogApi& catalog, StarterCatalogResult& result) : catalog_(catalog), result_(result) {
        for (const Location& location : catalog_.list_locations(true)) {
            remember(location);
        }
    }

    // Returns the id of the matching or new location. A match keeps its own code, name, type and
    // parent; the arguments are used in full only for a creation.
    Id ensure(std::optional<Id> parent_id, const QString& code, const QString& name, const QString& type) {
        if (Location* existing = find(parent_id, code, name)) {
            ++result_.reused_locations;
            if (!existing->active) {
                Location reactivated = *existing;
                reactivated.active = true;
                try {
                    *existing = catalog_.update_location(reactivated);
                } catch (const InventoryError&) {
                    // Refused (for example under an inactive parent): the row is used as it is.
                }
            }
            return existing->id;
        }
        const Location created = catalog_.create_location(
            {.parent_id = parent_id, .code = code, .name = name, .location_type = type});
        ++result_.created_locations;
        remember(created);
        return created.id;
    }

private:
    // The parent is part of the key because level names repeat on each shelf: "Balda 1" under
    // parent 7 is keyed as "7/" plus the folded name. An id contains no slash, so keys of
    // different parents cannot collide.
    static QString name_key(std::optional<Id> parent_id, const QString& name) {
        return (parent_id ? QString::number(*parent_id) : QStringLiteral("root")) + QLatin1Char('/') +
               fold_case(name);
    }

    // When two rows share a key, the first one listed keeps it.
    void remember(const Location& location) {
        const qsizetype index = static_cast<qsizetype>(rows_.size());
        rows_.push_back(location);
        // Rows without a code are reachable by name only; otherwise they would all compete for one
        // empty key.
        if (location.code && !location.code->isEmpty()) {
            const QString code_key = fold_case(*location.code);
            if (!by_code_.contains(code_key)) {
                by_code_.insert(code_key, index);
            }
        }
        const QString key = name_key(location.parent_id, location.name);
        if (!by_name_.contains(key)) {
            by_name_.insert(key, index);
        }
    }

    // Returns a pointer into rows_, through which ensure() refreshes the remembered row after a
    // reactivation, or null when nothing matches.
    Location* find(std::optional<Id> parent_id, const QString& code, const QString& name) {
        if (auto found = by_code_.find(fold_case(code)); found != by_code_.end()) {
            return &rows_[static_cast<std::size_t>(found.value())];
        }
        // Catches a location entered by hand with the expected name but another code or none.
        if (auto found = by_name_.find(name_key(parent_id, name)); found != by_name_.end()) {
            return &rows_[static_cast<std::size_t>(found.value())];
        }
        return nullptr;
    }

    CatalogApi& catalog_;
    StarterCatalogResult& result_;
    // Rows are only appended, never removed or reordered, so the positions held in both indexes
    // stay valid.
    std::deque<Location> rows_;
    QHash<QString, qsizetype> by_code_;
    QHash<QString, qsizetype> by_name_;
};

}  // namespace

// Built during static initialisation, so initialisers of globals in other source files must not
// rely on it.
const std::vector<StarterCategory> CATEGORY_TREE = build_category_tree();

StarterCatalogResult ensure_starter_catalog(CatalogApi& catalog) {
    StarterCatalogResult result;
    CategorySeeder(catalog, result).seed(CATEGORY_TREE, std::nullopt);

    // Created once and kept for all the calls below, so the existing locations are listed a single
    // time.
    LocationSeeder locations(catalog, result);
    const Id warehouse = locations.ensure(std::nullopt, QStringLiteral("ALM-01"),
                                          QStringLiteral("Almacén principal"), QStringLiteral("Almacén"));
    // Shelves count from 1 while the array counts from 0. Shelf 3 reads entry 2, which is 6, and
    // gets EST-03-BAL-01 to EST-03-BAL-06.
    for (int shelf = 1; shelf <= static_cast<int>(SHELF_LEVELS.size()); ++shelf) {
        const QString shelf_code = QStringLiteral("EST-") + two_digits(shelf);
        const Id shelf_id = locations.ensure(
            warehouse, shelf_code, QStringLiteral("Estantería %1").arg(shelf), QStringLiteral("Estantería"));
        for (int level = 1; level <= SHELF_LEVELS[static_cast<std::size_t>(shelf - 1)]; ++level) {
            locations.ensure(shelf_id, shelf_code + QStringLiteral("-BAL-") + two_digits(level),
                             QStringLiteral("Balda %1").arg(level), QStringLiteral("Balda"));
        }
    }
    const Id cases = locations.ensure(warehouse, QStringLiteral("METABO"), QStringLiteral("Cajas Metabo"),
                                      QStringLiteral("Grupo de cajas"));
    for (int box = 1; box <= 10; ++box) {
        locations.ensure(cases, QStringLiteral("METABO-") + two_digits(box),
                         QStringLiteral("Caja Metabo %1").arg(box), QStringLiteral("Caja"));
    }
    // In a completed run, created and reused locations add up to 43: the warehouse, 5 shelves, 26
    // levels, the case group and 10 cases.
    return result;
}

}  // namespace almacenario
