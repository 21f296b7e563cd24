/*
 * Builds the SQLite databases the benchmarks work on and turns pairs of measured times into
 * printed ratios. The large catalogue is filled in one write and checkpointed once that write has
 * ended; its rows are linked by arithmetic on their ids, so it needs tables whose ids start at 1.
 * During a run RecordingReporter stores times under the benchmark names, and run_with_ratios looks
 * up both sides of a ratio by those names afterwards. The raw insert opens a connection of its own
 * on the file of the Database it is given.
 */
#include "bench_support.h"

namespace almacenario::bench {

BenchDatabase::BenchDatabase() {
    database = initialize_database(folder.filePath(QStringLiteral("data/almacenario.db")));
    // The location goes in first because the article row refers to its id; each id is read right
    // after its insert, before another insert replaces it. Unit 1 has to exist once
    // initialize_database returns.
    database->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO locations (name) VALUES (?)"), "Almacén");
        location_id = c.last_insert_id();
        c.execute(
            QStringLiteral("INSERT INTO materials (sku, name, unit_id, location_id) VALUES (?, ?, 1, ?)"),
            "BENCH-1", "Tornillo", location_id);
        material_id = c.last_insert_id();
    });
}

}  // namespace almacenario::bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>

namespace almacenario::bench {
namespace {

// Prints like the console reporter and also keeps the last error-free time under each name. With
// repetitions several runs carry one name, so a later one overwrites the earlier; aggregates such
// as the mean arrive under names with their own suffix.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed = true;
            } else {
                times[run.benchmark_name()] = {run.GetAdjustedRealTime(),
                                               benchmark::GetTimeUnitString(run.time_unit)};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    struct Time {
        double value = 0;
        const char* unit = "";
    };
    std::map<std::string, Time> times;
    bool failed = false;
};

// Colours only on a terminal; a pipe or a log file gets plain text.
benchmark::ConsoleReporter::OutputOptions output_options() {
    return isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                  : benchmark::ConsoleReporter::OO_Tabular;
}

// Both times of a ratio in one unit, the numerator's.
double in_unit(const RecordingReporter::Time& time, const char* unit) {
    // Seconds in one unit; a name other than ns, us or ms counts as seconds. For 2 ms against a
    // numerator in us: 2 * 1e-3 / 1e-6 = 2000 us.
    const auto seconds = [](const char* name) {
        const std::string u(name);
        return u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1.0;
    };
    return time.value * seconds(time.unit) / seconds(unit);
}

}  // namespace

int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    // Takes the flags the library knows out of argv, so it has to come before the run; a name
    // filter given there can leave one side of a ratio unmeasured, and that ratio is then skipped.
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter(output_options());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& ratio : ratios) {
        const auto numerator = reporter.times.find(ratio.numerator);
        const auto denominator = reporter.times.find(ratio.denominator);
        if (numerator == reporter.times.end() || denominator == reporter.times.end()) {
            continue;
        }
        const char* unit = numerator->second.unit;
        // Only the denominator is converted. With 6 ms against 2000 us the baseline becomes 2 ms
        // and the line shows 3.00x; a zero baseline prints nothing, since it cannot be divided by.
        const double baseline = in_unit(denominator->second, unit);
        if (baseline > 0) {
            std::printf("%s: %.2fx (%.1f %s against %.1f %s)\n", ratio.label.c_str(),
                        numerator->second.value / baseline, numerator->second.value, unit, baseline, unit);
        }
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return reporter.failed ? 1 : 0;
}

}  // namespace almacenario::bench

#include <chrono>

namespace almacenario::bench {

// The path comes from folder, which is declared ahead of database and so exists by now. On
// destruction the order turns round: this reference to the database goes before the folder is
// deleted.
EmptyBenchDatabase::EmptyBenchDatabase()
    : database(initialize_database(folder.filePath(QStringLiteral("data/almacenario.db")))) {}

double seconds_to_run(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace almacenario::bench

#include <sqlite3.h>

#include <optional>
#include <random>

namespace almacenario::bench {
namespace {

const char* const WORDS[] = {"Tornillo", "Tuerca", "Arandela", "Cable", "Brida",   "Taco",    "Clavo",
                             "Bisagra",  "Cinta",  "Guante",   "Broca", "Disco",   "Lija",    "Pintura",
                             "Silicona", "Tubo",   "Codo",     "Racor", "Fusible", "Enchufe", "Bombilla"};
const char* const SIZES[] = {"M3", "M4", "M5", "M6", "M8", "10 mm", "20 mm", "1/2\"", "3/4\"", "2,5 m"};
const char* const BRANDS[] = {"Kestrova", "Fixalia", "Tornimax", "Ibérica", "Nordtool", ""};

}  // namespace

void fill_large_catalogue(Database& database, const LargeCatalogueOptions& options) {
    // The fixed seed makes runs of one build draw the same texts. Each draw advances the
    // generator, so adding, dropping or moving a random() call changes the articles after it.
    std::mt19937 random(20240611);
    database.write([&](Connection& c) {
        // Categories: 5 families > 4 groups > 4 kinds (105); locations: 4 warehouses > 7 shelves > 6
        // levels.
        std::vector<Id> leaf_categories;
        Statement category =
            c.prepare(QStringLiteral("INSERT INTO categories (name, parent_id) VALUES (?, ?)"));
        for (int f = 0; f < 5; ++f) {
            category.reset();
            category.bind_all(QStringLiteral("Familia %1").arg(f), nullptr).run();
            const Id family = c.last_insert_id();
            for (int g = 0; g < 4; ++g) {
                category.reset();
                category.bind_all(QStringLiteral("Grupo %1.%2").arg(f).arg(g), family).run();
                const Id group = c.last_insert_id();
                for (int k = 0; k < 4; ++k) {
                    category.reset();
                    category.bind_all(QStringLiteral("Tipo %1.%2.%3").arg(f).arg(g).arg(k), group).run();
                    // Only the lowest level is collected: 5 * 4 * 4 = 80 ids, the figure the
                    // article loop draws an index from.
                    leaf_categories.push_back(c.last_insert_id());
                }
            }
        }
        std::vector<Id> levels;
        Statement location =
            c.prepare(QStringLiteral("INSERT INTO locations (name, parent_id) VALUES (?, ?)"));
        for (int w = 0; w < 4; ++w) {
            location.reset();
            location.bind_all(QStringLiteral("Almacén %1").arg(w), nullptr).run();
            const Id warehouse = c.last_insert_id();
            for (int s = 0; s < 7; ++s) {
                location.reset();
                location.bind_all(QStringLiteral("Estante %1").arg(s), warehouse).run();
                const Id shelf = c.last_insert_id();
                for (int l = 0; l < 6; ++l) {
                    location.reset();
                    location.bind_all(QStringLiteral("Nivel %1").arg(l), shelf).run();
                    levels.push_back(c.last_insert_id());
                }
            }
        }
        c.execute_script(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
                           " INSERT INTO tags (name) SELECT printf('etiqueta %d', i) FROM n;"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                           " INSERT INTO suppliers (name) SELECT printf('Proveedor %d', i) FROM n;"));

        Statement material = c.prepare(QStringLiteral(
            "INSERT INTO materials (sku, name, description, category_id, unit_id, location_id, brand,"
            " manufacturer_reference, barcode, notes, minimum_stock) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, "
            "?, ?)"));
        for (int i = 1; i <= options.articles; ++i) {
            const QString word = QString::fromUtf8(WORDS[random() % std::size(WORDS)]);
            const QString size = QString::fromUtf8(SIZES[random() % std::size(SIZES)]);
            material.reset();
            // Article 42 gets the sku MAT-000042 and, in about four cases out of five, the barcode
            // 8400000000042: 84 plus the number padded to 11 digits. About one article in ten has
            // no category and, drawn separately, one in ten no location.
            material.bind_all(QStringLiteral("MAT-%1").arg(i, 6, 10, QLatin1Char('0')),
                              QStringLiteral("%1 %2 serie %3").arg(word, size).arg(random() % 1000),
                              QStringLiteral("%1 de uso general, acabado %2").arg(word).arg(random() % 7),
                              random() % 10 == 0 ? std::optional<Id>() : leaf_categories[random() % 80],
                              random() % 10 == 0 ? std::optional<Id>() : levels[random() % levels.size()],
                              QString::fromUtf8(BRANDS[random() % std::size(BRANDS)]),
                              QStringLiteral("REF-%1").arg(random() % 100000),
                              random() % 5 == 0 ? std::optional<QString>()
                                                : std::optional<QString>(QStringLiteral("84%1").arg(
                                                      i, 11, 10, QLatin1Char('0'))),
                              random() % 4 == 0 ? QStringLiteral("revisar en inventario") : QString(),
                              static_cast<double>(random() % 20));
            material.run();
        }
        QString links = QStringLiteral(
            "INSERT INTO material_tags (material_id, tag_id) SELECT id, 1 + id % 50 FROM materials;");
        if (options.second_tags) {
            // Article 3 gets tag 4 above and tag 22 here. Where 7 * id and id leave the same
            // remainder, as with 75 (both 25), the second row would repeat the first pair, so the
            // last condition drops it.
            links += QStringLiteral(
                "INSERT INTO material_tags (material_id, tag_id) SELECT id, 1 + (id * 7) % 50 FROM materials"
                " WHERE id % 3 = 0 AND (id * 7) % 50 <> id % 50;");
        }
        // Article 41 goes to supplier 2 with reference P1-41. randomblob draws from SQLite's own
        // generator, so the photo bytes differ between runs while their size stays 2000. Every
        // ninth article gets no movement.
        links += QStringLiteral(
            "INSERT INTO material_suppliers (material_id, supplier_id, supplier_reference, preferred)"
            " SELECT id, 1 + id % 40, printf('P%d-%d', id % 40, id), 1 FROM materials;"
            "INSERT INTO material_photos (material_id, mime_type, image_data)"
            " SELECT id, 'image/png', randomblob(2000) FROM materials WHERE id % 20 = 0;"
            // Stock through the movement triggers, at the usual location when there is one.
            "INSERT INTO movements (material_id, movement_type, delta, location_id)"
            " SELECT id, 'entrada', 1 + id % 37, location_id FROM materials WHERE id % 9 <> 0;");
        // Ids divisible by 50 are also the ones linked to tag 1, and the second tag skips them, so
        // with this option tag 1 is left with archived articles only.
        if (options.archive_some) {
            links += QStringLiteral("UPDATE materials SET active = 0 WHERE id % 50 = 0;");
        }
        c.execute_script(links);
    });
}

void build_large_catalogue(Database& database, const LargeCatalogueOptions& options) {
    const double seconds = seconds_to_run([&] {
        fill_large_catalogue(database, options);
        // A checkpoint cannot run inside an open write transaction, so it follows the fill as a
        // separate call; TRUNCATE also cuts the log file to zero length.
        database.read(
            [](Connection& c) { c.execute_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
    });
    std::fprintf(stderr, "catalogue of %d articles built in %.1f s\n", options.articles, seconds);
}

void run_raw_movement_insert(benchmark::State& state, const Database& database, Id material_id,
                             Id location_id) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(database.path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // foreign_keys and synchronous belong to a connection and not to the file, so this one has to
    // set them itself.
    sqlite3_exec(db, "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, MOVEMENT_INSERT_SQL, -1, &stmt, nullptr);
    for (auto _ : state) {
        // BEGIN IMMEDIATE takes the write lock at once. The timed part covers begin, bindings,
        // step, reset and commit, while opening and preparing stay outside the loop.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(stmt, 1, material_id);
        sqlite3_bind_int64(stmt, 2, location_id);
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

// The joins accept a location only when its parent has a parent too, which rules out warehouses
// and shelves. The lowest id wins, so the choice is stable for one catalogue; 0 comes back when
// nothing matches.
Id article_with_category_and_location(Database& database) {
    return database.read([](Connection& c) {
        return c
            .query_int64(QStringLiteral(
                "SELECT m.id FROM materials AS m JOIN locations AS l ON l.id = m.location_id"
                " JOIN locations AS shelf ON shelf.id = l.parent_id AND shelf.parent_id IS NOT NULL"
                " WHERE m.active = 1 AND m.category_id IS NOT NULL ORDER BY m.id LIMIT 1"))
            .value_or(0);
    });
}

}  // namespace almacenario::bench
