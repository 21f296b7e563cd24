#pragma once

#include "domain/records.h"
#include "infrastructure/database/database.h"

#include <QTemporaryDir>
#include <memory>

namespace almacenario::bench {

// A migrated database in a temporary folder with one unit, one location and one article.
struct BenchDatabase {
    BenchDatabase();

    QTemporaryDir folder;
    std::shared_ptr<Database> database;
    Id material_id = 0;
    Id location_id = 0;
};

}  // namespace almacenario::bench

#include <string>
#include <vector>

namespace almacenario::bench {

// A ratio printed after the run: real time of `numerator` over real time of `denominator`
// (benchmark names as Google Benchmark reports them), with both times.
struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
};

// Runs the registered benchmarks with the console reporter (plain text when standard output is not a
// terminal), then prints each ratio with the two times it compares. Returns 1 when a benchmark
// failed, else 0.
int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios);

}  // namespace almacenario::bench

#include <functional>

namespace almacenario::bench {

// An empty migrated database in a temporary folder, for benchmarks that fill their own data.
struct EmptyBenchDatabase {
    EmptyBenchDatabase();

    QTemporaryDir folder;
    std::shared_ptr<Database> database;
};

// Wall-clock seconds that `body` takes; for reporting how long fixture data took to build.
double seconds_to_run(const std::function<void()>& body);

}  // namespace almacenario::bench

namespace benchmark {
class State;
}

namespace almacenario::bench {

// What sets apart the large catalogues the listing benchmarks read; the rest (seed, counts, texts) is
// the same in all of them, so their figures stay comparable.
struct LargeCatalogueOptions {
    int articles = 100000;
    // A second tag on every third article.
    bool second_tags = false;
    // Every fiftieth article archived.
    bool archive_some = false;
};

// Fills an empty migrated database with a catalogue in one write: a category tree of 5 > 4 > 4, a
// location tree of 4 warehouses > 7 shelves > 6 levels, 50 tags, 40 suppliers, the articles (random
// texts from a fixed seed), tag and supplier links, a photo on every twentieth article and an entry
// movement on most of them.
void fill_large_catalogue(Database& database, const LargeCatalogueOptions& options);

// fill_large_catalogue, then the write-ahead log checkpointed into the file as the program's database is
// between sessions; the time it took goes to stderr.
void build_large_catalogue(Database& database, const LargeCatalogueOptions& options);

// A movement entry of one unit for an article at a location (parameters 1 and 2).
inline constexpr const char* MOVEMENT_INSERT_SQL =
    "INSERT INTO movements (material_id, movement_type, delta, reference, notes, location_id) "
    "VALUES (?, 'entrada', 1.0, 'bench', '', ?)";

// The bare movement insert (its stock triggers included) in its own transaction on one persistent raw
// SQLite connection: the baseline the program's write paths are measured against.
void run_raw_movement_insert(benchmark::State& state, const Database& database, Id material_id,
                             Id location_id);

// An active article of a filled catalogue with a category and a usual location three levels deep.
Id article_with_category_and_location(Database& database);

}  // namespace almacenario::bench
