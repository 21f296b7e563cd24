// list_materials over 100,000 articles (category tree of 105, location tree of 200, tags, supplier
// links, some photos), without and with a search text, each next to a hand-written SELECT of the
// same columns on one persistent raw SQLite connection, measured in the same run. The hand-written
// query is the fair one: it sorts its rows (ORDER BY +name keeps SQLite from walking the name index
// with a random table read per row) and matches paths, tags and suppliers once per query as the
// store does.
#include "bench_support.h"

#include "infrastructure/sqlite/sqlite_material_repository.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;
const char* const SEARCH_TEXT = "tornillo";

struct Catalogue {
    EmptyBenchDatabase fixture;

    Catalogue() { build_large_catalogue(*fixture.database, {.articles = ARTICLES, .second_tags = true}); }
};

Catalogue& catalogue() {
    static Catalogue instance;
    return instance;
}

// The hand-written query: paths from the roots, each computed once.
const char* const RAW_SELECT =
    "WITH RECURSIVE"
    " cat(id, path) AS (SELECT id, name FROM categories WHERE parent_id IS NULL"
    "   UNION ALL SELECT c.id, cat.path || ' > ' || c.name FROM categories c JOIN cat ON c.parent_id = "
    "cat.id),"
    " loc(id, path) AS (SELECT id, name FROM locations WHERE parent_id IS NULL"
    "   UNION ALL SELECT l.id, loc.path || ' > ' || l.name FROM locations l JOIN loc ON l.parent_id = loc.id)"
    " SELECT m.id, m.sku, m.name, m.description, m.category_id, cat.path, m.unit_id, u.name, u.symbol,"
    " u.allow_decimals, m.location_id, loc.path, m.brand, m.manufacturer_reference, m.barcode, m.notes,"
    " EXISTS (SELECT 1 FROM material_photos p WHERE p.material_id = m.id), m.minimum_stock, m.active,"
    " COALESCE(b.quantity, 0), m.created_at, m.updated_at"
    " FROM materials m JOIN units u ON u.id = m.unit_id LEFT JOIN stock_balances b ON b.material_id = m.id"
    " LEFT JOIN cat ON cat.id = m.category_id LEFT JOIN loc ON loc.id = m.location_id"
    " WHERE m.active = 1 %s %s";

const char* const RAW_ORDER = "ORDER BY +m.name COLLATE NOCASE, +m.sku COLLATE NOCASE";

const char* const RAW_SEARCH =
    "AND (m.sku LIKE ?1 OR m.name LIKE ?1 OR m.description LIKE ?1 OR m.brand LIKE ?1"
    " OR m.manufacturer_reference LIKE ?1 OR COALESCE(m.barcode, '') LIKE ?1 OR m.notes LIKE ?1"
    " OR m.category_id IN (SELECT id FROM cat WHERE path LIKE ?1)"
    " OR m.location_id IN (SELECT id FROM loc WHERE path LIKE ?1)"
    " OR m.id IN (SELECT material_id FROM material_tags WHERE tag_id IN (SELECT id FROM tags WHERE name LIKE "
    "?1))"
    " OR m.id IN (SELECT material_id FROM material_suppliers"
    "             WHERE supplier_id IN (SELECT id FROM suppliers WHERE name LIKE ?1)"
    "             OR supplier_reference LIKE ?1))";

void run_store(benchmark::State& state, const QString& search) {
    SQLiteMaterialRepository repository(catalogue().fixture.database);
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<Material> materials = repository.list_materials({.search = search});
        rows = materials.size();
        benchmark::DoNotOptimize(materials.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

// Steps the rows and touches every column, without building records.
void run_raw(benchmark::State& state, bool search, bool ordered = true) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(catalogue().fixture.database->path().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE,
                    nullptr);
    char sql[4096];
    std::snprintf(sql, sizeof sql, RAW_SELECT, search ? RAW_SEARCH : "", ordered ? RAW_ORDER : "");
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(db));
    }
    const std::string pattern = std::string("%") + SEARCH_TEXT + "%";
    std::size_t rows = 0;
    for (auto _ : state) {
        if (search) {
            sqlite3_bind_text(stmt, 1, pattern.c_str(), -1, SQLITE_STATIC);
        }
        rows = 0;
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int column = 0; column < 22; ++column) {
                switch (sqlite3_column_type(stmt, column)) {
                    case SQLITE_TEXT:
                        bytes += reinterpret_cast<std::uintptr_t>(sqlite3_column_text(stmt, column)) & 1;
                        bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, column));
                        break;
                    case SQLITE_INTEGER:
                        bytes += static_cast<std::size_t>(sqlite3_column_int64(stmt, column));
                        break;
                    case SQLITE_FLOAT:
                        bytes += static_cast<std::size_t>(sqlite3_column_double(stmt, column));
                        break;
                    default:
                        break;
                }
            }
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ListMaterials_Store_All(benchmark::State& state) {
    run_store(state, {});
}
void BM_ListMaterials_RawSql_All(benchmark::State& state) {
    run_raw(state, false);
}
// The same SELECT without ORDER BY: what SQLite alone needs to hand over the rows.
void BM_ListMaterials_RawSql_All_Unordered(benchmark::State& state) {
    run_raw(state, false, false);
}
// The compact rows of the articles table, for scale.
void BM_ListMaterialRows_Store_All(benchmark::State& state) {
    SQLiteMaterialRepository repository(catalogue().fixture.database);
    for (auto _ : state) {
        const std::vector<MaterialRow> rows = repository.list_material_rows({});
        benchmark::DoNotOptimize(rows.data());
    }
}
// The (id, code, name) choices of the movements page's article filter, inactive articles included.
void BM_ListMaterialChoices_Store_All(benchmark::State& state) {
    SQLiteMaterialRepository repository(catalogue().fixture.database);
    for (auto _ : state) {
        const std::vector<MaterialChoice> choices = repository.list_material_choices();
        benchmark::DoNotOptimize(choices.data());
    }
}
void BM_ListMaterials_Store_Search(benchmark::State& state) {
    run_store(state, QString::fromUtf8(SEARCH_TEXT));
}
void BM_ListMaterials_RawSql_Search(benchmark::State& state) {
    run_raw(state, true);
}

BENCHMARK(BM_ListMaterials_Store_All)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterials_RawSql_All)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterials_RawSql_All_Unordered)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterialRows_Store_All)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterialChoices_Store_All)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterials_Store_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterials_RawSql_Search)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_with_ratios(
        argc, argv,
        {{"list_materials / raw SELECT, 100,000 articles (goal <= 1.3x)", "BM_ListMaterials_Store_All",
          "BM_ListMaterials_RawSql_All"},
         {"list_materials / raw SELECT without ORDER BY (SQLite alone)", "BM_ListMaterials_Store_All",
          "BM_ListMaterials_RawSql_All_Unordered"},
         {"compact rows / raw SELECT of every column", "BM_ListMaterialRows_Store_All",
          "BM_ListMaterials_RawSql_All"},
         {"list_materials / raw SELECT, search text (goal <= 1.3x)", "BM_ListMaterials_Store_Search",
          "BM_ListMaterials_RawSql_Search"}});
}
