/*
 * Drives the materials page, and in the last test the movements page, against services from the
 * ArticleServices fixture, and compares the texts their models and widgets show. The tests create
 * records through the services, build the page on an authorized copy of them and call refresh(),
 * which brings the rows into the model. Dialogs opened by the page run modally, so a ModalDriver
 * handler must be queued before the action that opens one. The call counter of data.inventory
 * shows how often the articles were listed.
 */
#include "presentation/pages/materials_page.h"

#include "article_pages_fixture.h"
#include "presentation/components/status_pill.h"
#include "presentation/dialogs/movement_dialog.h"
#include "presentation/managers/material_manager_dialog.h"
#include "presentation/models/material_table_model.h"
#include "presentation/models/movement_table_model.h"
#include "presentation/pages/movements_page.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace almacenario {
namespace {

using testing::ArticleServices;
using testing::ModalDriver;

// Reads one column from top to bottom, so comparing the result with a list checks the rows and
// their order together.
QStringList column_texts(const QAbstractItemModel& model, int column) {
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

// Reads the display text of one row across the columns. Callers cut the result with mid() when a
// column is not part of their check.
QStringList row_texts(const QAbstractItemModel& model, int row) {
    QStringList texts;
    for (int column = 0; column < model.columnCount(); ++column) {
        texts << model.index(row, column).data().toString();
    }
    return texts;
}

class MaterialsPageTest : public ::testing::Test {
protected:
    // The application comes first because Qt widgets cannot be built without one. The created
    // records are kept for the ids they carry, which the tests pass to articles and filters.
    void SetUp() override {
        testing::test_application();
        tools = data.catalog->create_category({.name = QStringLiteral("Herramientas")});
        screws = data.catalog->create_category({.name = QStringLiteral("Tornillería")});
        shelf = data.catalog->create_location({.name = QStringLiteral("Estante A")});
        box = data.catalog->create_unit({.name = QStringLiteral("Caja")});
    }

    // Looks the row up by id and hands the same number to the view, so the rows of the table and
    // of the model must match. The assertion leaves this helper only: after a failure the calling
    // test carries on without a selection.
    void select(MaterialsPage& page, Id material_id) {
        const std::optional<int> row = page.model()->row_of(material_id);
        ASSERT_TRUE(row.has_value());
        page.table()->selectRow(*row);
    }

    // gtest builds a new fixture object for each test, so articles created and calls counted in
    // one test do not reach the next.
    ArticleServices data;
    Category tools;
    Category screws;
    Location shelf;
    Unit box;
};

TEST_F(MaterialsPageTest, TableShowsTheActiveArticles) {
    // Stock 2 with a minimum of 2 is the boundary case: reaching the minimum already counts as
    // low.
    const Material drill = data.with_stock(
        data.article(
            QStringLiteral("H-1"), QStringLiteral("Broca 6 mm"),
            {.category_id = tools.id, .unit_id = box.id, .location_id = shelf.id, .minimum_stock = 2}),
        2);
    // Neither unit nor location is given, so this row shows the fallbacks "ud" and "—".
    data.with_stock(
        data.article(QStringLiteral("T-1"), QStringLiteral("Tuerca M6"), {.category_id = screws.id}), 40);
    // Deactivated by an update after creation. It is the third article stored, and the two rows
    // expected below show that the page leaves it out.
    Material retired = data.article(QStringLiteral("V-1"), QStringLiteral("Viejo"));
    retired.active = false;
    data.inventory_service->update_material(retired);

    MaterialsPage page(data.authorized());
    page.refresh();

    const MaterialTableModel& model = *page.model();
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column) {
        headers << model.headerData(column, Qt::Horizontal).toString();
    }
    EXPECT_EQ(headers,
              QStringList({"Código", "Artículo", "Categoría", "Stock", "Unidad", "Ubicación", "Estado"}));
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(row_texts(model, 0),
              QStringList({"H-1", "Broca 6 mm", "Herramientas", "2", "Caja", "Estante A", "Stock bajo"}));
    // mid(0, 6) takes the first six columns and leaves the status text of this row unchecked.
    EXPECT_EQ(row_texts(model, 1).mid(0, 6),
              QStringList({"T-1", "Tuerca M6", "Tornillería", "40", "ud", "—"}));
    // The first cell carries the article's id under UserRole, so a row can be traced to its record
    // without parsing the shown code.
    EXPECT_EQ(model.index(0, 0).data(Qt::UserRole).toLongLong(), drill.id);
    // The status role holds a short word next to the display text: "bajo" here, while the cell
    // reads "Stock bajo".
    EXPECT_EQ(model.index(0, 6).data(STOCK_STATUS_ROLE).toString(), QStringLiteral("bajo"));
    // Sorting needs the number and not the text: as strings, "40" would come before "5".
    EXPECT_DOUBLE_EQ(model.index(1, 3).data(MaterialTableModel::SORT_ROLE).toDouble(), 40.0);
    // qobject_cast gives null for a delegate of another class, so this fails when the status
    // column loses its pill.
    EXPECT_NE(qobject_cast<StatusPillDelegate*>(page.table()->itemDelegateForColumn(6)), nullptr);
    EXPECT_EQ(page.count_label()->text(), QStringLiteral("2 artículos"));

    // The translation manager rewrites headers through the model.
    EXPECT_TRUE(page.model()->setHeaderData(1, Qt::Horizontal, QStringLiteral("Item")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Item"));
}

TEST_F(MaterialsPageTest, StatusFilterNarrowsTheSearchResultAndTheCount) {
    // T-1 and B-1 get no stock and so count as "agotado"; T-2 holds 3.
    data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo M4"));
    data.with_stock(data.article(QStringLiteral("T-2"), QStringLiteral("Tornillo M5")), 3);
    data.article(QStringLiteral("B-1"), QStringLiteral("Brida"));
    MaterialsPage page(data.authorized());
    page.refresh();
    EXPECT_EQ(page.count_label()->text(), QStringLiteral("3 artículos"));

    // The entry is found by its stored word, not by its label. The model follows the index change
    // at once, with no apply_search() needed.
    page.status_filter()->setCurrentIndex(page.status_filter()->findData(QStringLiteral("agotado")));
    EXPECT_EQ(column_texts(*page.model(), 0), QStringList({"B-1", "T-1"}));
    // Both conditions have to hold. T-2 matches the text but has stock, B-1 is out of stock but
    // does not match, so T-1 remains. apply_search() runs the query now instead of waiting for the
    // typing delay.
    page.search_field()->setText(QStringLiteral("tornillo"));
    page.apply_search();
    EXPECT_EQ(column_texts(*page.model(), 0), QStringList({"T-1"}));
    EXPECT_EQ(page.count_label()->text(), QStringLiteral("1 artículo"));  // the singular form
}

TEST_F(MaterialsPageTest, KeystrokesAreCoalescedIntoOneQuery) {
    data.article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));
    data.article(QStringLiteral("B-1"), QStringLiteral("Brida"));
    MaterialsPage page(data.authorized());
    page.refresh();
    // Taken after refresh(), so the first load is not counted.
    const int before = data.inventory->calls["list_material_rows"];

    // Read straight after the keystrokes, while the delay is still running: no query may have gone
    // out yet. The second text then replaces the first before it is ever searched.
    testing::type_text(page.search_field(), QStringLiteral("Brída"));
    EXPECT_EQ(data.inventory->calls["list_material_rows"], before);
    page.search_field()->setText(QStringLiteral("Brida"));
    ASSERT_TRUE(testing::wait_until([&] { return data.inventory->calls["list_material_rows"] > before; }));
    // The wait ends with the first new query, so the exact count is checked separately: two rounds
    // of input, one listing.
    EXPECT_EQ(data.inventory->calls["list_material_rows"], before + 1);
    EXPECT_EQ(column_texts(*page.model(), 0), QStringList({"B-1"}));
}

TEST_F(MaterialsPageTest, FiltersFallBackToAllWhenTheirEntryIsGone) {
    const Material drill =
        data.article(QStringLiteral("H-1"), QStringLiteral("Broca"), {.category_id = tools.id});
    data.article(QStringLiteral("T-1"), QStringLiteral("Tuerca"),
                 {.category_id = screws.id, .location_id = shelf.id});
    MaterialsPage page(data.authorized());
    page.refresh();

    page.set_category_filter(tools.id);
    EXPECT_EQ(page.category_filter()->currentText(), QStringLiteral("Herramientas"));
    EXPECT_EQ(column_texts(*page.model(), 0), QStringList({"H-1"}));
    // The filters are combined. H-1 has the category but no location and T-1 has the location but
    // another category, so no row is left.
    page.set_location_filter(shelf.id);
    EXPECT_EQ(page.location_filter()->currentText(), QStringLiteral("Estante A"));
    EXPECT_EQ(page.model()->rowCount(), 0);
    EXPECT_EQ(page.count_label()->text(), QStringLiteral("0 artículos"));

    // Unknown ids select "all" instead of keeping the previous choice.
    page.set_location_filter(987654);
    EXPECT_EQ(page.location_filter()->currentText(), QStringLiteral("Todas las ubicaciones"));
    EXPECT_EQ(page.category_filter()->currentText(), QStringLiteral("Herramientas"));
    // The location filter is already back on "all" here, so dropping the category as well brings
    // both articles back.
    page.set_category_filter(987654);
    EXPECT_EQ(page.category_filter()->currentText(), QStringLiteral("Todas las categorías"));
    EXPECT_EQ(page.model()->rowCount(), 2);

    // A category deactivated meanwhile disappears from the filter on the next refresh.
    page.set_category_filter(screws.id);
    Category retired = screws;
    retired.active = false;
    data.catalog->update_category(retired);
    // No refresh() runs between the update and this call, yet the deactivated category can no
    // longer be chosen.
    page.set_category_filter(screws.id);
    EXPECT_EQ(page.category_filter()->currentText(), QStringLiteral("Todas las categorías"));
    // The other way round: the category is selected first and goes inactive while it is the
    // current choice, so refresh() has to drop it.
    page.set_category_filter(tools.id);
    Category gone = tools;
    gone.active = false;
    data.catalog->update_category(gone);
    page.refresh();
    // Index 0 is the "all" entry, and findText() returns -1 when no entry has the text.
    EXPECT_EQ(page.category_filter()->currentIndex(), 0);
    EXPECT_EQ(page.category_filter()->findText(QStringLiteral("Herramientas")), -1);
    // H-1 is still active, so losing its category from the filter does not remove it from the
    // table.
    EXPECT_TRUE(page.model()->row_of(drill.id).has_value());
}

TEST_F(MaterialsPageTest, SelectionSurvivesARefreshAndDrivesTheButtons) {
    data.article(QStringLiteral("C-1"), QStringLiteral("Cinta"));
    const Material glove = data.article(QStringLiteral("G-1"), QStringLiteral("Guante"));
    MaterialsPage page(data.authorized());
    page.refresh();
    // These buttons act on the selected article and stay disabled without one.
    for (QPushButton* button :
         {page.edit_button(), page.entry_button(), page.exit_button(), page.adjust_button()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    }
    for (QPushButton* button : {page.new_button(), page.suppliers_button(), page.trade_button()}) {
        EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
    }

    select(page, glove.id);
    EXPECT_TRUE(page.edit_button()->isEnabled());
    // The new article moves the glove from row 1 to row 2. A selection restored by row number
    // would land on C-1, so it has to follow the id.
    data.article(QStringLiteral("A-1"), QStringLiteral("Arandela"));  // listed first from now on
    page.refresh();
    EXPECT_EQ(page.selected_material_id(), glove.id);
    EXPECT_EQ(page.table()->selectionModel()->selectedRows().first().row(), 2);
    EXPECT_TRUE(page.adjust_button()->isEnabled());

    // The search hides the selected article. The selection is then empty, not moved to the
    // remaining row, and the buttons go back to disabled.
    page.search_field()->setText(QStringLiteral("cinta"));
    page.apply_search();
    EXPECT_FALSE(page.selected_material_id().has_value());
    EXPECT_FALSE(page.exit_button()->isEnabled());
}

TEST_F(MaterialsPageTest, OnlyAnAcceptedMovementEmitsChanged) {
    const Material cable = data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Cable")), 10);
    MaterialsPage page(data.authorized());
    page.refresh();
    QSignalSpy changed(&page, &Page::changed);

    // No driver exists yet, so a dialog opened by this call would have no handler to close it.
    page.movement_selected(MovementType::Exit);  // nothing selected: nothing opens
    select(page, cable.id);
    {
        // The driver lives for this block, and the next block starts with its own handlers and
        // count.
        ModalDriver driver;
        driver.handle([](QDialog& dialog) { dialog.reject(); });
        page.movement_selected(MovementType::Exit);
        EXPECT_EQ(driver.dialogs_seen, 1);
    }
    EXPECT_EQ(changed.count(), 0);
    {
        ModalDriver driver;
        driver.handle([](QDialog& shown) {
            // The cast is unchecked and holds because the exit button opens a MovementDialog.
            auto& dialog = static_cast<MovementDialog&>(shown);
            dialog.quantity_field()->setValue(4);
            dialog.save();
        });
        page.exit_button()->click();
    }
    EXPECT_EQ(changed.count(), 1);
    // 10 - 4 = 6. The test did not call refresh() after the save, so the page reloaded itself.
    EXPECT_EQ(row_texts(*page.model(), 0)[3], QStringLiteral("6"));

    // Shown in the window, which reloads the page on changed(): the articles are listed once, not twice.
    QObject::connect(&page, &Page::changed, &page, [&page] { page.refresh(); });
    // The spy stays connected and keeps its count of 1, while the listings are measured from here.
    const int listed = data.inventory->calls["list_material_rows"];
    {
        ModalDriver driver;
        driver.handle([](QDialog& shown) {
            auto& dialog = static_cast<MovementDialog&>(shown);
            dialog.quantity_field()->setValue(1);
            dialog.save();
        });
        page.entry_button()->click();
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(data.inventory->calls["list_material_rows"], listed + 1);
    // 6 + 1 = 7: the single reload already sees the stored entry.
    EXPECT_EQ(row_texts(*page.model(), 0)[3], QStringLiteral("7"));
}

TEST_F(MaterialsPageTest, ManagerChangesRefreshThePageAndEmitChanged) {
    MaterialsPage page(data.authorized());
    page.refresh();
    QSignalSpy changed(&page, &Page::changed);
    // Asserted, not just expected, because first() on an empty list is undefined.
    ASSERT_EQ(page.window_actions().size(), 2);  // "Nuevo artículo" and "Escáner" (F8)
    QAction* action = page.window_actions().first();
    EXPECT_EQ(action->text(), QStringLiteral("Nuevo artículo"));
    EXPECT_EQ(action->shortcut(), QKeySequence(QKeySequence::New));

    ModalDriver driver;
    driver.handle([](QDialog& shown) {
        auto& manager = static_cast<MaterialManagerDialog&>(shown);
        // The name is the one field filled in; the manager stores the article without a code being
        // typed.
        manager.name_field()->setText(QStringLiteral("Disco de corte"));
        manager.save_record(false);
    });
    action->trigger();
    EXPECT_EQ(driver.dialogs_seen, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(column_texts(*page.model(), 1), QStringList({"Disco de corte"}));

    // "Editar" opens the manager on the selected article; closing it unchanged emits nothing.
    page.table()->selectRow(0);
    // Starts empty, so the comparison below fails if the handler never runs.
    std::optional<Id> opened_on;
    driver.handle([&](QDialog& shown) {
        opened_on = static_cast<MaterialManagerDialog&>(shown).current_id();
        shown.reject();
    });
    page.edit_button()->click();
    EXPECT_EQ(opened_on, page.model()->rows().front().id);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(MaterialsPageTest, MovementsPageListsInactiveArticlesAndFiltersByArticle) {
    const Material cable = data.with_stock(data.article(QStringLiteral("C-1"), QStringLiteral("Cable")), 3);
    // Given stock while still active, so that it has a movement to list after being retired.
    Material retired = data.with_stock(data.article(QStringLiteral("V-1"), QStringLiteral("Viejo")), 1);
    retired.active = false;
    data.inventory_service->update_material(retired);
    // Third movement after the two that stocked the articles. The line break in the notes must
    // show as a space in the table row.
    data.inventory_service->register_exit(
        cable.id, 1, {.reference = QStringLiteral("R-9"), .notes = QStringLiteral("línea 1\nlínea 2")});

    MovementsPage page(data.authorized());
    page.refresh();
    QComboBox& filter = *page.material_filter();
    // The "all" entry plus both articles. The inactive one stays available because its movements
    // are still listed.
    ASSERT_EQ(filter.count(), 3);
    EXPECT_EQ(filter.itemText(0), QStringLiteral("Todos los artículos"));
    EXPECT_EQ(filter.itemText(1), QStringLiteral("C-1 · Cable"));
    EXPECT_EQ(filter.itemText(2), QStringLiteral("V-1 · Viejo"));
    EXPECT_EQ(page.model()->rowCount(), 3);
    // The newest movement comes first. mid(1) skips the first column; the exit shows as -1 and
    // leaves 3 - 1 = 2.
    EXPECT_EQ(row_texts(*page.model(), 0).mid(1),
              QStringList({"C-1", "Cable", "Salida", "-1", "2", "—", "R-9", "línea 1 línea 2"}));

    page.select_material(retired.id);
    EXPECT_EQ(page.model()->rowCount(), 1);
    // A further article joins before the refresh, and the choice must stay on the same id.
    data.article(QStringLiteral("A-1"), QStringLiteral("Arandela"));
    page.refresh();
    EXPECT_EQ(page.selected_material_id(), retired.id);
    EXPECT_EQ(page.model()->rowCount(), 1);
    // Deleting the article takes its movement along: the filter falls back to all, and the two
    // movements of the cable remain.
    data.inventory_service->delete_material(retired.id);
    page.refresh();
    EXPECT_EQ(page.selected_material_id(), std::nullopt);
    EXPECT_EQ(page.model()->rowCount(), 2);
}

}  // namespace
}  // namespace almacenario
