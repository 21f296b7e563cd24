// A movement insert through Database::write (a fresh connection per operation, as the program
// works) against the same insert on one persistent raw SQLite connection, on the real schema.
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace almacenario::bench {
namespace {

const char* const kInsert =
    "INSERT INTO movements (material_id, movement_type, delta, reference, notes, location_id) "
    "VALUES (?, 'entrada', 1.0, 'bench', '', ?)";

void BM_MovementInsert_DatabaseWrite(benchmark::State& state) {
    BenchDatabase fixture;
    for (auto _ : state) {
        fixture.database->write([&](Connection& c) {
            c.execute(QString::fromLatin1(kInsert), fixture.material_id, fixture.location_id);
        });
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MovementInsert_DatabaseWrite)->Unit(benchmark::kMicrosecond);

void BM_MovementInsert_RawPersistentConnection(benchmark::State& state) {
    BenchDatabase fixture;
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.database->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(stmt, 1, fixture.material_id);
        sqlite3_bind_int64(stmt, 2, fixture.location_id);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
        sqlite3_reset(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations());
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
