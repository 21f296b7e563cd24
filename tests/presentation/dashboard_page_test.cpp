/*
 * Fills a database with articles and movements, refreshes the dashboard page and compares its
 * cards, its two table models and its signal with what was written. The fixture's inventory counts
 * calls and can be made to fail by method name, which shows what a refresh reads and what is left
 * on screen when a read breaks. The last test puts the page into a main window, where its button
 * leads to a page change.
 */
#include "presentation/pages/dashboard_page.h"

#include "app/app_paths.h"
#include "presentation/main_window.h"
#include "presentation/pages/materials_page.h"
#include "presentation/pages/movements_page.h"
#include "presentation/pages/material_pages_setup.h"

#include "article_pages_fixture.h"
#include "presentation/components/metric_card.h"
#include "presentation/models/material_table_model.h"
#include "presentation/models/movement_table_model.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace almacenario {
namespace {

using testing::ArticleServices;
using testing::ModalDriver;

// Reads the row through the default display role, so a test compares the shown text and not the
// stored value. An extra column makes the list longer and fails the comparison too.
QStringList row_texts(const QAbstractItemModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

QStringList headers(const QAbstractItemModel& model) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.headerData(column, Qt::Horizontal).toString();
    }
    return texts;
}

// data is constructed before SetUp() runs; the widgets come later, in the test bodies, when the
// application is in place.
class DashboardPageTest : public ::testing::Test {
protected:
    void SetUp() override { testing::test_application(); }
    ArticleServices data;
};

TEST_F(DashboardPageTest, RefreshShowsCountsAlertsAndTheLatestMovements) {
    const Location shelf = data.catalog->create_location({.name = QStringLiteral("Estante B")});
    const Material empty =
        data.article(QStringLiteral("E-1"), QStringLiteral("Enchufe"), {.minimum_stock = 1});
    // Stock 5 with a minimum of 5 counts as low, so the limit is inclusive.
    const Material low = data.with_stock(data.article(QStringLiteral("B-1"), QStringLiteral("Bombilla"),
                                                      {.location_id = shelf.id, .minimum_stock = 5}),
                                         5);
    data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Codo"), {.minimum_stock = 2}), 9);
    // Without stock this article would raise an alert if it were active. Retiring it shows that
    // inactive articles stay out of the cards and the alerts.
    const Material inactive = data.article(QStringLiteral("Z-1"), QStringLiteral("Zócalo"));
    Material retired = inactive;
    retired.active = false;
    data.inventory_service->update_material(retired);
    // Thirteen entries of 1 take the stock from 5 to 18, and the exit of 13 brings it back to 5.
    // These fourteen movements exceed the twelve rows expected below, so the cut-off is tested as
    // well.
    for (int i = 0; i < 13; ++i) {
        data.inventory_service->register_entry(low.id, 1);
    }
    data.inventory_service->register_exit(low.id, 13);

    DashboardPage page(data.authorized());
    page.refresh();

    // Active are Enchufe, Bombilla and Codo. Enchufe has no stock and counts as out but not also
    // as low, which leaves Bombilla for the low card.
    EXPECT_EQ(page.active_card()->value_label()->text(), QStringLiteral("3"));
    EXPECT_EQ(page.low_card()->value_label()->text(), QStringLiteral("1"));
    EXPECT_EQ(page.out_card()->value_label()->text(), QStringLiteral("1"));
    EXPECT_EQ(page.active_card()->detail_label()->text(), QStringLiteral("Activos"));

    EXPECT_EQ(headers(*page.alerts_model()),
              QStringList({"Código", "Artículo", "Stock", "Mínimo", "Ubicación"}));
    // Service order (by name): Bombilla before Enchufe; Codo is fine and Zócalo inactive.
    ASSERT_EQ(page.alerts_model()->rowCount(), 2);
    EXPECT_EQ(row_texts(*page.alerts_model(), 0), QStringList({"B-1", "Bombilla", "5", "5", "Estante B"}));
    EXPECT_EQ(row_texts(*page.alerts_model(), 1), QStringList({"E-1", "Enchufe", "0", "1", "—"}));
    // The first cell carries the article's id, so a row can be traced to its article without going
    // through the code.
    EXPECT_EQ(page.alerts_model()->index(1, 0).data(Qt::UserRole).toLongLong(), empty.id);

    EXPECT_EQ(headers(*page.movements_model()),
              QStringList({"Fecha", "Código", "Artículo", "Tipo", "Cantidad", "Stock resultante"}));
    ASSERT_EQ(page.movements_model()->rowCount(), 12);
    // Column 0 depends on when the test runs, so it is cut off with mid(1) and checked just for
    // not being empty. The exit shows as -13.
    const QStringList newest = row_texts(*page.movements_model(), 0);
    EXPECT_EQ(newest.mid(1), QStringList({"B-1", "Bombilla", "Salida", "-13", "5"}));
    EXPECT_FALSE(newest[0].isEmpty());
    EXPECT_EQ(row_texts(*page.movements_model(), 1).mid(3), QStringList({"Entrada", "1", "18"}));
}

TEST_F(DashboardPageTest, WithoutAlertsTheArticlesAreNotRead) {
    data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Codo")), 3);
    DashboardPage page(data.authorized());
    page.refresh();
    EXPECT_EQ(page.alerts_model()->rowCount(), 0);
    EXPECT_EQ(page.active_card()->value_label()->text(), QStringLiteral("1"));
    // With no alerts to list, refresh() has to do without the article rows, yet the active card
    // still gets its 1.
    EXPECT_EQ(data.inventory->calls["list_material_rows"], 0);
}

TEST_F(DashboardPageTest, FailureIsShownAndChangesNothing) {
    data.article(QStringLiteral("E-1"), QStringLiteral("Enchufe"));
    DashboardPage page(data.authorized());
    page.refresh();
    ASSERT_EQ(page.alerts_model()->rowCount(), 1);

    data.article(QStringLiteral("E-2"), QStringLiteral("Enchufe doble"));
    // The new article would raise both numbers to 2, but they must stay at 1 when this read fails.
    // refresh() therefore has to finish reading before it touches the cards or the alerts.
    data.inventory->failing["list_movements"] = true;
    // Has to exist before refresh(), because the error box opens inside that call.
    ModalDriver driver;
    page.refresh();
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_TRUE(driver.boxes[0].text.startsWith(QStringLiteral("Se ha producido un error inesperado.\n\n")));
    EXPECT_EQ(page.active_card()->value_label()->text(), QStringLiteral("1"));
    EXPECT_EQ(page.alerts_model()->rowCount(), 1);
}

TEST_F(DashboardPageTest, SeeArticlesButtonAsksForTheArticlesPage) {
    DashboardPage page(data.authorized());
    // The page just emits the request; changing the page is left to whoever is connected, as the
    // next test shows.
    QSignalSpy requested(&page, &DashboardPage::request_materials);
    page.materials_button()->click();
    EXPECT_EQ(requested.count(), 1);
    EXPECT_EQ(page.materials_button()->text(), QStringLiteral("Ver artículos"));
}

TEST_F(DashboardPageTest, InstalledPagesTakeTheirSlotsAndSeeArticlesSwitchesPage) {
    AuthSession session;
    session.user_id = 1;
    session.display_name = QStringLiteral("Prueba");
    session.permissions = ALL_PERMISSIONS;
    MainWindow window(app_paths_for_root(data.temp.folder()), data.authorized(), session);
    install_material_pages(window);
    // qobject_cast gives null for a page of another class, so these checks establish what sits in
    // slots 0, 1 and 2.
    auto* summary = qobject_cast<DashboardPage*>(window.page(0));
    ASSERT_NE(summary, nullptr);
    EXPECT_NE(qobject_cast<MaterialsPage*>(window.page(1)), nullptr);
    EXPECT_NE(qobject_cast<MovementsPage*>(window.page(2)), nullptr);
    EXPECT_EQ(data.inventory->calls["get_dashboard_summary"], 1);  // the page shown is filled at once

    summary->materials_button()->click();
    EXPECT_EQ(window.current_page_index(), 1);
}

}  // namespace
}  // namespace almacenario
