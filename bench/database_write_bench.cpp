// A movement insert through Database::write (a fresh connection per operation, as the program
// works) against the same insert on one persistent raw SQLite connection, on the real schema.
#include "bench_support.h"

#include <benchmark/benchmark.h>

namespace almacenario::bench {
namespace {

void BM_MovementInsert_DatabaseWrite(benchmark::State& state) {
    BenchDatabase fixture;
    for (auto _ : state) {
        fixture.database->write([&](Connection& c) {
            c.execute(QString::fromLatin1(MOVEMENT_INSERT_SQL), fixture.material_id, fixture.location_id);
        });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovementInsert_DatabaseWrite)->Unit(benchmark::kMicrosecond);

void BM_MovementInsert_RawPersistentConnection(benchmark::State& state) {
    BenchDatabase fixture;
    run_raw_movement_insert(state, *fixture.database, fixture.material_id, fixture.location_id);
}
BENCHMARK(BM_MovementInsert_RawPersistentConnection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"Database::write over persistent raw connection", "BM_MovementInsert_DatabaseWrite",
          "BM_MovementInsert_RawPersistentConnection"}});
}
