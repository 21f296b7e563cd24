// What the start-up check of the database file costs on a large database: a catalogue of 100,000
// articles with 1,000,000 movements, checked the way start-up does (quick check and migration ledger
// on the file as it is, then the pending-migration pass), against the bare PRAGMA quick_check.
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <cstdio>

namespace almacenario::bench {
namespace {

constexpr int MOVEMENTS = 1'000'000;

// Built once for both benchmarks; closed so that start-up opens it as between sessions.
EmptyBenchDatabase& large_database() {
    static EmptyBenchDatabase* fixture = [] {
        auto* built = new EmptyBenchDatabase();
        build_large_catalogue(*built->database, {.articles = 100000});
        const double seconds = seconds_to_run([&] {
            built->database->write([](Connection& c) {
                const std::int64_t present = *c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements"));
                c.execute(QStringLiteral(
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                              " INSERT INTO movements (material_id, movement_type, delta, location_id)"
                              " SELECT m.id, 'entrada', 1, m.location_id FROM n JOIN materials AS m"
                              " ON m.id = 1 + n.i % 100000"),
                          static_cast<std::int64_t>(MOVEMENTS) - present);
            });
            built->database->read(
                [](Connection& c) { c.execute_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        });
        built->database->release_anchor();
        std::fprintf(stderr, "%d movements in %.1f s, file of %.0f MB\n", MOVEMENTS, seconds,
                     static_cast<double>(QFileInfo(built->database->path()).size()) / 1e6);
        return built;
    }();
    return *fixture;
}

void BM_StartupCheck_Initialize(benchmark::State& state) {
    const QString path = large_database().database->path();
    for (auto _ : state) {
        Database database(path);
        database.initialize();
    }
}
BENCHMARK(BM_StartupCheck_Initialize)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartupCheck_QuickCheckOnly(benchmark::State& state) {
    const QByteArray path = large_database().database->path().toUtf8();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA quick_check(1)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}
BENCHMARK(BM_StartupCheck_QuickCheckOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace almacenario::bench

BENCHMARK_MAIN();
