// list_movements(…, 200): on an article with 100,000 movements against one with 200, and on the
// whole ledger of 1,000,000 movements against one of 10,000. The cost should follow the page, not
// the history, so both ratios should stay close to 1. For scale, the running total as a correlated
// sum over the article's history (the naive way) is measured on the same 100,000-movement article.
#include "bench_support.h"

#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>

namespace almacenario::bench {
namespace {

constexpr int PAGE = 200;
constexpr Id BUSY_ARTICLE = 1;   // every 10th movement: 100,000 of 1,000,000
constexpr Id QUIET_ARTICLE = 2;  // every 5,000th movement: 200 of 1,000,000

// A ledger of `movements` rows over `articles` articles, bulk-inserted in one statement (the stock
// triggers still check and apply every row). In the large ledger article 1 receives every 10th
// movement and article 2 every 5,000th. Ids run in blocks of 1,000: two blocks of entries (+2), then
// one of exits (-1), so every article always holds more than it loses. Every 4th entry is located;
// exits are not, so no row can be refused.
struct Ledger {
    EmptyBenchDatabase fixture;

    Ledger(int movements, int articles) {
        const double seconds = seconds_to_run([&] {
            fixture.database->write([&](Connection& c) {
                c.execute_script(
                    QStringLiteral("INSERT INTO locations (name) VALUES ('Almacén');"
                                   "INSERT INTO locations (name, parent_id) VALUES ('Estante', 1);"));
                c.execute(QStringLiteral(
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                              " INSERT INTO materials (sku, name, unit_id)"
                              " SELECT printf('MAT-%06d', i), printf('Artículo %d', i), 1 FROM n"),
                          articles);
                c.execute(
                    QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1),"
                        " picked(i, material_id, leaving) AS ("
                        "  SELECT i, CASE WHEN i % 10 = 0 THEN 1 WHEN i % 5000 = 1 THEN 2"
                        "                 ELSE 3 + i % (?2 - 2) END,"
                        "         (i / 1000) % 3 = 2 FROM n)"
                        " INSERT INTO movements (material_id, movement_type, delta, reference, location_id)"
                        " SELECT material_id, CASE WHEN leaving THEN 'salida' ELSE 'entrada' END,"
                        "        CASE WHEN leaving THEN -1 ELSE 2 END, printf('REF-%d', i),"
                        "        CASE WHEN NOT leaving AND i % 4 = 0 THEN 2 END"
                        " FROM picked"),
                    movements, articles);
            });
        });
        std::fprintf(stderr, "ledger of %d movements built in %.1f s\n", movements, seconds);
    }
};

Ledger& large_ledger() {
    static Ledger ledger(1000000, 1000);
    return ledger;
}

Ledger& small_ledger() {
    static Ledger ledger(10000, 100);
    return ledger;
}

void run_store(benchmark::State& state, Ledger& ledger, std::optional<Id> material) {
    SQLiteStockRepository repository(ledger.fixture.database);
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<Movement> page = repository.list_movements(material, PAGE);
        rows = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ListMovements_Article_100kHistory(benchmark::State& state) {
    run_store(state, large_ledger(), BUSY_ARTICLE);
}
void BM_ListMovements_Article_200History(benchmark::State& state) {
    run_store(state, large_ledger(), QUIET_ARTICLE);
}
void BM_ListMovements_Ledger_1M(benchmark::State& state) {
    run_store(state, large_ledger(), std::nullopt);
}
void BM_ListMovements_Ledger_10k(benchmark::State& state) {
    run_store(state, small_ledger(), std::nullopt);
}

// The floor of any store operation: a fresh connection (which reads the schema) and one row lookup.
void BM_DatabaseRead_Floor(benchmark::State& state) {
    Database& database = *small_ledger().fixture.database;
    for (auto _ : state) {
        benchmark::DoNotOptimize(database.read([](Connection& c) {
            return c.query_int64(QStringLiteral("SELECT id FROM movements WHERE id = 1"));
        }));
    }
}

// The newest 200 rows of the busy article with a correlated running-total sum per row.
void BM_RawSql_CorrelatedRunningTotal_Article_100kHistory(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(large_ledger().fixture.database->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT mv.id, (SELECT SUM(p.delta) FROM movements p"
                       " WHERE p.material_id = mv.material_id AND p.id <= mv.id)"
                       " FROM movements mv WHERE mv.material_id = ? ORDER BY mv.id DESC LIMIT 200",
                       -1, &stmt, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, BUSY_ARTICLE);
        double total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            total += sqlite3_column_double(stmt, 1);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

BENCHMARK(BM_ListMovements_Article_100kHistory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListMovements_Article_200History)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListMovements_Ledger_1M)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ListMovements_Ledger_10k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DatabaseRead_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSql_CorrelatedRunningTotal_Article_100kHistory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"article page: 100,000-movement history / 200-movement history",
          "BM_ListMovements_Article_100kHistory", "BM_ListMovements_Article_200History"},
         {"whole-ledger page: 1,000,000 movements / 10,000 movements", "BM_ListMovements_Ledger_1M",
          "BM_ListMovements_Ledger_10k"},
         {"whole-ledger page of the 1,000,000 ledger / connection floor", "BM_ListMovements_Ledger_1M",
          "BM_DatabaseRead_Floor"},
         {"correlated running total / store, 100,000-movement article",
          "BM_RawSql_CorrelatedRunningTotal_Article_100kHistory", "BM_ListMovements_Article_100kHistory"}});
}
