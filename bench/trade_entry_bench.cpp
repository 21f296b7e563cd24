// The trade entry with 100,000 articles: opening the dialog (its choices read and shown) and one
// character typed into the article choice (filter applied, matches shown), next to the bare article
// listing the dialog makes; then a German translation pass over the open dialog, which must not walk
// the articles. Runs offscreen.
#include "bench_support.h"
#include "widget_bench.h"

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_service.h"
#include "application/auth/auth_settings.h"
#include "application/auth/password_hasher.h"
#include "application/authorization/authorized_services.h"
#include "application/inventory/inventory_api.h"
#include "presentation/commercial/article_picker.h"
#include "presentation/commercial/trade_entry_dialog.h"
#include "presentation/i18n/translation_manager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;

// Database, services and translation manager shared by the benchmarks. The temporary settings
// folder and the database are declared before the services, so they exist first and are removed
// after them.
struct Fixture {
    Fixture() {
        // Redirects user settings in INI format to the temporary folder. This comes before the
        // services and the translation manager are created, so that default settings they open do
        // not touch the user's own.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        build_large_catalogue(*data.database, {.articles = ARTICLES});
        paths = app_paths_for_root(data.folder.path());
        services = build_services(data.database, paths,
                                  AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        session = services.auth->system_session(SystemSessionPurpose::SmokeTest);
        authorized = authorize_services(services, session);
        // Needs a living application object, so the fixture may only be built from inside a
        // running benchmark, not during static initialization.
        manager = install_translation_manager(*QCoreApplication::instance());
    }

    QTemporaryDir settings;
    EmptyBenchDatabase data;
    AppPaths paths;
    ApplicationServices services;
    AuthSession session;
    AuthorizedServices authorized;
    // Plain pointer: the fixture uses the manager but does not delete it.
    TranslationManager* manager = nullptr;
};

// Holds the fixture in a pointer that main can reset. If the chosen benchmarks never asked for a
// fixture, the slot is empty and the reset does nothing.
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

// Runs the events now pending, so that work queued by a show or a key press is done before the
// next step.
void settle() {
    QApplication::processEvents();
}

// Sends the events straight to the widget rather than through the window system. sendEvent returns
// only after delivery, which is why both events can live on the stack.
void type_key(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Baseline of both ratios in main: the article listing alone, with default arguments and no
// widgets.
void BM_ListMaterials_Active(benchmark::State& state) {
    InventoryApi& inventory = *fixture().authorized.inventory;
    for (auto _ : state) {
        const std::vector<Material> materials = inventory.list_materials({});
        benchmark::DoNotOptimize(materials.data());
    }
}

void BM_TradeEntry_Open(benchmark::State& state) {
    Fixture& f = fixture();
    f.manager->set_language(QStringLiteral("es"), false);
    for (auto _ : state) {
        TradeEntryDialog dialog(f.authorized);
        dialog.show();
        settle();
        // Hiding the dialog and handling the resulting events is not part of opening it, so the
        // timer stands still meanwhile.
        state.PauseTiming();
        dialog.hide();
        settle();
        state.ResumeTiming();
    }
}

// One character typed or erased in the article field, until the drop-down shows the matches.
void BM_TradeEntry_FilterKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    f.manager->set_language(QStringLiteral("es"), false);
    TradeEntryDialog dialog(f.authorized);
    dialog.show();
    settle();
    QLineEdit* field = dialog.article_field()->text_field();
    // Focus is given and its events handled before the loop, so that the first measured key does
    // not include them.
    field->setFocus();
    settle();
    bool typed = false;
    int matches = 0;
    for (auto _ : state) {
        // Alternates between typing and erasing: the first iteration leaves "t" in the field, the
        // second empties it again. The text therefore never grows beyond one character.
        typed = !typed;
        if (typed) {
            type_key(field, Qt::Key_T, QStringLiteral("t"));
        } else {
            type_key(field, Qt::Key_Backspace, QString());
        }
        settle();
        matches = dialog.article_field()->match_count();
    }
    // Reports the matches after the last iteration only.
    state.counters["matches"] = matches;
}

// A steady German pass over the open dialog: its combos hold a handful of entries, the articles none.
void BM_TradeEntry_GermanPass(benchmark::State& state) {
    Fixture& f = fixture();
    TradeEntryDialog dialog(f.authorized);
    dialog.show();
    settle();
    // The switch to German happens before the loop, so the timed passes meet a dialog that is
    // already translated.
    f.manager->set_language(QStringLiteral("de"), false);
    for (auto _ : state) {
        f.manager->translate_widget(&dialog);
    }
    // The manager is shared, so Spanish is put back for later benchmarks.
    f.manager->set_language(QStringLiteral("es"), false);
}

// None of these fixes its iteration count, so the reported names carry no suffix and match the
// plain names in main.
BENCHMARK(BM_ListMaterials_Active)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TradeEntry_Open)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TradeEntry_FilterKeystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TradeEntry_GermanPass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    // Both ratios divide by the same listing. The German pass has no ratio and is only reported by
    // its own time.
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"open trade entry / list_materials, 100,000 articles", "BM_TradeEntry_Open",
          "BM_ListMaterials_Active"},
         {"one filter keystroke / list_materials", "BM_TradeEntry_FilterKeystroke",
          "BM_ListMaterials_Active"}},
        [] { almacenario::bench::fixture_slot().reset(); });
}
