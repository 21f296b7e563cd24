/*
 * Fills three fixed slots of the main window with newly built pages and links the summary's
 * request for articles to a page change.
 */
#include "presentation/pages/material_pages_setup.h"

#include "presentation/main_window.h"
#include "presentation/pages/dashboard_page.h"
#include "presentation/pages/materials_page.h"
#include "presentation/pages/movements_page.h"

namespace almacenario {
namespace {

// The same constants go to install_page and show_page, so the summary's request still finds the
// articles page after a renumbering here.
constexpr int SUMMARY_PAGE = 0;
constexpr int ARTICLES_PAGE = 1;
constexpr int MOVEMENTS_PAGE = 2;

}  // namespace

void install_material_pages(MainWindow& window) {
    auto* dashboard = new DashboardPage(window.services());
    QObject::connect(dashboard, &DashboardPage::request_materials, &window,
                     [&window] { window.show_page(ARTICLES_PAGE); });
    window.install_page(SUMMARY_PAGE, dashboard);
    window.install_page(ARTICLES_PAGE, new MaterialsPage(window.services()));
    window.install_page(MOVEMENTS_PAGE, new MovementsPage(window.services()));
}

}  // namespace almacenario
