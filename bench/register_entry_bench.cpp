// A stock entry registered through InventoryService on the real SQLite stores, on a realistic
// catalogue (105 categories, 200 locations, 100,000 articles): checks of article, unit and location,
// location resolution, the insert with its stock triggers and the read-back. The baseline is the bare
// movement insert on one persistent raw SQLite connection to the same database, measured in the same
// run; the parts of the service path are measured on their own for scale.
#include "application/inventory/inventory_service.h"
#include "bench_support.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;

// The catalogue and an article with a category and a usual location three levels deep.
struct Catalogue {
    EmptyBenchDatabase fixture;
    Id material_id = 0;
    Id location_id = 0;

    Catalogue() {
        build_large_catalogue(*fixture.database, {.articles = ARTICLES});
        material_id = article_with_category_and_location(*fixture.database);
        location_id =
            SQLiteMaterialRepository(fixture.database).get_material(material_id).location_id.value();
    }
};

Catalogue& catalogue() {
    static Catalogue instance;
    return instance;
}

void BM_RegisterEntry_Service(benchmark::State& state) {
    Catalogue& c = catalogue();
    const auto catalog = std::make_shared<SQLiteCatalogRepository>(c.fixture.database);
    const auto locations = std::make_shared<SQLiteLocationRepository>(c.fixture.database);
    InventoryService inventory(catalog, locations,
                               std::make_shared<SQLiteMaterialRepository>(c.fixture.database),
                               std::make_shared<SQLiteStockRepository>(c.fixture.database));
    // No location given: the service resolves the article's usual one.
    const MovementDetails details{.reference = QStringLiteral("bench")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(inventory.register_entry(c.material_id, 1.0, details));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterEntry_Service)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_StoreInsertOnly(benchmark::State& state) {
    Catalogue& c = catalogue();
    SQLiteStockRepository stock(c.fixture.database);
    const NewMovement movement{.material_id = c.material_id,
                               .movement_type = MovementType::Entry,
                               .delta = 1.0,
                               .reference = QStringLiteral("bench"),
                               .location_id = c.location_id};
    for (auto _ : state) {
        benchmark::DoNotOptimize(stock.add_movement(movement));
    }
}
BENCHMARK(BM_RegisterEntry_StoreInsertOnly)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_ReadArticle(benchmark::State& state) {
    Catalogue& c = catalogue();
    SQLiteMaterialRepository materials(c.fixture.database);
    for (auto _ : state) {
        benchmark::DoNotOptimize(materials.get_material(c.material_id));
    }
}
BENCHMARK(BM_RegisterEntry_ReadArticle)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_ReadLocation(benchmark::State& state) {
    Catalogue& c = catalogue();
    SQLiteLocationRepository locations(c.fixture.database);
    for (auto _ : state) {
        benchmark::DoNotOptimize(locations.get_location(c.location_id));
    }
}
BENCHMARK(BM_RegisterEntry_ReadLocation)->Unit(benchmark::kMicrosecond);

// The floor of any store read: a fresh connection and one row looked up by its key.
void BM_RegisterEntry_ConnectionFloor(benchmark::State& state) {
    Catalogue& c = catalogue();
    for (auto _ : state) {
        benchmark::DoNotOptimize(c.fixture.database->read([&](Connection& connection) {
            return connection.query_int64(QStringLiteral("SELECT id FROM locations WHERE id = ?"),
                                          c.location_id);
        }));
    }
}
BENCHMARK(BM_RegisterEntry_ConnectionFloor)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_RawPersistentConnection(benchmark::State& state) {
    Catalogue& c = catalogue();
    run_raw_movement_insert(state, *c.fixture.database, c.material_id, c.location_id);
}
BENCHMARK(BM_RegisterEntry_RawPersistentConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"register_entry / raw persistent insert, 100,000 articles (goal <= 6x)", "BM_RegisterEntry_Service",
          "BM_RegisterEntry_RawPersistentConnection"},
         {"movement store insert / raw persistent insert", "BM_RegisterEntry_StoreInsertOnly",
          "BM_RegisterEntry_RawPersistentConnection"},
         {"article read / raw persistent insert", "BM_RegisterEntry_ReadArticle",
          "BM_RegisterEntry_RawPersistentConnection"}});
}
