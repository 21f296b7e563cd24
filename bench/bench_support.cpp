#include "bench_support.h"

namespace almacenario::bench {

BenchDatabase::BenchDatabase() {
    database = initialize_database(folder.filePath(QStringLiteral("data/almacenario.db")));
    database->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO locations (name) VALUES (?)"), "Almacén");
        location_id = c.last_insert_id();
        c.execute(QStringLiteral("INSERT INTO materials (sku, name, unit_id, location_id) VALUES (?, ?, 1, ?)"),
                  "BENCH-1", "Tornillo", location_id);
        material_id = c.last_insert_id();
    });
}

}  // namespace almacenario::bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace almacenario::bench {
namespace {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int run_with_ratios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const Ratio& ratio : ratios) {
        const auto numerator = reporter.times.find(ratio.numerator);
        const auto denominator = reporter.times.find(ratio.denominator);
        if (numerator != reporter.times.end() && denominator != reporter.times.end() && denominator->second > 0) {
            std::printf("%s: %.2fx\n", ratio.label.c_str(), numerator->second / denominator->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace almacenario::bench

#include <chrono>

namespace almacenario::bench {

EmptyBenchDatabase::EmptyBenchDatabase()
    : database(initialize_database(folder.filePath(QStringLiteral("data/almacenario.db")))) {}

double seconds_to_run(const std::function<void()>& body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace almacenario::bench
