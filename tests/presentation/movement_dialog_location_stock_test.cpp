/*
 * Checks the per-location stock label of the movement dialog with balances stored in SQLite and
 * read through the commercial service. Entries are registered first, then the services are
 * authorized for a session and handed to the dialogs, which look the balances up themselves.
 */
#include "application/commercial/commercial_service.h"
#include "article_pages_fixture.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "presentation/dialogs/movement_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>

namespace almacenario {
namespace {

// With the commercial service in the session's services, "Stock en ubicación" shows the stored
// per-location balances, including the stock that no location holds.
TEST(MovementDialogLocationStock, ComesFromTheCommercialService) {
    testing::test_application();
    testing::ArticleServices data;
    const Location shelf = data.catalog->create_location({.name = QStringLiteral("Estante A")});
    const Location bin =
        data.catalog->create_location({.parent_id = shelf.id, .name = QStringLiteral("Caja 1")});
    const Material article =
        data.article(QStringLiteral("L-1"), QStringLiteral("Lija"), {.location_id = bin.id});
    // Without a location the entry goes to the article's usual one, the bin, which then holds 7.
    // The next entry names the shelf, which holds 3.
    data.inventory_service->register_entry(article.id, 7);
    data.inventory_service->register_entry(article.id, 3, {.location_id = shelf.id});
    const Material loose = data.article(QStringLiteral("L-2"), QStringLiteral("Lija fina"));
    // This article has no usual location either, so its 2 units belong to none.
    data.inventory_service->register_entry(loose.id, 2);

    ApplicationServices services;
    services.catalog = data.catalog;
    services.inventory = data.inventory;
    // The gateway opens the same database as the fixture's services, so it sees the entries
    // registered above.
    services.commercial = std::make_shared<CommercialService>(
        std::make_shared<SQLiteCommercialGateway>(data.temp.shared()), data.inventory_service, data.catalog);
    AuthSession session;
    session.user_id = 1;
    session.permissions = ALL_PERMISSIONS;
    const AuthorizedServices authorized = authorize_services(services, session);

    // Read again because the first copy dates from before the entries. The dialog starts on the
    // usual location, the bin.
    MovementDialog dialog(authorized, data.inventory_service->get_material(article.id), MovementType::Exit);
    EXPECT_EQ(dialog.location_stock_label()->text(), QStringLiteral("7 ud"));
    // The label follows the chosen location: the shelf's own 3, without the 7 in the bin below it.
    dialog.location_field()->setCurrentIndex(dialog.location_field()->findText(QStringLiteral("Estante A")));
    EXPECT_EQ(dialog.location_stock_label()->text(), QStringLiteral("3 ud"));

    MovementDialog unplaced(authorized, data.inventory_service->get_material(loose.id), MovementType::Exit);
    EXPECT_EQ(unplaced.location_stock_label()->text(),
              QStringLiteral("2 ud"));  // the "Sin ubicación" remainder
}

}  // namespace
}  // namespace almacenario
