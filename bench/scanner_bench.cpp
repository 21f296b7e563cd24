// One scan and "Guardar cantidad" in the physical count window on a count of 100,000 lines, and one
// keystroke of its filter, each against a baseline in the same run: the same service calls without the
// window, and the same folded-text search over the lines without a view.
#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/application_services.h"
#include "application/auth/auth_service.h"
#include "application/authorization/authorized_services.h"
#include "application/operations/inventory_operations_api.h"
#include "bench_support.h"
#include "domain/text_folding.h"
#include "presentation/operations/physical_count_dialog.h"
#include "presentation/operations/scan_field.h"
#include "widget_bench.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTableView>
#include <map>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;

// State shared by the four benchmarks and built once. Members are destroyed in reverse order, so
// the dialog goes first, then the services it works through, and the database fixture last. Keep
// that order when adding a member.
struct CountWindow {
    EmptyBenchDatabase fixture;
    ApplicationServices services;
    AuthorizedServices authorized;
    // Count opened by the constructor. The service baseline passes this id itself, whereas the
    // dialog is given only the services.
    Id session_id = 0;
    // Articles with exactly one line, so that a scan finds it.
    std::vector<QString> skus;
    // One entry per count line, folded during setup so that the plain search pays only for
    // searching.
    std::vector<QString> folded_lines;
    std::unique_ptr<PhysicalCountDialog> dialog;

    // The catalogue must be in the database before start_count, because the lines of the new count
    // are listed straight after it.
    CountWindow() {
        build_large_catalogue(*fixture.database, {.articles = ARTICLES});
        services = build_services(fixture.database, app_paths_for_root(fixture.folder.path()),
                                  AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        // The session is filled in by hand with every permission, so the setup needs no login.
        AuthSession session;
        session.user_id = 1;
        session.username = QStringLiteral("bench");
        session.permissions = ALL_PERMISSIONS;
        authorized = authorize_services(services, session);
        session_id = authorized.operations->start_count().id;
        // The tally must be complete before codes are picked: an article stored in two places
        // reaches 2 only at its second line, and it has to be left out.
        std::map<Id, int> lines_per_article;
        const std::vector<StockCountLine> lines = authorized.operations->list_count_lines(session_id);
        for (const StockCountLine& line : lines) {
            ++lines_per_article[line.material_id];
            folded_lines.push_back(fold_case(line.material_sku + QLatin1Char(' ') + line.material_name +
                                             QLatin1Char(' ') + line.location_path));
        }
        for (const StockCountLine& line : lines) {
            if (lines_per_article[line.material_id] == 1 && skus.size() < 5000) {
                skus.push_back(line.material_sku);
            }
        }
        dialog = std::make_unique<PhysicalCountDialog>(authorized);
        // Shown and drawn here, so the first display of the window stays out of the timed loops.
        dialog->show();
        QApplication::processEvents();
    }
};

// Built on first use; destroyed by main() while the application object still exists.
std::unique_ptr<CountWindow>& built_window() {
    static std::unique_ptr<CountWindow> built;
    return built;
}

// The first benchmark to call this pays for the setup before its loop, while the timer is not yet
// running. Later ones get the same window and count, with the quantities already saved.
CountWindow& window() {
    if (!built_window()) {
        built_window() = std::make_unique<CountWindow>();
    }
    return *built_window();
}

void BM_ScanAndSave_Window(benchmark::State& state) {
    CountWindow& count = window();
    std::size_t next = 0;
    for (auto _ : state) {
        // Scan, quantity and save follow the order of a user's work. Events are processed inside
        // the loop so that updates queued by the window count towards its cost.
        count.dialog->scan(count.skus[next]);
        count.dialog->count_box()->setValue(3);
        count.dialog->save_quantity();
        QApplication::processEvents();
        // Goes back to the first code after the last one: with 5,000 codes, index 4999 is followed
        // by 0. The list must not be empty, since a remainder by zero is undefined.
        next = (next + 1) % count.skus.size();
    }
    state.counters["lines"] = count.dialog->table()->model()->rowCount();
}
// A fixed iteration count becomes part of the reported name, here with the suffix
// "/iterations:200". The ratios in main use that full name, so change both together.
BENCHMARK(BM_ScanAndSave_Window)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ScanAndSave_Services(benchmark::State& state) {
    CountWindow& count = window();
    // Starts at the first code like the window benchmark, so both handle the same articles with
    // the same quantity.
    std::size_t next = 0;
    for (auto _ : state) {
        const StockCountLine line =
            count.authorized.operations->ensure_count_line_from_scan(count.session_id, count.skus[next]);
        benchmark::DoNotOptimize(count.authorized.operations->set_counted_quantity(line.id, 3));
        next = (next + 1) % count.skus.size();
    }
}
BENCHMARK(BM_ScanAndSave_Services)->Unit(benchmark::kMillisecond)->Iterations(200);

// A keystroke that narrows the table, then one that widens it again.
void BM_FilterKeystroke_Window(benchmark::State& state) {
    CountWindow& count = window();
    bool narrow = false;
    for (auto _ : state) {
        // The first iteration sets "est", the second "es", and so on, so 40 iterations give 20 of
        // each and the text changes every time.
        narrow = !narrow;
        count.dialog->filter_field()->setText(narrow ? QStringLiteral("est") : QStringLiteral("es"));
        QApplication::processEvents();
    }
    // The window is shared, so the filter is emptied for whichever benchmark runs next.
    count.dialog->filter_field()->clear();
}
BENCHMARK(BM_FilterKeystroke_Window)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_FilterKeystroke_PlainSearch(benchmark::State& state) {
    CountWindow& count = window();
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // The needle is folded in the timed part, as it changes with each keystroke; the lines
        // were folded beforehand.
        const QString needle = fold_case(narrow ? QStringLiteral("est") : QStringLiteral("es"));
        int passing = 0;
        for (const QString& line : count.folded_lines) {
            passing += line.contains(needle) ? 1 : 0;
        }
        benchmark::DoNotOptimize(passing);
    }
}
BENCHMARK(BM_FilterKeystroke_PlainSearch)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"scan + save in a 100,000-line count, window / service calls",
          "BM_ScanAndSave_Window/iterations:200", "BM_ScanAndSave_Services/iterations:200"},
         {"filter keystroke on 100,000 lines, window / plain search",
          "BM_FilterKeystroke_Window/iterations:40", "BM_FilterKeystroke_PlainSearch/iterations:40"}},
        [] { almacenario::bench::built_window().reset(); });
}
