// Translation passes in German: the articles page with 100,000 articles in its table (its real model
// and status delegate), the same page empty, and the main window with its five pages; each as a
// steady pass (nothing to rewrite) and as a language switch (every text rewritten), next to a bare
// walk over the same widgets and actions. Then single lookups: remembered, first sight of a filled
// template, and first sight of an unknown text (every matcher tried).
#include "bench_support.h"
#include "widget_bench.h"

#include "app/app_paths.h"
#include "app/build_services.h"
#include "application/auth/auth_api.h"
#include "application/auth/auth_service.h"
#include "application/auth/auth_settings.h"
#include "application/auth/password_hasher.h"
#include "application/authorization/authorized_services.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/main_window.h"
#include "presentation/models/material_table_model.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/materials_page.h"
#include "presentation/pages/structure_pages_setup.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace almacenario::bench {
namespace {

constexpr int ARTICLES = 100000;

// Services, session and translation manager shared by the benchmarks. No catalogue is written to
// the database here: the article rows are made in memory by articles() and handed to the page's
// model.
struct Fixture {
    Fixture() {
        // Settings are redirected to the temporary folder before the services and the manager
        // exist, so that the language and other defaults do not come from the user's own settings.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        paths = app_paths_for_root(data.folder.path());
        services = build_services(data.database, paths,
                                  AuthServiceOptions{.hash_iterations = PasswordHasher::MIN_ITERATIONS});
        session = services.auth->system_session(SystemSessionPurpose::SmokeTest);
        authorized = authorize_services(services, session);
        manager = install_translation_manager(*QCoreApplication::instance());
        manager->set_language(QStringLiteral("de"), false);
    }

    // Declared first and so destroyed last: the folder outlives the objects that may still use
    // settings in it.
    QTemporaryDir settings;
    EmptyBenchDatabase data;
    AppPaths paths;
    ApplicationServices services;
    AuthSession session;
    AuthorizedServices authorized;
    TranslationManager* manager = nullptr;
};

// Built at the first call, which must come after main has created the application, because the
// constructor installs the manager on it.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Makes predictable rows with ids from 1 to count; a count of 0 gives an empty list. Names,
// places, stock and status repeat in short cycles, so the same input gives the same table in each
// run.
std::vector<Material> articles(int count) {
    static const char* const STATUSES[] = {"correcto", "bajo", "agotado"};
    std::vector<Material> materials;
    materials.reserve(static_cast<std::size_t>(count));
    for (int index = 0; index < count; ++index) {
        Material material;
        material.id = index + 1;
        // Padded to six digits: index 0 gives ART-000001 and index 99999 gives ART-100000, so the
        // codes stay equally long at the size used here.
        material.sku = QStringLiteral("ART-%1").arg(index + 1, 6, 10, QLatin1Char('0'));
        // The remainder runs from 0 to 9, giving sizes M3 to M12.
        material.name = QStringLiteral("Tornillo M%1 inox").arg(3 + index % 10);
        material.category_name = QStringLiteral("Ferretería > Tornillería");
        material.unit_name = QStringLiteral("Unidad");
        material.unit_symbol = QStringLiteral("ud");
        material.location_path = QStringLiteral("Almacén principal > Estantería %1").arg(1 + index % 5);
        material.stock = index % 7;
        material.minimum_stock = 3;
        // Status follows its own cycle of three and is not worked out from the stock. A word that
        // is not recognised falls back to Ok.
        material.stock_status =
            stock_status_from_word(QString::fromLatin1(STATUSES[index % 3])).value_or(StockStatus::Ok);
        materials.push_back(std::move(material));
    }
    return materials;
}

// The articles page on its own, shown, with `count` articles in its table.
std::unique_ptr<MaterialsPage> articles_page(int count) {
    auto page = std::make_unique<MaterialsPage>(fixture().authorized);
    // Rows go directly into the model, so the database plays no part in what is measured.
    page->model()->set_materials(articles(count));
    page->count_label()->setText(QStringLiteral("%1 artículos").arg(count));
    page->table()->show();
    page->resize(1200, 800);
    page->show();
    QCoreApplication::processEvents();
    // The first translation, which has Spanish texts to rewrite, is done here, so steady passes
    // start from a translated page.
    fixture().manager->translate_all();
    return page;
}

std::unique_ptr<MainWindow> main_window() {
    Fixture& f = fixture();
    auto window = std::make_unique<MainWindow>(f.paths, f.authorized, f.session, f.services.auth);
    install_material_pages(*window);
    install_structure_pages(*window);
    // Visits every page once before ending on page 1, so that whatever a first visit sets up is
    // done before the measurement.
    for (int page = 0; page < window->page_count(); ++page) {
        window->show_page(page);
    }
    window->show_page(1);
    window->show();
    QCoreApplication::processEvents();
    f.manager->translate_all();
    return window;
}

// findChildren searches all levels but leaves out the root itself, hence the added 1: a root with
// 3 widgets and 2 actions below it gives 6.
int count_objects(QWidget& root) {
    return 1 + static_cast<int>(root.findChildren<QWidget*>().size() + root.findChildren<QAction*>().size());
}

// Times passes over a tree that is already in German. The language is set before the loop in case
// an earlier benchmark left another one.
void steady_pass(benchmark::State& state, QWidget& root) {
    TranslationManager& manager = *fixture().manager;
    manager.set_language(QStringLiteral("de"), false);
    for (auto _ : state) {
        manager.translate_widget(&root);
    }
    state.counters["objects"] = count_objects(root);
}

// Only `root` is open, so each switch rewrites exactly its texts.
void switching_pass(benchmark::State& state, QWidget& root) {
    TranslationManager& manager = *fixture().manager;
    bool german = true;
    for (auto _ : state) {
        // The first iteration switches to English, the second back to German, so each call is a
        // real change of language.
        german = !german;
        manager.set_language(german ? QStringLiteral("de") : QStringLiteral("en"), false);
    }
    // After an odd number of iterations the language is English: three give English, German,
    // English. The next benchmark expects German, so it is restored here.
    manager.set_language(QStringLiteral("de"), false);
    state.counters["objects"] = count_objects(root);
}

// Lower bound for a pass: it finds the same kinds of objects and reads one text from each, without
// translating. Adding up the lengths and keeping the sum stops the compiler from dropping the
// reads.
void bare_walk(benchmark::State& state, QWidget& root) {
    for (auto _ : state) {
        int texts = 0;
        for (QWidget* widget : root.findChildren<QWidget*>()) {
            texts += widget->toolTip().size();
        }
        for (QAction* action : root.findChildren<QAction*>()) {
            texts += action->text().size();
        }
        benchmark::DoNotOptimize(texts);
    }
}

void BM_PassArticles100k(benchmark::State& state) {
    // The page belongs to this run and is destroyed at its end, so it is not open while another
    // benchmark switches languages.
    const auto page = articles_page(ARTICLES);
    steady_pass(state, *page);
    state.counters["rows"] = page->model()->rowCount();
}
BENCHMARK(BM_PassArticles100k)->Unit(benchmark::kMicrosecond);

// Divisor for the 100,000-row pass in main. If a pass does not visit the rows, the two times stay
// close.
void BM_PassArticlesEmpty(benchmark::State& state) {
    const auto page = articles_page(0);
    steady_pass(state, *page);
}
BENCHMARK(BM_PassArticlesEmpty)->Unit(benchmark::kMicrosecond);

void BM_WalkArticles100k(benchmark::State& state) {
    const auto page = articles_page(ARTICLES);
    bare_walk(state, *page);
}
BENCHMARK(BM_WalkArticles100k)->Unit(benchmark::kMicrosecond);

// Measures the cost of changing language with the full table, where the steady pass has nothing
// left to rewrite.
void BM_SwitchArticles100k(benchmark::State& state) {
    const auto page = articles_page(ARTICLES);
    switching_pass(state, *page);
}
BENCHMARK(BM_SwitchArticles100k)->Unit(benchmark::kMicrosecond);

void BM_PassMainWindow(benchmark::State& state) {
    // Building the window and visiting its pages happens before the loop and is not timed.
    const auto window = main_window();
    steady_pass(state, *window);
}
BENCHMARK(BM_PassMainWindow)->Unit(benchmark::kMicrosecond);

void BM_WalkMainWindow(benchmark::State& state) {
    const auto window = main_window();
    bare_walk(state, *window);
}
BENCHMARK(BM_WalkMainWindow)->Unit(benchmark::kMicrosecond);

void BM_SwitchMainWindow(benchmark::State& state) {
    const auto window = main_window();
    switching_pass(state, *window);
}
BENCHMARK(BM_SwitchMainWindow)->Unit(benchmark::kMicrosecond);

void BM_TranslateRemembered(benchmark::State& state) {
    // The same text is used throughout, so after the first iteration the lookup meets a text it
    // has seen before.
    const QString text = QStringLiteral("Consulta, alta y control de existencias");
    for (auto _ : state) {
        benchmark::DoNotOptimize(translate_text(text, QStringLiteral("de")));
    }
}
BENCHMARK(BM_TranslateRemembered);

void BM_TranslateNewTemplateText(benchmark::State& state) {
    int count = 1000000;
    for (auto _ : state) {
        state.PauseTiming();
        // The number rises before use, so the first text is "1000001 artículos" and none repeats
        // within a run. Building it is kept out of the time.
        const QString text = QStringLiteral("%1 artículos").arg(++count);
        state.ResumeTiming();
        benchmark::DoNotOptimize(translate_text(text, QStringLiteral("de")));
    }
}
BENCHMARK(BM_TranslateNewTemplateText);

void BM_TranslateNewUnknownText(benchmark::State& state) {
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The rising number makes each text of a run new, from M1 upwards, so an earlier iteration
        // cannot have left its answer behind.
        const QString text = QStringLiteral("Tornillo de cabeza hexagonal M%1 · zincado").arg(++count);
        state.ResumeTiming();
        benchmark::DoNotOptimize(translate_text(text, QStringLiteral("de")));
    }
}
BENCHMARK(BM_TranslateNewUnknownText);

}  // namespace
}  // namespace almacenario::bench

int main(int argc, char** argv) {
    // Both names are set before the application and any settings object exist, because default
    // settings take their file name from them.
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrova"));
    QCoreApplication::setApplicationName(QStringLiteral("Almacenario"));
    // No release step is passed: pages and windows are local to each benchmark and are gone before
    // the application ends.
    return almacenario::bench::run_widget_benchmarks(
        argc, argv,
        {{"pass with 100,000 rows / pass with none", "BM_PassArticles100k", "BM_PassArticlesEmpty"},
         {"articles page: pass / bare walk", "BM_PassArticles100k", "BM_WalkArticles100k"},
         {"main window: pass / bare walk", "BM_PassMainWindow", "BM_WalkMainWindow"},
         {"main window: language switch / steady pass", "BM_SwitchMainWindow", "BM_PassMainWindow"}});
}
