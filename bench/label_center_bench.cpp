// The label center and the replenishment list over 100,000 articles (the large catalogue of the listing
// benchmarks): opening each window (reading the articles, filling the table, first layout and paint)
// and "Seleccionar todo" up to the ids of the selection, each next to the bare article listing they
// make, measured in the same run. Runs offscreen.
#include "bench_support.h"
#include "widget_bench.h"

#include "app/build_services.h"
#include "application/application_services.h"
#include "application/authorization/authorized_services.h"
#include "application/catalog/catalog_service.h"
#include "application/inventory/inventory_service.h"
#include "application/operations/inventory_operations_service.h"
#include "presentation/tools/label_center_dialog.h"
#include "presentation/tools/replenishment_dialog.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;

// storage is declared first and so destroyed last, after the services that work on its database.
// The services go through the authorization layer with a session holding all permissions, so the
// cost of that layer is in the measured times.
struct Fixture {
    EmptyBenchDatabase storage;
    AuthorizedServices services;
    AppPaths paths;

    Fixture() {
        build_large_catalogue(*storage.database, {.articles = ARTICLES, .archive_some = true});
        const WiredServices wired = wire_services(storage.database);
        // Only catalog, inventory and operations are set; the rest stays as a default
        // ApplicationServices has it.
        ApplicationServices unwrapped;
        unwrapped.catalog = wired.catalog;
        unwrapped.inventory = wired.inventory;
        unwrapped.operations = wired.operations;
        AuthSession session;
        session.user_id = 1;
        session.display_name = QStringLiteral("Benchmark");
        session.permissions = ALL_PERMISSIONS;
        services = authorize_services(unwrapped, session);
        paths = app_paths_for_root(storage.folder.path());
    }
};

// Handing out the pointer itself lets main empty it; left alone, the static would live until after
// main returns. A fixture() call after the reset would build the catalogue anew.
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

// show() leaves layout and painting to events; without handling them here the clock would stop
// before the window was drawn.
void settle() {
    QApplication::processEvents();
}

// The denominator of all three ratios: the listing alone, with no window.
void BM_ListMaterialRows_Active(benchmark::State& state) {
    InventoryApi& inventory = *fixture().services.inventory;
    for (auto _ : state) {
        const std::vector<MaterialRow> materials = inventory.list_material_rows({});
        benchmark::DoNotOptimize(materials.data());
    }
}

// Times construction, show and first paint. The window is destroyed with the clock stopped and its
// leftover events are handled there too, so they do not run into the next opening. Dialog needs a
// constructor from services and paths and a table() with a model.
template <typename Dialog>
void open_window(benchmark::State& state) {
    Fixture& f = fixture();
    int rows = 0;
    for (auto _ : state) {
        auto dialog = std::make_unique<Dialog>(f.services, f.paths);
        dialog->show();
        settle();
        rows = dialog->table()->model()->rowCount();
        state.PauseTiming();
        dialog.reset();
        settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// A plain function of its own, so the benchmark is reported under the name main's ratio looks up.
void BM_LabelCenter_Open(benchmark::State& state) {
    open_window<LabelCenterDialog>(state);
}

void BM_Replenishment_Open(benchmark::State& state) {
    open_window<ReplenishmentDialog>(state);
}

// "Seleccionar todo" and the repaint, then the ids "Generar PDF" would send; cleared untimed.
void BM_LabelCenter_SelectAll(benchmark::State& state) {
    Fixture& f = fixture();
    // Opened once, outside the loop: that cost belongs to BM_LabelCenter_Open.
    LabelCenterDialog dialog(f.services, f.paths);
    dialog.show();
    settle();
    std::size_t selected = 0;
    for (auto _ : state) {
        dialog.select_all();
        settle();
        selected = dialog.selected_ids().size();
        state.PauseTiming();
        // Each iteration has to start with nothing selected, or select_all would have nothing left
        // to change.
        dialog.table()->selectionModel()->clearSelection();
        settle();
        state.ResumeTiming();
    }
    state.counters["ids"] = static_cast<double>(selected);
}

// Whichever benchmark runs first builds the fixture, before its loop starts and so untimed.
BENCHMARK(BM_ListMaterialRows_Active)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelCenter_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelCenter_SelectAll)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replenishment_Open)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"label center opened / list_material_rows, 100,000 articles", "BM_LabelCenter_Open",
          "BM_ListMaterialRows_Active"},
         {"\"Seleccionar todo\" with its ids / list_material_rows", "BM_LabelCenter_SelectAll",
          "BM_ListMaterialRows_Active"},
         {"replenishment list opened / list_material_rows", "BM_Replenishment_Open",
          "BM_ListMaterialRows_Active"}},
        [] { almacenario::bench::fixture_slot().reset(); });
}
