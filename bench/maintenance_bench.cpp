// Backups, exports and imports against the same work done directly with the libraries they use:
// backup + verification against SQLite's online backup and integrity_check on raw connections, the
// workbook against libxlsxwriter writing the same cells, the import against the same inserts on one
// connection.
#include "bench_support.h"

#include "application/catalog/catalog_service.h"
#include "application/importing/material_import_service.h"
#include "application/inventory/inventory_service.h"
#include "application/maintenance/maintenance_service.h"
#include "domain/closed_sets.h"
#include "infrastructure/files/export_files.h"
#include "infrastructure/files/spreadsheet_material_import_reader.h"
#include "infrastructure/files/xlsx_inventory_exporter.h"
#include "infrastructure/sqlite/sqlite_backup_gateway.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <QFile>
#include <QSaveFile>
#include <cstdio>

namespace almacenario::bench {
namespace {

// The three sizes are repeated as plain text in the ratio titles in main, and the movement count
// also in the message printed by movement_database. Change a size and its texts together, or the
// report describes a different load from the one measured.
constexpr int WORKBOOK_ARTICLES = 100000;
constexpr int BACKUP_MOVEMENTS = 1000000;
constexpr int IMPORT_ROWS = 10000;

// Linux gives ru_maxrss in KiB, so dividing by 1024 yields MiB. The figure is the high-water mark
// of the whole process and never falls: a difference between two calls shows only what rose above
// the highest point reached so far, earlier benchmarks included, and is 0 when memory stayed below
// it.
double peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Builds the articles in memory, without a database, so both workbook benchmarks write exactly the
// same cells. Every value follows from the index: i = 15 gives MAT-000015, stock 15.5, minimum
// stock 1, the place "Nave 1 > Estantería 1 > Balda 3" and a note.
std::vector<Material> workbook_articles() {
    std::vector<Material> materials;
    materials.reserve(WORKBOOK_ARTICLES);
    for (int i = 0; i < WORKBOOK_ARTICLES; ++i) {
        Material m;
        m.sku = QStringLiteral("MAT-%1").arg(i, 6, 10, QLatin1Char('0'));
        m.name = QStringLiteral("Tornillo hexagonal %1 mm acero inoxidable").arg(i % 97);
        m.description = QStringLiteral("Descripción del artículo %1").arg(i);
        m.category_name = QStringLiteral("Ferretería > Tornillería > Métrica");
        // Whole numbers for even indexes and halves for odd ones: i = 52 gives 2, i = 53 gives
        // 3.5. The sheet thus holds both integer and fractional numbers.
        m.stock = i % 50 + 0.5 * (i % 2);
        m.unit_symbol = QStringLiteral("ud");
        m.minimum_stock = i % 7;
        m.location_path = QStringLiteral("Nave 1 > Estantería %1 > Balda %2").arg(i % 7).arg(i % 6);
        m.brand = QStringLiteral("Marca %1").arg(i % 40);
        m.manufacturer_reference = QStringLiteral("REF-%1").arg(i * 7);
        // The prefix 84 and the index padded to 11 digits always make 13 characters, so i = 42
        // becomes 8400000000042.
        m.barcode = QStringLiteral("84%1").arg(i, 11, 10, QLatin1Char('0'));
        // Two articles out of three have no note, so the sheet also has empty text cells. The raw
        // writer skips those.
        m.notes = i % 3 ? QString() : QStringLiteral("Observación %1").arg(i);
        m.stock_status = StockStatus::Ok;
        materials.push_back(std::move(m));
    }
    return materials;
}

void BM_Workbook_Exporter(benchmark::State& state) {
    // Only the article list is filled; the other four parts stay empty, because the raw
    // counterpart writes nothing but articles.
    const InventoryExportData data{workbook_articles(), {}, {}, {}, {}};
    QTemporaryDir folder;
    // Read after the articles are built, so their memory is already part of the starting peak and
    // the counter shows what the export adds to it.
    const double before = peak_rss_mib();
    XlsxInventoryExporter exporter;
    for (auto _ : state) {
        exporter.export_xlsx(folder.filePath(QStringLiteral("libro.xlsx")), data, {});
    }
    state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - before;
}
// A fixed iteration count becomes part of the benchmark's registered name, here
// BM_Workbook_Exporter/iterations:3. The pairs in main use that full name, so a new count has to
// be entered there too.
BENCHMARK(BM_Workbook_Exporter)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same 14 columns of the same articles, written straight with libxlsxwriter in constant memory.
void BM_Workbook_RawLibxlsxwriter(benchmark::State& state) {
    const std::vector<Material> materials = workbook_articles();
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("crudo.xlsx")));
    const double before = peak_rss_mib();
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant memory mode libxlsxwriter keeps just the current row and flushes it when a
        // later one begins. Cells must therefore arrive in row order, which holds here because all
        // 14 columns are written before row is raised.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Materiales");
        // Rows count from 0, so the articles begin on the second row and the first stays empty.
        lxw_row_t row = 1;
        for (const Material& m : materials) {
            // An empty value produces no cell at all. The UTF-8 copy is a temporary that lives
            // until the write call returns, and the last argument, a null format, leaves the cell
            // unformatted.
            const auto text = [&](lxw_col_t column, const QString& value) {
                if (!value.isEmpty()) {
                    worksheet_write_string(sheet, row, column, value.toUtf8().constData(), nullptr);
                }
            };
            text(0, m.sku);
            text(1, m.name);
            text(2, m.description);
            // The category, the location path and the barcode are dereferenced without a test.
            // That holds because workbook_articles sets all three on every article; leaving one
            // unset there would break this loop.
            text(3, *m.category_name);
            worksheet_write_number(sheet, row, 4, m.stock, nullptr);
            text(5, m.unit_symbol);
            worksheet_write_number(sheet, row, 6, m.minimum_stock, nullptr);
            text(7, *m.location_path);
            text(8, m.brand);
            text(9, m.manufacturer_reference);
            text(10, *m.barcode);
            text(11, m.notes);
            text(12, stored_word(m.stock_status));
            text(13, QStringLiteral("Sí"));
            ++row;
        }
        // Closing is what assembles the file on disk and frees the workbook, so it belongs inside
        // the timed loop.
        workbook_close(workbook);
    }
    state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - before;
}
BENCHMARK(BM_Workbook_RawLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);

// One database with a million movements, built once for both backup benchmarks.
BenchDatabase& movement_database() {
    // The lambda runs on the first call only, and later calls return the same object, which stays
    // alive until the process ends. Both backup benchmarks call this before their loop, so the
    // long build is never part of a measured pass.
    static BenchDatabase* fixture = [] {
        auto* built = new BenchDatabase();
        const double seconds = seconds_to_run([&] {
            built->database->write([&](Connection& c) {
                // One prepared statement serves all the rows. The reset after each run makes it
                // ready for the next binding, and every row gets the same article and location.
                Statement insert = c.prepare(QString::fromLatin1(MOVEMENT_INSERT_SQL));
                for (int i = 0; i < BACKUP_MOVEMENTS; ++i) {
                    insert.bind_all(built->material_id, built->location_id);
                    insert.run();
                    insert.reset();
                }
            });
            // The checkpoint copies the write-ahead log into the database file and cuts the log to
            // zero length. Without it the first backup would also have to deal with the log left
            // by the bulk write, and the two benchmarks would start from different conditions.
            built->database->read(
                [](Connection& c) { c.execute_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        });
        std::fprintf(stderr, "1,000,000 movements written in %.1f s\n", seconds);
        return built;
    }();
    return *fixture;
}

void BM_BackupAndVerify_Gateway(benchmark::State& state) {
    BenchDatabase& fixture = movement_database();
    SQLiteBackupGateway gateway(fixture.database);
    const QString target = fixture.folder.filePath(QStringLiteral("copia.db"));
    for (auto _ : state) {
        gateway.create_backup(target, {});
        // Deleting the copy is not part of a backup, so the clock stops for it. Each pass then
        // starts with no target file, as the raw benchmark does.
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupAndVerify_Gateway)->Unit(benchmark::kMillisecond)->Iterations(3);

// What `sqlite3 db ".backup copy"` followed by `PRAGMA integrity_check` on the copy does.
void BM_BackupAndVerify_RawSqlite(benchmark::State& state) {
    BenchDatabase& fixture = movement_database();
    const QByteArray source = QFile::encodeName(fixture.database->path());
    const QString target = fixture.folder.filePath(QStringLiteral("cruda.db"));
    const QByteArray target_name = QFile::encodeName(target);
    for (auto _ : state) {
        sqlite3* from = nullptr;
        sqlite3* to = nullptr;
        sqlite3_open_v2(source.constData(), &from, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_open_v2(target_name.constData(), &to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
        // A page count of -1 copies the whole database in one call, with no pauses between batches
        // of pages.
        sqlite3_backup_step(backup, -1);
        // The backup object uses both connections, so it has to be finished before either is
        // closed.
        sqlite3_backup_finish(backup);
        sqlite3_close(from);
        // Without a callback the result rows are dropped. SQLite still reads through the whole
        // copy, and that work is what is being timed.
        sqlite3_exec(to, "PRAGMA integrity_check", nullptr, nullptr, nullptr);
        sqlite3_close(to);
        state.PauseTiming();
        QFile::remove(target);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BackupAndVerify_RawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// With `with_stock`, every row also sets the article's opening stock.
QString import_csv(const QString& folder, bool with_stock = false) {
    const QString path = folder + QStringLiteral("/alta.csv");
    // QSaveFile writes to a temporary file, and the CSV appears under its real name only at
    // commit(). The path must not be handed to a reader before that.
    QSaveFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(
        with_stock
            ? "Código;Material;Descripción;Categoría;Unidad;Ubicación;Marca;Stock mínimo;Stock actual\n"
            : "Código;Material;Descripción;Categoría;Unidad;Ubicación;Marca;Stock mínimo\n");
    for (int i = 0; i < IMPORT_ROWS; ++i) {
        // Each arg() call replaces every occurrence of its placeholder, so the index appears three
        // times and the category number is reused for the brand. For i = 23 the row is IMP-23,
        // Categoría 3, "Nave 2 > Balda 3", Marca 3 and minimum stock 3.
        QString row =
            QStringLiteral(
                "IMP-%1;Artículo importado %1;Descripción %1;Categoría %2;Unidad;Nave %3 > Balda %4;"
                "Marca %2;%5")
                .arg(i)
                .arg(i % 20)
                .arg(i % 3)
                .arg(i % 10)
                .arg(i % 5);
        if (with_stock) {
            // The added 1 keeps the opening stock between 1 and 40, so no row carries a zero: i =
            // 39 gives 40 and i = 40 gives 1.
            row += QStringLiteral(";%1").arg(i % 40 + 1);
        }
        file.write((row + QLatin1Char('\n')).toUtf8());
    }
    file.commit();
    return path;
}

// state.range(0): 1 when every row also sets its opening stock.
void BM_Import10000_Service(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Every pass needs an empty database, since the articles of the previous pass would turn
        // creations into duplicates. It is held by pointer so that it can be dropped while the
        // clock is stopped.
        auto fixture = std::make_unique<EmptyBenchDatabase>();
        auto catalog_store = std::make_shared<SQLiteCatalogRepository>(fixture->database);
        auto location_store = std::make_shared<SQLiteLocationRepository>(fixture->database);
        auto catalog = std::make_shared<CatalogService>(catalog_store, location_store);
        auto inventory = std::make_shared<InventoryService>(
            catalog_store, location_store, std::make_shared<SQLiteMaterialRepository>(fixture->database),
            std::make_shared<SQLiteStockRepository>(fixture->database));
        // Both folders lie inside the fixture's own folder, so whatever maintenance writes during
        // an import stays with the benchmark's files.
        auto maintenance = std::make_shared<MaintenanceService>(
            catalog, inventory, std::make_shared<XlsxInventoryExporter>(),
            std::make_shared<SQLiteBackupGateway>(fixture->database),
            MaintenanceFolders{fixture->folder.filePath(QStringLiteral("copias")),
                               fixture->folder.filePath(QStringLiteral("exportaciones"))});
        MaterialImportService service(std::make_shared<SpreadsheetMaterialImportReader>(), catalog, inventory,
                                      maintenance);
        const QString source = import_csv(fixture->folder.path(), state.range(0) == 1);
        const double before = peak_rss_mib();
        state.ResumeTiming();
        // The measured time covers both halves of an import, reading the CSV into a preview and
        // then carrying it out.
        const MaterialImportResult result = service.execute(service.preview(source));
        benchmark::DoNotOptimize(result.created);
        state.PauseTiming();
        // Assigned on every pass, so the report shows the value of the last one.
        state.counters["peak_rss_growth_MiB"] = peak_rss_mib() - before;
        fixture.reset();
        state.ResumeTiming();
    }
}
// Registers two variants, /0 without and /1 with opening stock. Only /0 is paired in main, because
// the raw inserts set no stock.
BENCHMARK(BM_Import10000_Service)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same 10,000 articles, categories and locations inserted on one raw connection in one transaction.
void BM_Import10000_RawInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto fixture = std::make_unique<EmptyBenchDatabase>();
        const QByteArray path = QFile::encodeName(fixture->database->path());
        state.ResumeTiming();
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db, "PRAGMA foreign_keys = ON; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        // In an empty table the categories take ids 1 to 20 in this order, so "Categoría 3" has id
        // 4. The article inserts compute category ids from that instead of looking them up.
        for (int c = 0; c < 20; ++c) {
            sqlite3_exec(
                db, QStringLiteral("INSERT INTO categories (name) VALUES ('Categoría %1')").arg(c).toUtf8(),
                nullptr, nullptr, nullptr);
        }
        // Each Nave takes 11 consecutive ids, its own and those of its ten shelves. Nave n has id
        // n * 11 + 1: 1, 12 and 23. Adding rows or changing the order here breaks the location
        // formula used for the articles.
        for (int n = 0; n < 3; ++n) {
            sqlite3_exec(db,
                         QStringLiteral("INSERT INTO locations (name) VALUES ('Nave %1')").arg(n).toUtf8(),
                         nullptr, nullptr, nullptr);
            for (int b = 0; b < 10; ++b) {
                sqlite3_exec(db,
                             QStringLiteral("INSERT INTO locations (parent_id, name) VALUES (%1, 'Balda %2')")
                                 .arg(n * 11 + 1)
                                 .arg(b)
                                 .toUtf8(),
                             nullptr, nullptr, nullptr);
            }
        }
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(
            db,
            "INSERT INTO materials (sku, name, description, category_id, unit_id, location_id, brand, "
            "minimum_stock) VALUES (?, ?, ?, ?, 1, ?, ?, ?)",
            -1, &insert, nullptr);
        for (int i = 0; i < IMPORT_ROWS; ++i) {
            const QByteArray sku = QStringLiteral("IMP-%1").arg(i).toUtf8();
            const QByteArray name = QStringLiteral("Artículo importado %1").arg(i).toUtf8();
            const QByteArray description = QStringLiteral("Descripción %1").arg(i).toUtf8();
            const QByteArray brand = QStringLiteral("Marca %1").arg(i % 20).toUtf8();
            sqlite3_bind_text(insert, 1, sku.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, name.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, i % 20 + 1);
            // Finds the shelf by arithmetic: i = 23 gives 2 * 11 + 2 + 3 = 27, which is Balda 3 of
            // Nave 2, the same place the CSV row names.
            sqlite3_bind_int(insert, 5, (i % 3) * 11 + 2 + i % 10);
            sqlite3_bind_text(insert, 6, brand.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 7, i % 5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // The commit is timed along with the inserts, since the rows are not durable before it.
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        state.PauseTiming();
        fixture.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import10000_RawInserts)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace almacenario::bench

// Each entry holds a title, the measured benchmark and its baseline. The names must match the
// registered ones exactly, including the argument and iteration suffixes.
int main(int argc, char** argv) {
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"workbook of 100,000 articles over raw libxlsxwriter", "BM_Workbook_Exporter/iterations:3",
          "BM_Workbook_RawLibxlsxwriter/iterations:3"},
         {"backup + verify of 1,000,000 movements over raw backup + integrity_check",
          "BM_BackupAndVerify_Gateway/iterations:3", "BM_BackupAndVerify_RawSqlite/iterations:3"},
         {"import of 10,000 rows over raw inserts on one connection", "BM_Import10000_Service/0/iterations:2",
          "BM_Import10000_RawInserts/iterations:2"}});
}
