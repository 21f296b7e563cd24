// The commercial store on realistic data:
// - list_trade_documents with 1,000 and 100,000 documents (5 lines each): the page of ids is chosen before
//   aggregating, so the default page costs about the same on both; a "#id" search reads one document;
// - record_trade_document of 10 lines through the service and through the store, against the same inserts
//   (document, movements with their triggers, cost state, lines) on one persistent raw SQLite connection;
// - list_location_balances and the recursive list_location_contents on the 200-location tree with 100,000
//   articles.
#include "app/build_services.h"
#include "application/catalog/catalog_service.h"
#include "application/commercial/commercial_service.h"
#include "application/inventory/inventory_service.h"
#include "bench_support.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int LINES_PER_DOCUMENT = 5;
constexpr int ARTICLES = 50;

// A database with `documents` trade documents of five lines each over 50 articles.
std::unique_ptr<EmptyBenchDatabase> trade_history(int documents) {
    auto fixture = std::make_unique<EmptyBenchDatabase>();
    const double seconds = seconds_to_run([&] {
        fixture->database->write([&](Connection& c) {
            c.execute(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                               " INSERT INTO materials (sku, name, unit_id) SELECT printf('ART-%03d', i),"
                               " printf('Artículo %d', i), 1 FROM n"),
                ARTICLES);
            // The type follows i % 3, so the three types come in almost equal numbers. Documents
            // lie 7 minutes apart: the first at 00:07 on 2020-01-01, the 100,000th 700,000 minutes
            // after that midnight, in May 2021. No two share a time, which leaves a date order
            // without ties.
            c.execute(
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                    " INSERT INTO trade_documents (document_type, customer_name, reference, occurred_at)"
                    " SELECT CASE i % 3 WHEN 0 THEN 'compra' WHEN 1 THEN 'venta' ELSE 'perdida' END,"
                    " printf('Cliente %d', i % 300), printf('REF-%d', i),"
                    " datetime('2020-01-01', printf('+%d minutes', i * 7)) FROM n"),
                documents);
            // The cross join gives each document the rows j = 0 to 4. Document 1 names articles 6
            // to 10 and document 10 articles 1 to 5: a document never repeats an article, and ten
            // in a row cover all 50. The amounts agree with each other: 2 * 150 = 300 net, 63 VAT,
            // 363 gross; a sale with cost 200 earns 100, a loss is -200 and a purchase has
            // neither.
            c.execute(
                QStringLiteral("WITH RECURSIVE k(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM k WHERE j < ?)"
                               " INSERT INTO trade_lines (document_id, material_id, quantity, unit_net_cents,"
                               " net_total_cents, vat_total_cents, gross_total_cents, cost_basis_net_cents,"
                               " result_net_cents)"
                               " SELECT d.id, 1 + (d.id * 5 + k.j) % ?, 2, 150, 300, 63, 363,"
                               " CASE WHEN d.document_type = 'compra' THEN NULL ELSE 200 END,"
                               " CASE d.document_type WHEN 'venta' THEN 100 WHEN 'perdida' THEN -200 END"
                               " FROM trade_documents AS d, k ORDER BY d.id, k.j"),
                LINES_PER_DOCUMENT - 1, ARTICLES);
        });
        // Moves the rows out of the write-ahead log into the database file, so the timed reads
        // start from a file at rest. It counts towards the build time printed below.
        fixture->database->read(
            [](Connection& c) { c.execute_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
    });
    std::fprintf(stderr, "%d documents with %d lines built in %.1f s\n", documents,
                 documents * LINES_PER_DOCUMENT, seconds);
    return fixture;
}

// Builds each size at first use and keeps it until the program ends. The library may enter a
// benchmark function several times while it settles the number of iterations, and without the
// cache each entry would build the documents again. Benchmarks that ask for 100,000 share one
// database, so they must not write to it.
EmptyBenchDatabase& history(int documents) {
    static std::map<int, std::unique_ptr<EmptyBenchDatabase>> built;
    auto& slot = built[documents];
    if (!slot) {
        slot = trade_history(documents);
    }
    return *slot;
}

void BM_ListTradeDocuments(benchmark::State& state) {
    SQLiteCommercialGateway gateway(history(static_cast<int>(state.range(0))).database);
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway.list_trade_documents({}));
    }
}
BENCHMARK(BM_ListTradeDocuments)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FindTradeDocumentByNumber(benchmark::State& state) {
    SQLiteCommercialGateway gateway(history(100000).database);
    for (auto _ : state) {
        // Ids run from 1 to 100,000, so number 54321 names an existing document and the search has
        // one to return.
        benchmark::DoNotOptimize(gateway.list_trade_documents({.search = QStringLiteral("#54321")}));
    }
}
BENCHMARK(BM_FindTradeDocumentByNumber)->Unit(benchmark::kMicrosecond);

// ---- recording ----

constexpr int DOCUMENT_LINES = 10;

// Ten articles of its own in a new database for each entry into a benchmark, so what one benchmark
// writes is not there for the next. Within a run the tables still grow with every recorded
// document.
struct RecordingFixture {
    RecordingFixture() {
        database.database->write([&](Connection& c) {
            for (int i = 0; i < DOCUMENT_LINES; ++i) {
                c.execute(QStringLiteral(
                              "INSERT INTO materials (sku, name, unit_id, location_id) VALUES (?, ?, 1, ?)"),
                          QStringLiteral("LIN-%1").arg(i), QStringLiteral("Línea %1").arg(i),
                          database.location_id);
                articles.push_back(c.last_insert_id());
            }
        });
    }
    BenchDatabase database;
    std::vector<Id> articles;
};

// Takes the whole path through the service: price and discount arrive as "1.25" and 5 percent,
// where the store benchmark passes 125 cents and 500 basis points, so the gap between the two
// shows the service's own share.
void BM_RecordTradeDocument_Service(benchmark::State& state) {
    RecordingFixture fixture;
    const auto& db = fixture.database.database;
    const WiredServices wired = wire_services(db);
    CommercialService& commercial = *wired.commercial;
    TradeDocumentRequest request{.document_type = QStringLiteral("compra"),
                                 .reference = QStringLiteral("ALB-1")};
    for (Id article : fixture.articles) {
        request.lines.push_back(
            {.material_id = article, .quantity = 3, .unit_net = "1.25", .discount_percent = 5});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(commercial.record_trade_document(request));
    }
}
BENCHMARK(BM_RecordTradeDocument_Service)->Unit(benchmark::kMicrosecond);

void BM_RecordTradeDocument_Store(benchmark::State& state) {
    RecordingFixture fixture;
    SQLiteCommercialGateway gateway(fixture.database.database);
    TradeDocumentValues document{.document_type = DocumentType::Compra,
                                 .reference = QStringLiteral("ALB-1"),
                                 .occurred_at = QStringLiteral("2026-03-01 10:00:00")};
    for (Id article : fixture.articles) {
        document.lines.push_back(
            {.material_id = article, .quantity = 3, .unit_net_cents = 125, .discount_basis_points = 500});
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway.record_trade_document(document));
    }
}
BENCHMARK(BM_RecordTradeDocument_Store)->Unit(benchmark::kMicrosecond);

void BM_RecordTradeDocument_RawPersistentConnection(benchmark::State& state) {
    RecordingFixture fixture;
    sqlite3* db = nullptr;
    sqlite3_open_v2(fixture.database.database->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                 nullptr, nullptr);
    // The figures are worked out beforehand: 3 * 125 = 375, less 5% is 356.25, stored as 356; 21%
    // of that is 74.76, stored as 75, and 356 + 75 = 431. A change to quantity, price or discount
    // in the other two benchmarks has to be carried over here, or the ratios compare different
    // documents.
    const char* const sql[] = {
        "INSERT INTO trade_documents (document_type, reference, occurred_at) VALUES ('compra', 'ALB-1',"
        " '2026-03-01 10:00:00')",
        "INSERT INTO movements (material_id, movement_type, delta, reference, notes, location_id)"
        " VALUES (?1, 'entrada', 3, 'ALB-1', 'compra:', ?2)",
        "INSERT INTO material_cost_state (material_id, quantity, total_cost_net_cents) VALUES (?1, 3, 356)"
        " ON CONFLICT (material_id) DO UPDATE SET quantity = quantity + 3,"
        " total_cost_net_cents = total_cost_net_cents + 356, updated_at = CURRENT_TIMESTAMP",
        "INSERT INTO trade_lines (document_id, material_id, quantity, unit_net_cents, vat_basis_points,"
        " discount_basis_points, net_total_cents, vat_total_cents, gross_total_cents, location_id, "
        "movement_id)"
        " VALUES (?1, ?2, 3, 125, 2100, 500, 356, 75, 431, ?3, ?4)",
    };
    sqlite3_stmt* statements[4] = {};
    for (int i = 0; i < 4; ++i) {
        sqlite3_prepare_v2(db, sql[i], -1, &statements[i], nullptr);
    }
    auto run = [&](sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE) {
            state.SkipWithError(sqlite3_errmsg(db));
        }
        sqlite3_reset(statement);
    };
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        run(statements[0]);
        // Read before any movement goes in, because each insert replaces this value; the lines
        // need it for document_id.
        const sqlite3_int64 document = sqlite3_last_insert_rowid(db);
        for (Id article : fixture.articles) {
            sqlite3_bind_int64(statements[1], 1, article);
            sqlite3_bind_int64(statements[1], 2, fixture.database.location_id);
            run(statements[1]);
            // Rows inserted by the movement's triggers do not count here: once a trigger ends
            // SQLite restores the value, so this is the movement's own id. It has to be read
            // before the cost state insert.
            const sqlite3_int64 movement = sqlite3_last_insert_rowid(db);
            // The first round inserts 3 units and 356 cents; from the second on the conflict
            // clause adds to the row, so two documents leave 6 and 712.
            sqlite3_bind_int64(statements[2], 1, article);
            run(statements[2]);
            sqlite3_bind_int64(statements[3], 1, document);
            sqlite3_bind_int64(statements[3], 2, article);
            sqlite3_bind_int64(statements[3], 3, fixture.database.location_id);
            sqlite3_bind_int64(statements[3], 4, movement);
            run(statements[3]);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses a connection that still has prepared statements, so they go first.
    for (sqlite3_stmt* statement : statements) {
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RecordTradeDocument_RawPersistentConnection)->Unit(benchmark::kMicrosecond);

// ---- stock per location on the large catalogue ----

EmptyBenchDatabase& large_catalogue() {
    // The initialiser of a function static runs once, on the first call; both location benchmarks
    // then read the same catalogue with the default 100,000 articles.
    static std::unique_ptr<EmptyBenchDatabase> fixture = [] {
        auto built = std::make_unique<EmptyBenchDatabase>();
        build_large_catalogue(*built->database, {});
        return built;
    }();
    return *fixture;
}

void BM_ListLocationBalances(benchmark::State& state) {
    SQLiteCommercialGateway gateway(large_catalogue().database);
    Id article = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway.list_location_balances(article));
        // Moves on to another article each time and wraps from 100000 to 1, so the ids stay within
        // the default catalogue size; a catalogue of another size needs its own figure here.
        article = article % 100000 + 1;
    }
}
BENCHMARK(BM_ListLocationBalances)->Unit(benchmark::kMicrosecond);

// Location 1 is the first warehouse (7 shelves > 6 levels below it, about a quarter of the articles);
// location 3 is a level under it.
void BM_ListLocationContents(benchmark::State& state) {
    SQLiteCommercialGateway gateway(large_catalogue().database);
    const bool recursive = state.range(0) == 1;
    std::size_t rows = 0;
    // The result is freed at the end of each iteration, inside the measured time; the counter
    // shows the row count of the last one.
    for (auto _ : state) {
        const auto contents = gateway.list_location_contents(recursive ? 1 : 3, recursive);
        rows = contents.size();
        benchmark::DoNotOptimize(contents);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListLocationContents)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace almacenario::bench

// The names must equal what the library reports, argument included, such as /100000; a name
// without a match drops its ratio silently. The first ratio puts the same request to a history a
// hundred times longer, so a value near 1 means the cost does not grow with the documents.
int main(int argc, char** argv) {
    using almacenario::bench::Ratio;
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {
            Ratio{"list_trade_documents 100k vs 1k documents", "BM_ListTradeDocuments/100000",
                  "BM_ListTradeDocuments/1000"},
            Ratio{"record_trade_document (10 lines), service vs raw", "BM_RecordTradeDocument_Service",
                  "BM_RecordTradeDocument_RawPersistentConnection"},
            Ratio{"record_trade_document (10 lines), store vs raw", "BM_RecordTradeDocument_Store",
                  "BM_RecordTradeDocument_RawPersistentConnection"},
        });
}
