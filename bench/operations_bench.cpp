// Physical counts over a catalogue of 100,000 articles (opening one, saving one line, closing one
// where every line differs) and a PDF sheet of 2,000 small labels, each against a baseline in the
// same run: the bare SQL the operation boils down to on one raw connection, and for the sheet the
// same 2,000 labels drawn as texts and outlines only (no codes, no layout).
#include "app/build_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "application/operations/inventory_operations_service.h"
#include "bench_support.h"
#include "infrastructure/files/label_fonts.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>
#include <cstdio>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;
constexpr int SHEET_LABELS = 2000;

// The catalogue, built once for every benchmark, and the operations service on it.
struct CountCatalogue {
    // Declared before operations, so it is destroyed after it and the database outlives the
    // service built on it.
    EmptyBenchDatabase fixture;
    std::shared_ptr<InventoryOperationsService> operations;

    CountCatalogue() {
        build_large_catalogue(*fixture.database, {.articles = ARTICLES});
        // The services are wired only once the catalogue is filled. Of everything wired, just the
        // operations service is kept.
        operations = wire_services(fixture.database).operations;
    }
};

// Built on the first call and shared by all the benchmarks here, so what one leaves behind, such
// as cancelled counts or adjusted stock, is there for the next. Each caller fetches it before its
// loop, which keeps the build out of the measured time.
CountCatalogue& catalogue() {
    static CountCatalogue built;
    return built;
}

// One raw connection to the catalogue's file, for the baselines.
struct RawConnection {
    sqlite3* db = nullptr;
    RawConnection() {
        sqlite3_open_v2(catalogue().fixture.database->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        // The service reaches the same file through connections of its own. With this timeout a
        // statement that meets a lock waits up to 10 seconds instead of failing at once.
        sqlite3_busy_timeout(db, 10000);
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so a
    // benchmark must finalize its own before this object goes out of scope.
    ~RawConnection() { sqlite3_close(db); }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

void BM_StartCount_Service(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    for (auto _ : state) {
        const StockCountSession session = operations.start_count();
        state.PauseTiming();
        state.counters["lines"] = session.total_lines;
        // Cancelled with the clock stopped, so only the opening is measured and no open count is
        // left for the next pass.
        operations.cancel_count(session.id);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartCount_Service)->Unit(benchmark::kMillisecond)->Iterations(5);

// The bare copy of the per-location rows into count lines, in one transaction.
void BM_StartCount_RawInsertSelect(benchmark::State& state) {
    RawConnection raw;
    for (auto _ : state) {
        // last_insert_rowid() ties the copied lines to the session inserted just before them. The
        // final UPDATE cancels that session within the same transaction, so no pass leaves an open
        // count behind, and its cost is part of the measured batch.
        raw.exec(
            "BEGIN IMMEDIATE; INSERT INTO stock_count_sessions (status) VALUES ('abierto');"
            "INSERT INTO stock_count_lines (session_id, material_id, location_id, expected_quantity)"
            " SELECT last_insert_rowid(), material_id, location_id, quantity FROM material_location_balances"
            " ORDER BY material_id, location_id;"
            "UPDATE stock_count_sessions SET status = 'cancelado' WHERE status = 'abierto'; COMMIT;");
    }
}
BENCHMARK(BM_StartCount_RawInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveLine_Service(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    // Opening the count and listing its lines happen once, before the loop, so each iteration
    // measures a single save.
    const StockCountSession session = operations.start_count();
    const std::vector<StockCountLine> lines = operations.list_count_lines(session.id);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(operations.set_counted_quantity(lines[next].id, 3.0));
        // Jumps through the lines instead of walking them in order, so successive saves land on
        // distant rows. With 100,000 lines the positions run 0, 7919, 15838 and so on to 95028,
        // then wrap to 2947. As 7919 is prime, every line is visited before one repeats, unless
        // the line count is a multiple of it. The list must not be empty.
        next = (next + 7919) % lines.size();
    }
    state.counters["lines"] = static_cast<double>(lines.size());
    operations.cancel_count(session.id);
}
// The iteration count is left to the library, so the registered name has no suffix and main uses
// it bare.
BENCHMARK(BM_SaveLine_Service)->Unit(benchmark::kMicrosecond);

void BM_SaveLine_RawUpdate(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    // The count is opened and cancelled through the service so that real lines exist to update;
    // only the UPDATE itself goes through the raw connection.
    const StockCountSession session = operations.start_count();
    const std::vector<StockCountLine> lines = operations.list_count_lines(session.id);
    RawConnection raw;
    sqlite3_stmt* update = nullptr;
    sqlite3_prepare_v2(raw.db,
                       "UPDATE stock_count_lines SET counted_quantity = 3, counted_at = CURRENT_TIMESTAMP"
                       " WHERE id = ?",
                       -1, &update, nullptr);
    std::size_t next = 0;
    for (auto _ : state) {
        // Each line gets its own transaction, because a saved line is a commit of its own.
        // Grouping them would spread the commit cost over many saves and make the baseline look
        // far cheaper.
        raw.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(update, 1, lines[next].id);
        sqlite3_step(update);
        sqlite3_reset(update);
        raw.exec("COMMIT");
        next = (next + 7919) % lines.size();
    }
    sqlite3_finalize(update);
    operations.cancel_count(session.id);
}
BENCHMARK(BM_SaveLine_RawUpdate)->Unit(benchmark::kMicrosecond);

// Every line counted one above its expected quantity, so closing writes one adjustment per line.
void BM_FinalizeCount_Service(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    RawConnection raw;
    for (auto _ : state) {
        state.PauseTiming();
        const StockCountSession session = operations.start_count();
        // One statement fills in all the lines, sparing a service call for each. It finds the
        // session by its status and not by its id, so it relies on this being the only open count.
        raw.exec(
            "UPDATE stock_count_lines SET counted_quantity = expected_quantity + 1"
            " WHERE session_id = (SELECT id FROM stock_count_sessions WHERE status = 'abierto')");
        state.counters["adjustments"] = session.total_lines;
        state.ResumeTiming();
        // A finalized count needs no cancelling. The stock it changes does not lighten later
        // passes, since the counted quantity is always set one above that pass's own expected
        // quantity.
        benchmark::DoNotOptimize(operations.finalize_count(session.id));
    }
}
BENCHMARK(BM_FinalizeCount_Service)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same number of adjustment movements inserted with one prepared statement in one transaction.
void BM_FinalizeCount_RawMovementInserts(benchmark::State& state) {
    RawConnection raw;
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(
        raw.db,
        "INSERT INTO movements (material_id, movement_type, delta, reference, notes, location_id)"
        " VALUES (?, 'ajuste', 1, 'RECUENTO-0', 'Ajuste por recuento físico.', ?)",
        -1, &insert, nullptr);
    // The article and location pairs are gathered before the loop and the SELECT is finalized, so
    // the passes time nothing but inserts and no read is open on this connection while it writes.
    std::vector<std::pair<sqlite3_int64, sqlite3_int64>> rows;
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(raw.db, "SELECT material_id, location_id FROM material_location_balances", -1, &select,
                       nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        rows.emplace_back(sqlite3_column_int64(select, 0), sqlite3_column_int64(select, 1));
    }
    sqlite3_finalize(select);
    for (auto _ : state) {
        // All the movements of a pass share one transaction, so the commit is paid once for the
        // whole set. Every pass adds a further movement of 1 for each pair.
        raw.exec("BEGIN IMMEDIATE");
        for (const auto& [material, location] : rows) {
            sqlite3_bind_int64(insert, 1, material);
            sqlite3_bind_int64(insert, 2, location);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        raw.exec("COMMIT");
    }
    sqlite3_finalize(insert);
    state.counters["adjustments"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_FinalizeCount_RawMovementInserts)->Unit(benchmark::kMillisecond)->Iterations(3);

// Takes ids 1 to 2,000 without asking the database, which relies on the catalogue numbering its
// articles from 1.
std::vector<Id> sheet_articles() {
    std::vector<Id> ids;
    for (Id id = 1; id <= SHEET_LABELS; ++id) {
        ids.push_back(id);
    }
    return ids;
}

void BM_LabelSheet2000Small_Service(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    const QString pdf = catalogue().fixture.folder.filePath(QStringLiteral("labels.pdf"));
    const std::vector<Id> ids = sheet_articles();
    for (auto _ : state) {
        operations.export_material_labels_custom(ids, pdf, 1, QStringLiteral("small"), QStringLiteral("both"),
                                                 true);
    }
    // Every pass writes to the same path, so the size is that of the file left by the last one.
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
    state.counters["bytes_per_label"] = static_cast<double>(QFileInfo(pdf).size()) / SHEET_LABELS;
}
BENCHMARK(BM_LabelSheet2000Small_Service)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole of a large selection in one sheet: how much memory the sheet adds above what the process
// already held (large labels carry the biggest codes).
void BM_LabelSheet20000Large_Memory(benchmark::State& state) {
    InventoryOperationsService& operations = *catalogue().operations;
    const QString pdf = catalogue().fixture.folder.filePath(QStringLiteral("large_labels.pdf"));
    std::vector<Id> ids;
    for (Id id = 1; id <= 20000; ++id) {
        ids.push_back(id);
    }
    // Taken once the catalogue and the id list exist, so neither counts as growth of the sheet.
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        operations.export_material_labels_custom(ids, pdf, 1, QStringLiteral("large"), QStringLiteral("both"),
                                                 true);
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is in KiB on Linux, so this gives MiB. It is a peak for the whole process, so only
    // memory above everything reached earlier in the run shows up.
    state.counters["peak_growth_mb"] = static_cast<double>(after.ru_maxrss - before.ru_maxrss) / 1024.0;
    state.counters["pdf_mb"] = static_cast<double>(QFileInfo(pdf).size()) / (1024.0 * 1024.0);
}
// A single pass is enough: the peak never falls, so repeating the same sheet would add time
// without a new measurement of growth.
BENCHMARK(BM_LabelSheet20000Large_Memory)->Unit(benchmark::kMillisecond)->Iterations(1);

// 2,000 outlines and three short texts each on the same grid, straight through QPdfWriter.
void BM_LabelSheet2000Small_TextsOnly(benchmark::State& state) {
    const QString pdf = catalogue().fixture.folder.filePath(QStringLiteral("texts.pdf"));
    for (auto _ : state) {
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        // Without margins the coordinates start at the edge of the paper. The layout is set before
        // the painter starts, so it already holds for the first page.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        // Declared after the writer, so it is destroyed first and ends the painting while the
        // writer still exists. Both go at the end of each pass, which puts finishing the PDF
        // inside the measured time.
        QPainter painter(&writer);
        // Device units per millimetre: 1200 dots per inch over 25.4 mm is about 47.2.
        const double mm = 1200 / 25.4;
        for (int i = 0; i < SHEET_LABELS; ++i) {
            // A page holds 4 columns of 10 rows, so 2,000 labels fill 50 pages. The test for i > 0
            // avoids an empty first page.
            if (i > 0 && i % 40 == 0) {
                writer.newPage();
            }
            const double x = (8 + 48 * (i % 4)) * mm;
            // The integer division turns the position on the page into a row. Label 45 is position
            // 5, so column 1 and row 1, at x = 56 mm and y = 36 mm. The last column ends at 197 mm
            // and the last row at 285 mm, inside an A4 page.
            const double y = (8 + 28 * ((i % 40) / 4)) * mm;
            painter.drawRoundedRect(QRectF(x, y, 45 * mm, 25 * mm), 1.5 * mm, 1.5 * mm);
            painter.setFont(label_font(true, 7));
            painter.drawText(QPointF(x + 2.5 * mm, y + 6 * mm), QStringLiteral("Artículo %1").arg(i));
            painter.setFont(label_font(false, 7));
            painter.drawText(QPointF(x + 2.5 * mm, y + 11 * mm), QStringLiteral("SKU: BENCH-%1").arg(i));
            painter.drawText(QPointF(x + 2.5 * mm, y + 16 * mm), QStringLiteral("Ubicación: Almacén 1"));
        }
    }
    state.counters["pdf_bytes"] = static_cast<double>(QFileInfo(pdf).size());
}
BENCHMARK(BM_LabelSheet2000Small_TextsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is constructed, so the variable has
    // to be set before that. Offscreen lets the benchmark run without a display, and a value
    // already set in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    }
    // Qt takes its own options out of argc and argv here, and the benchmark runner gets the rest.
    // The object has to live until the run ends, because fonts need it.
    QGuiApplication application(argc, argv);  // label sheets draw text
    // The memory benchmark for 20,000 large labels is in no pair: it has no baseline and reports
    // through its counters.
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"start_count, service / raw INSERT ... SELECT", "BM_StartCount_Service/iterations:5",
          "BM_StartCount_RawInsertSelect/iterations:5"},
         {"save one line of a 100,000-line count, service / raw UPDATE", "BM_SaveLine_Service",
          "BM_SaveLine_RawUpdate"},
         {"finalize_count, service / raw movement inserts", "BM_FinalizeCount_Service/iterations:3",
          "BM_FinalizeCount_RawMovementInserts/iterations:3"},
         {"2,000 small labels, sheet / texts only", "BM_LabelSheet2000Small_Service/iterations:3",
          "BM_LabelSheet2000Small_TextsOnly/iterations:3"}});
}
