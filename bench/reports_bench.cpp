// Report files and the report center: a PDF of 5,000 and of 100,000 inventory rows next to the bare
// drawing of the same strings (one drawText per cell, fixed row height, no layout), a CSV of 100,000
// rows, and opening the report center on 100,000 articles and 1,000,000 movements with its default
// filters (the last 30 days).

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/authorization/authorized_services.h"
#include "bench_support.h"
#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "presentation/reports/report_center_dialog.h"
#include "widget_bench.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <QApplication>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace almacenario {
namespace {

using bench::EmptyBenchDatabase;

// The eight labels stand in the same order as the cells built by inventory_rows. Adding a column
// means changing both, and also the 8 that BM_BareDrawing divides the page width by.
const QStringList HEADERS = {QStringLiteral("Código"),    QStringLiteral("Artículo"),
                             QStringLiteral("Categoría"), QStringLiteral("Stock"),
                             QStringLiteral("Unidad"),    QStringLiteral("Stock mínimo"),
                             QStringLiteral("Estado"),    QStringLiteral("Ubicación")};

// Each row depends only on its index, so the PDF, CSV and bare drawing runs get identical strings.
// Index 100 gives MAT-000100, M4 x 10 (100 % 24 and 100 % 90), stock 100, Estante 2 and Nivel 4.
std::vector<ReportRow> inventory_rows(int count) {
    std::vector<ReportRow> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back(
            {QStringLiteral("MAT-%1").arg(i, 6, 10, QLatin1Char('0')),
             QStringLiteral("Tornillo hexagonal DIN 933 M%1 x %2 acero zincado").arg(i % 24).arg(i % 90),
             QStringLiteral("Ferretería > Tornillería > Métrica"), QStringLiteral("%1").arg(i % 500),
             QStringLiteral("ud"), QStringLiteral("10"), QStringLiteral("Correcto"),
             QStringLiteral("Almacén principal > Estante %1 > Nivel %2").arg(i % 7).arg(i % 6)});
    }
    return rows;
}

// This is the high-water mark of the whole process and never falls, so a reading includes the
// prepared rows and whatever ran earlier.
long peak_rss_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReportPdf(benchmark::State& state) {
    // Built before the loop, so the cost of making the strings stays out of the timing.
    const std::vector<ReportRow> rows = inventory_rows(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    CsvPdfReportExporter exporter;
    QString written;
    for (auto _ : state) {
        written = exporter.export_pdf(folder.filePath(QStringLiteral("informe.pdf")),
                                      QStringLiteral("Informe de almacenario"),
                                      QStringLiteral("Artículos: 5.000 · Correctos: 5.000"), HEADERS, rows);
    }
    // Read while folder is still in scope, because QTemporaryDir deletes its files when it is
    // destroyed.
    state.counters["pdf_kb"] = static_cast<double>(QFileInfo(written).size()) / 1024.0;
    state.counters["peak_rss_mb"] = static_cast<double>(peak_rss_kb()) / 1024.0;
}
// The small size is registered first so that its peak memory reading is not raised by the large
// one. The fixed iteration count becomes part of the benchmark name that main looks up.
BENCHMARK(BM_ReportPdf)->Arg(5000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same strings drawn cell by cell at fixed places: what the page writer costs without any layout.
void BM_BareDrawing(benchmark::State& state) {
    const std::vector<ReportRow> rows = inventory_rows(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    for (auto _ : state) {
        QPdfWriter writer(folder.filePath(QStringLiteral("bare.pdf")));
        writer.setResolution(720);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        // Declared after the writer, so it is destroyed first and ends the drawing while its
        // device still exists. Both live inside the loop, which puts finishing the file into the
        // measured time.
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(7.2);
        painter.setFont(font);
        const double column = writer.width() / 8.0;
        // At 720 dpi a point is 10 units, so a row is 20 points or 200 units high. A landscape A4
        // page with 10 mm margins has about 5,385 units of height, which holds 26 rows, so 5,000
        // rows take 193 pages.
        const double row_height = 20 * 10.0;
        double y = 0;
        for (const ReportRow& row : rows) {
            // Checked before drawing, so a page is added only when another row needs it; the first
            // page already exists once the painter is active.
            if (y + row_height > writer.height()) {
                writer.newPage();
                y = 0;
            }
            for (std::size_t c = 0; c < row.size(); ++c) {
                painter.drawText(QRectF(c * column, y, column, row_height), row[c].toString());
            }
            y += row_height;
        }
    }
}
BENCHMARK(BM_BareDrawing)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReportCsv(benchmark::State& state) {
    const std::vector<ReportRow> rows = inventory_rows(static_cast<int>(state.range(0)));
    QTemporaryDir folder;
    CsvPdfReportExporter exporter;
    for (auto _ : state) {
        exporter.export_csv(folder.filePath(QStringLiteral("informe.csv")), HEADERS, rows);
    }
}
BENCHMARK(BM_ReportCsv)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The storage member comes first and is therefore destroyed last, after the services built on its
// database.
struct CenterFixture {
    EmptyBenchDatabase storage;
    AuthorizedServices services;
    AppPaths paths;

    CenterFixture() {
        bench::build_large_catalogue(*storage.database, {.articles = 100000});
        // Tops the ledger up to 1,000,000, counting existing movements in the same write. Since
        // 7919 shares no factor with 100,000, any 100,000 consecutive values of i hit each article
        // id from 1 to 100,000 once; i = 1 gives 7920 and i = 13 gives 2948.
        storage.database->write([](Connection& c) {
            c.execute(
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
                               " INSERT INTO movements (material_id, movement_type, delta, reference)"
                               " SELECT 1 + (i * 7919) % 100000, 'entrada', 1, printf('REF-%d', i) FROM n"),
                1000000 - c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")).value_or(0));
        });
        paths = app_paths_for_root(storage.folder.path());
        ApplicationServices unwrapped = build_services(storage.database, paths);
        AuthSession session;
        session.user_id = 1;
        // Every permission is granted, so the dialog's calls pass through the permission layer
        // without being refused.
        session.permissions = ALL_PERMISSIONS;
        services = authorize_services(unwrapped, session);
    }
};

void BM_OpenReportCenter(benchmark::State& state) {
    // Static, so the costly catalogue is built once, before the timed loop, and reused if the
    // function runs again.
    static CenterFixture fixture;
    for (auto _ : state) {
        // Constructed and destroyed in each pass, so the time covers opening with default filters,
        // reading the summary and teardown.
        ReportCenterDialog dialog(fixture.services, fixture.paths);
        benchmark::DoNotOptimize(dialog.summary(ReportCenterDialog::Tab::Movements));
    }
}
BENCHMARK(BM_OpenReportCenter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace almacenario

int main(int argc, char** argv) {
    // The names must match the registered ones exactly, including the argument and iteration
    // suffix; changing Arg or Iterations above means changing them here.
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"PDF of 5,000 rows (goal <= 1.5) / bare drawing of the same strings",
          "BM_ReportPdf/5000/iterations:1", "BM_BareDrawing/5000/iterations:1"},
         {"PDF of 100,000 rows / PDF of 5,000 rows (flat per row: about 20)",
          "BM_ReportPdf/100000/iterations:1", "BM_ReportPdf/5000/iterations:1"}});
}
