// The articles, movements and summary pages over 100,000 articles (category tree of 105, location tree
// of 200, tags, supplier links, some photos) and 1,000,000 movements: a refresh of the articles page,
// one keystroke of search (time until the table model holds the new result), switching pages in the
// main window and the first show of the movements page in a new window, each next to the bare service
// calls the page makes, measured in the same run. Runs offscreen.
#include "bench_support.h"
#include "widget_bench.h"

#include "app/build_services.h"
#include "application/application_services.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "presentation/main_window.h"
#include "presentation/models/material_table_model.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/materials_page.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <cstdio>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;
constexpr int MOVEMENTS = 1000000;
constexpr int ARTICLES_PAGE = 1;
constexpr int MOVEMENTS_PAGE = 2;
constexpr int SUMMARY_PAGE = 0;

// One keystroke each way between these two search texts.
const QString SEARCH_SHORT = QStringLiteral("tornillo");
const QString SEARCH_LONG = QStringLiteral("tornillo m");

// The database, the services behind the permission proxy and a main window holding the three pages.
struct Fixture {
    EmptyBenchDatabase storage;
    AuthorizedServices services;
    std::unique_ptr<MainWindow> window;

    Fixture() {
        build_large_catalogue(*storage.database, {.articles = ARTICLES, .archive_some = true});
        add_movements_up_to(*storage.database, MOVEMENTS);

        const WiredServices wired = wire_services(storage.database);
        ApplicationServices unwrapped;
        unwrapped.catalog = wired.catalog;
        unwrapped.inventory = wired.inventory;
        AuthSession session;
        session.user_id = 1;
        session.display_name = QStringLiteral("Benchmark");
        session.permissions = ALL_PERMISSIONS;
        services = authorize_services(unwrapped, session);

        this->session = session;
        window = new_window();
    }

    // A main window with the three pages, shown on the summary as after the login.
    std::unique_ptr<MainWindow> new_window() const {
        auto shown =
            std::make_unique<MainWindow>(app_paths_for_root(storage.folder.path()), services, session);
        install_material_pages(*shown);
        shown->show();
        QApplication::processEvents();
        return shown;
    }

    // Unlocated entries spread over the articles until the ledger holds `total` movements.
    static void add_movements_up_to(Database& database, int total) {
        const double seconds = seconds_to_run([&] {
            database.write([&](Connection& c) {
                const auto present =
                    c.query_int64(QStringLiteral("SELECT COUNT(*) FROM movements")).value_or(0);
                c.execute(QStringLiteral(
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1)"
                              " INSERT INTO movements (material_id, movement_type, delta, reference)"
                              " SELECT 1 + (i * 7919) % ?2, 'entrada', 1, printf('REF-%d', i) FROM n"),
                          std::max<std::int64_t>(total - present, 0), ARTICLES);
            });
            database.read(
                [](Connection& c) { c.execute_script(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
        });
        std::fprintf(stderr, "ledger of %d movements completed in %.1f s\n", total, seconds);
    }

    AuthSession session;

    MaterialsPage& articles() { return *static_cast<MaterialsPage*>(window->page(ARTICLES_PAGE)); }

    // Lets the window lay out and paint what the last step changed.
    static void settle() { QApplication::processEvents(); }
};

std::unique_ptr<Fixture>& fixture_slot() {
    static std::unique_ptr<Fixture> instance;
    return instance;
}

Fixture& fixture() {
    if (!fixture_slot()) {
        fixture_slot() = std::make_unique<Fixture>();
    }
    return *fixture_slot();
}

void BM_ListMaterialRows_Active(benchmark::State& state) {
    InventoryApi& inventory = *fixture().services.inventory;
    std::size_t rows = 0;
    for (auto _ : state) {
        const std::vector<MaterialRow> materials = inventory.list_material_rows({});
        rows = materials.size();
        benchmark::DoNotOptimize(materials.data());
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_ArticlesPage_Refresh(benchmark::State& state) {
    Fixture& f = fixture();
    f.window->show_page(ARTICLES_PAGE);
    f.articles().search_field()->clear();
    f.articles().apply_search();
    Fixture::settle();
    for (auto _ : state) {
        f.articles().refresh();
        Fixture::settle();
    }
    state.counters["rows"] = f.articles().model()->rowCount();
}

void BM_ListMaterialRows_SearchKeystroke(benchmark::State& state) {
    InventoryApi& inventory = *fixture().services.inventory;
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        const std::vector<MaterialRow> materials =
            inventory.list_material_rows({.search = longer ? SEARCH_LONG : SEARCH_SHORT});
        benchmark::DoNotOptimize(materials.data());
    }
}

// One key typed or erased in the search field, up to the model holding the new list and the view
// repainted; the typing pause is skipped (apply_search runs the pending search at once).
void BM_ArticlesPage_SearchKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    f.window->show_page(ARTICLES_PAGE);
    QLineEdit& search = *f.articles().search_field();
    search.setText(SEARCH_SHORT);
    f.articles().apply_search();
    Fixture::settle();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        if (longer) {
            search.insert(SEARCH_LONG.mid(SEARCH_SHORT.size()));
        } else {
            search.backspace();
            search.backspace();
        }
        f.articles().apply_search();
        Fixture::settle();
    }
    state.counters["rows"] = f.articles().model()->rowCount();
    search.clear();
    f.articles().apply_search();
}

// Switching runs the target page's refresh; the page switched away from is restored untimed.
void switch_pages(benchmark::State& state, int target, int other) {
    Fixture& f = fixture();
    f.articles().search_field()->clear();
    f.articles().apply_search();
    f.window->show_page(other);
    Fixture::settle();
    for (auto _ : state) {
        f.window->show_page(target);
        Fixture::settle();
        state.PauseTiming();
        f.window->show_page(other);
        Fixture::settle();
        state.ResumeTiming();
    }
}

void BM_SwitchTo_ArticlesPage(benchmark::State& state) {
    switch_pages(state, ARTICLES_PAGE, MOVEMENTS_PAGE);
}
void BM_SwitchTo_MovementsPage(benchmark::State& state) {
    switch_pages(state, MOVEMENTS_PAGE, ARTICLES_PAGE);
}
void BM_SwitchTo_SummaryPage(benchmark::State& state) {
    switch_pages(state, SUMMARY_PAGE, ARTICLES_PAGE);
}

// What the movements page reads: every article for its filter and the newest 1000 movements.
void BM_MovementsPage_ServiceCalls(benchmark::State& state) {
    InventoryApi& inventory = *fixture().services.inventory;
    for (auto _ : state) {
        const std::vector<MaterialChoice> choices = inventory.list_material_choices();
        const std::vector<Movement> movements = inventory.list_movements({.limit = 1000});
        benchmark::DoNotOptimize(choices.data());
        benchmark::DoNotOptimize(movements.data());
    }
}

// The movements page shown for the first time in a new window (which was opened on the summary,
// untimed): building its article filter and table, laying them out and painting.
void BM_FirstShow_MovementsPage(benchmark::State& state) {
    Fixture& f = fixture();
    f.window.reset();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<MainWindow> window = f.new_window();
        state.ResumeTiming();
        window->show_page(MOVEMENTS_PAGE);
        Fixture::settle();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    f.window = f.new_window();
}

// What the summary reads: the counts, the articles that need attention, 12 movements.
void BM_SummaryPage_ServiceCalls(benchmark::State& state) {
    InventoryApi& inventory = *fixture().services.inventory;
    for (auto _ : state) {
        const DashboardSummary summary = inventory.get_dashboard_summary();
        const std::vector<MaterialRow> alerts = inventory.list_material_rows({.stock_alerts_only = true});
        const std::vector<Movement> movements = inventory.list_movements({.limit = 12});
        benchmark::DoNotOptimize(summary);
        benchmark::DoNotOptimize(alerts.data());
        benchmark::DoNotOptimize(movements.data());
    }
}

BENCHMARK(BM_ListMaterialRows_Active)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticlesPage_Refresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListMaterialRows_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticlesPage_SearchKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchTo_ArticlesPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MovementsPage_ServiceCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchTo_MovementsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShow_MovementsPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SummaryPage_ServiceCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchTo_SummaryPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"articles page refresh / list_material_rows, 100,000 articles", "BM_ArticlesPage_Refresh",
          "BM_ListMaterialRows_Active"},
         {"search keystroke / list_material_rows with the search text", "BM_ArticlesPage_SearchKeystroke",
          "BM_ListMaterialRows_SearchKeystroke"},
         {"switch to the articles page / list_material_rows", "BM_SwitchTo_ArticlesPage",
          "BM_ListMaterialRows_Active"},
         {"switch to the movements page / its service calls", "BM_SwitchTo_MovementsPage",
          "BM_MovementsPage_ServiceCalls"},
         {"first show of the movements page, 1,000,000 movements (goal <= 200 ms) / its service calls",
          "BM_FirstShow_MovementsPage", "BM_MovementsPage_ServiceCalls"},
         {"switch to the summary page / its service calls", "BM_SwitchTo_SummaryPage",
          "BM_SummaryPage_ServiceCalls"}},
        [] { almacenario::bench::fixture_slot().reset(); });
}
