// Fills the program's database file with the benchmarks' realistic catalogue (105 categories, 200
// locations, tags, suppliers, the given number of articles with their stock), for measuring the
// program itself on a large catalogue. Usage: almacenario_build_catalogue DATABASE ARTICLES
#include "bench_support.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s DATABASE ARTICLES\n", argv[0]);
        return 2;
    }
    try {
        const auto database = almacenario::initialize_database(QString::fromLocal8Bit(argv[1]));
        almacenario::bench::build_large_catalogue(*database, {.articles = std::atoi(argv[2])});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
