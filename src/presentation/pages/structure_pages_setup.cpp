/*
 * Creates two pages with the window's services and puts each in its numbered slot. A request
 * signal from either one carries an id; a lambda then switches the window to the articles slot and
 * applies that id there as a filter.
 */
#include "presentation/pages/structure_pages_setup.h"

#include "presentation/main_window.h"
#include "presentation/pages/catalogs_page.h"
#include "presentation/pages/locations_page.h"
#include "presentation/pages/materials_page.h"

namespace almacenario {
namespace {

constexpr int ARTICLES_PAGE = 1;
constexpr int LOCATIONS_PAGE = 3;
constexpr int CATALOGS_PAGE = 4;

// The articles page as installed when the request arrives (looked up then, so the order in which the
// pages are installed does not matter).
MaterialsPage* articles_page(MainWindow& window) {
    return qobject_cast<MaterialsPage*>(window.page(ARTICLES_PAGE));
}

}  // namespace

void install_structure_pages(MainWindow& window) {
    auto* locations = new LocationsPage(window.services());
    // The window is the context object, so Qt drops the connection when it is destroyed and the
    // captured reference is not used afterwards.
    QObject::connect(locations, &LocationsPage::request_materials_for_location, &window,
                     [&window](Id location_id) {
                         window.show_page(ARTICLES_PAGE);
                         // The cast gives null if the slot holds another kind of page; the switch
                         // still happens, but no filter is set.
                         if (MaterialsPage* page = articles_page(window)) {
                             page->set_location_filter(location_id);
                         }
                     });
    window.install_page(LOCATIONS_PAGE, locations);

    auto* catalogs = new CatalogsPage(window.services());
    QObject::connect(catalogs, &CatalogsPage::request_materials_for_category, &window,
                     [&window](Id category_id) {
                         window.show_page(ARTICLES_PAGE);
                         if (MaterialsPage* page = articles_page(window)) {
                             page->set_category_filter(category_id);
                         }
                     });
    window.install_page(CATALOGS_PAGE, catalogs);
}

}  // namespace almacenario
