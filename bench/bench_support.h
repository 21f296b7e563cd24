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
// (benchmark names as Google Benchmark reports them).
struct Ratio {
    std::string label;
    std::string numerator;
    std::string denominator;
};

// Runs the registered benchmarks with the console reporter, then prints each ratio.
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
