// A stock entry registered through InventoryService on the real SQLite stores (checks of article,
// unit and location, location resolution, the insert with its stock triggers and the read-back),
// against the bare movement insert on one persistent raw SQLite connection on the same schema.
#include "application/inventory/inventory_service.h"
#include "bench_support.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace almacenario::bench {
namespace {

void BM_RegisterEntry_Service(benchmark::State& state) {
    BenchDatabase fixture;
    const auto catalog = std::make_shared<SQLiteCatalogRepository>(fixture.database);
    const auto locations = std::make_shared<SQLiteLocationRepository>(fixture.database);
    InventoryService inventory(catalog, locations,
                               std::make_shared<SQLiteMaterialRepository>(fixture.database),
                               std::make_shared<SQLiteStockRepository>(fixture.database));
    // No location given: the service resolves the article's usual one.
    const MovementDetails details{.reference = QStringLiteral("bench")};
    for (auto _ : state) {
        benchmark::DoNotOptimize(inventory.register_entry(fixture.material_id, 1.0, details));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RegisterEntry_Service)->Unit(benchmark::kMicrosecond);

// The parts of the service path: the movement store's insert alone, and each read the checks make.
void BM_RegisterEntry_StoreInsertOnly(benchmark::State& state) {
    BenchDatabase fixture;
    SQLiteStockRepository stock(fixture.database);
    const NewMovement movement{.material_id = fixture.material_id,
                               .movement_type = MovementType::Entry,
                               .delta = 1.0,
                               .reference = QStringLiteral("bench"),
                               .location_id = fixture.location_id};
    for (auto _ : state) {
        benchmark::DoNotOptimize(stock.add_movement(movement));
    }
}
BENCHMARK(BM_RegisterEntry_StoreInsertOnly)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_ReadArticle(benchmark::State& state) {
    BenchDatabase fixture;
    SQLiteMaterialRepository materials(fixture.database);
    for (auto _ : state) {
        benchmark::DoNotOptimize(materials.get_material(fixture.material_id));
    }
}
BENCHMARK(BM_RegisterEntry_ReadArticle)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_ReadUnitAndLocation(benchmark::State& state) {
    BenchDatabase fixture;
    SQLiteCatalogRepository catalog(fixture.database);
    SQLiteLocationRepository locations(fixture.database);
    for (auto _ : state) {
        benchmark::DoNotOptimize(catalog.get_unit(1));
        benchmark::DoNotOptimize(locations.get_location(fixture.location_id));
    }
}
BENCHMARK(BM_RegisterEntry_ReadUnitAndLocation)->Unit(benchmark::kMicrosecond);

void BM_RegisterEntry_RawPersistentConnection(benchmark::State& state) {
    run_raw_movement_insert(state);
}
BENCHMARK(BM_RegisterEntry_RawPersistentConnection)->Unit(benchmark::kMicrosecond);

// Console output as usual, and the time per iteration of every run kept for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.iterations > 0) {
                seconds_per_iteration[run.benchmark_name()] = run.real_accumulated_time / run.iterations;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> seconds_per_iteration;
};

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    almacenario::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& times = reporter.seconds_per_iteration;
    const auto service = times.find("BM_RegisterEntry_Service");
    const auto raw = times.find("BM_RegisterEntry_RawPersistentConnection");
    if (service != times.end() && raw != times.end() && raw->second > 0) {
        std::printf("register_entry through the service: %.1f us, raw insert: %.1f us, ratio %.1fx\n",
                    service->second * 1e6, raw->second * 1e6, service->second / raw->second);
    }
    return 0;
}
