/*
 * Exercises the page that lists categories and units, using real services over a temporary
 * database. The fixture stores a few records, shows the page and counts its `changed` signals; the
 * tests then click buttons or rows and check the tables, the manager dialogs and the emitted
 * signals. Dialogs are modal, so each test sets up its answer before the action that opens one.
 * The last test uses a whole main window to follow article requests from page to page.
 */
#include "presentation/pages/catalogs_page.h"
#include "presentation/main_window.h"
#include "presentation/managers/category_manager_dialog.h"
#include "presentation/managers/unit_manager_dialog.h"
#include "presentation/pages/locations_page.h"
#include "presentation/pages/materials_page.h"
#include "presentation/pages/material_pages_setup.h"
#include "presentation/pages/structure_pages_setup.h"
#include "structure_test_support.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace almacenario {
namespace {

using testing::answer_box;
using testing::SeenBox;
using testing::when_modal;

// Every column of the row needs an item, since each one is dereferenced.
QStringList row_texts(const QTableWidget* table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c) {
        texts << table->item(row, c)->text();
    }
    return texts;
}

// The record's id travels in the user data of the first column's item, apart from the visible
// text.
Id row_id(const QTableWidget* table, int row) {
    return table->item(row, 0)->data(Qt::UserRole).toLongLong();
}

// Gives each test three categories (a parent, its child and an inactive one) and two units besides
// the one the schema seeds, the second of them inactive.
class CatalogsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools =
            s.category(QStringLiteral("Herramientas"), std::nullopt, QStringLiteral("De mano y eléctricas"));
        hand = s.category(QStringLiteral("Manuales"), tools);
        old = s.category(QStringLiteral("Antiguas"));
        s.set_category_active(old, false);
        metre = s.unit(QStringLiteral("Metro"), QStringLiteral("m"), true);
        box = s.unit(QStringLiteral("Caja"), QStringLiteral("cj"));
        s.set_unit_active(box, false);

        page = std::make_unique<CatalogsPage>(s.services());
        page->resize(1200, 700);
        page->show();
        page->refresh();
        // The spy is attached after the first refresh, so the tests count signals from zero
        // whatever the loading did.
        changes = std::make_unique<QSignalSpy>(page.get(), &Page::changed);
    }

    void select_row(QTableWidget* table, Id id) {
        for (int r = 0; r < table->rowCount(); ++r) {
            if (row_id(table, r) == id) {
                table->selectRow(r);
                return;
            }
        }
        // ADD_FAILURE marks the test as failed but lets it continue with the previous selection.
        ADD_FAILURE() << "no row for " << id;
    }

    // Members are destroyed in reverse order: the spy goes first, then the page, and the services
    // they depend on last.
    testing::StructureServices s;
    std::unique_ptr<CatalogsPage> page;
    std::unique_ptr<QSignalSpy> changes;
    Id tools = 0, hand = 0, old = 0, metre = 0, box = 0;
};

TEST_F(CatalogsPageTest, ListsCategoriesAndUnitsWithTheInactiveOnes) {
    const QTableWidget* categories = page->categories_table();
    ASSERT_EQ(categories->rowCount(), 3);
    EXPECT_EQ(categories->horizontalHeaderItem(1)->text(), QStringLiteral("Descripción"));
    std::vector<QStringList> rows;
    std::vector<Id> ids;
    for (int r = 0; r < categories->rowCount(); ++r) {
        rows.push_back(row_texts(categories, r));
        ids.push_back(row_id(categories, r));
    }
    // The expected order comes from the service itself, inactive categories included, so the test
    // does not fix a sorting rule of its own.
    std::vector<Id> service_order;
    for (const Category& category : s.catalog->list_categories(true)) {
        service_order.push_back(category.id);
    }
    EXPECT_EQ(ids, service_order);
    // `rows` and `ids` were filled side by side, so an id's position is also that of its texts.
    const auto row_of = [&](Id id) {
        return rows[static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin())];
    };
    EXPECT_EQ(row_of(tools), (QStringList{QStringLiteral("Herramientas"),
                                          QStringLiteral("De mano y eléctricas"), QStringLiteral("Activa")}));
    EXPECT_EQ(row_of(hand),
              (QStringList{QStringLiteral("Herramientas > Manuales"), QString(), QStringLiteral("Activa")}));
    EXPECT_EQ(row_of(old), (QStringList{QStringLiteral("Antiguas"), QString(), QStringLiteral("Inactiva")}));

    const QTableWidget* units = page->units_table();
    ASSERT_EQ(units->rowCount(), 3);  // the schema's "Unidad" too
    // Each row is joined into one string, such as "Metro|m|Sí|Activa", so that it can be found
    // wherever it is sorted.
    QStringList unit_rows;
    for (int r = 0; r < units->rowCount(); ++r) {
        unit_rows << row_texts(units, r).join(QLatin1Char('|'));
    }
    EXPECT_TRUE(unit_rows.contains(QStringLiteral("Metro|m|Sí|Activa")))
        << unit_rows.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(unit_rows.contains(QStringLiteral("Caja|cj|No|Inactiva")));
}

TEST_F(CatalogsPageTest, AFailedReloadKeepsWhatWasShown) {
    auto flaky = std::make_shared<testing::FlakyCatalog>(s.catalog);
    // Only this copy of the services gets the failing catalogue; the fixture's own page and
    // helpers keep the real one.
    AuthorizedServices services = s.services();
    services.catalog = flaky;
    CatalogsPage failing(services);
    failing.refresh();
    ASSERT_EQ(failing.categories_table()->rowCount(), 3);

    // A fourth category is stored before the failure. The count of 3 at the end thus means the old
    // rows were kept, neither cleared nor reloaded.
    s.category(QStringLiteral("Nueva"));
    flaky->fail_lists = true;
    SeenBox seen;
    // Set up beforehand because the error box is modal and would hold up `refresh` until someone
    // closed it.
    answer_box(&seen, QMessageBox::Ok);
    failing.refresh();
    EXPECT_EQ(seen.title, QStringLiteral("Almacenario"));
    EXPECT_EQ(seen.text, QStringLiteral("Se ha producido un error inesperado.\n\ndisco no disponible"));
    EXPECT_EQ(failing.categories_table()->rowCount(), 3);
    EXPECT_EQ(failing.units_table()->rowCount(), 3);
}

TEST_F(CatalogsPageTest, CategoryButtonsOpenTheManager) {
    {
        testing::ForbidModal<> nothing_opens;
        page->edit_category_button()->click();  // no selection
        page->edit_unit_button()->click();
    }
    // Starts with a value on purpose: finding it empty afterwards proves that the handler ran and
    // that the dialog opened without a record.
    std::optional<Id> form_id = 42;
    when_modal<CategoryManagerDialog>([&](CategoryManagerDialog* dialog) {
        form_id = dialog->current_id();
        dialog->reject();
    });
    page->add_category_button()->click();
    EXPECT_FALSE(form_id);
    // The dialog was rejected, so nothing may be announced as changed.
    EXPECT_EQ(changes->count(), 0);

    select_row(page->categories_table(), hand);
    when_modal<CategoryManagerDialog>([&](CategoryManagerDialog* dialog) {
        form_id = dialog->current_id();
        dialog->description_edit()->setPlainText(QStringLiteral("Llaves y alicates"));
        dialog->button(EditorAction::Save)->click();
    });
    page->edit_category_button()->click();
    // The editor opened on the selected category, and saving announced exactly one change.
    EXPECT_EQ(form_id, hand);
    EXPECT_EQ(changes->count(), 1);
    // Refreshed, and the row stays selected.
    EXPECT_EQ(page->selected_category_id(), hand);
    const int row = page->categories_table()->currentRow();
    EXPECT_EQ(page->categories_table()->item(row, 1)->text(), QStringLiteral("Llaves y alicates"));

    // The page only emits the id and leaves the navigation to whoever listens. An inactive
    // category can be asked for as well.
    QSignalSpy requests(page.get(), &CatalogsPage::request_materials_for_category);
    select_row(page->categories_table(), old);
    page->category_materials_button()->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.first().first().value<Id>(), old);
}

TEST_F(CatalogsPageTest, DoubleClickingAUnitOpensItsManager) {
    QTableWidget* units = page->units_table();
    int row = 0;
    // The loop ends because SetUp stored this unit and the page has already loaded it.
    while (row_id(units, row) != metre) {
        ++row;
    }
    std::optional<Id> form_id;
    QString name;
    when_modal<UnitManagerDialog>([&](UnitManagerDialog* dialog) {
        form_id = dialog->current_id();
        name = dialog->name_edit()->text();
        dialog->reject();
    });
    // The item's rectangle is in viewport coordinates, so the clicks have to be sent to the
    // viewport and not to the table. Column 1 is used although the id sits in column 0, which
    // shows that the whole row responds.
    const QRect cell = units->visualItemRect(units->item(row, 1));
    QTest::mouseClick(units->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(units->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form_id, metre);
    EXPECT_EQ(name, QStringLiteral("Metro"));
    EXPECT_EQ(changes->count(), 0);
}

TEST(StructurePagesSetupTest, ArticleRequestsShowTheFilteredArticlesPage) {
    // Declared before the window, so it is destroyed after it.
    testing::IsolatedSettings settings;
    testing::StructureServices s;
    const Id tools = s.category(QStringLiteral("Herramientas"));
    const Id shelf = s.location(QStringLiteral("Estantería 1"));
    AuthSession session;
    session.display_name = QStringLiteral("Sistema");
    session.permissions = ALL_PERMISSIONS;
    MainWindow window(app_paths_for_root(s.temp.folder()), s.services(), session);
    // Both sets of pages must be installed before they are fetched by index below.
    install_material_pages(window);
    install_structure_pages(window);
    // qobject_cast gives null if another kind of page sits at that index, so the assertions below
    // also check the page order.
    auto* locations = qobject_cast<LocationsPage*>(window.page(3));
    auto* catalogs = qobject_cast<CatalogsPage*>(window.page(4));
    auto* articles = qobject_cast<MaterialsPage*>(window.page(1));
    ASSERT_NE(locations, nullptr);
    ASSERT_NE(catalogs, nullptr);
    ASSERT_NE(articles, nullptr);

    // Leaves the articles page first, so that ending on index 1 can only come from the request.
    // Emitting the signal directly tests the wiring between pages without the buttons.
    window.show_page(4);
    emit catalogs->request_materials_for_category(tools);
    EXPECT_EQ(window.current_page_index(), 1);
    EXPECT_EQ(articles->category_filter()->currentData().toLongLong(), tools);

    // Goes away from the articles page again, since the previous request left it showing.
    window.show_page(3);
    emit locations->request_materials_for_location(shelf);
    EXPECT_EQ(window.current_page_index(), 1);
    EXPECT_EQ(articles->location_filter()->currentData().toLongLong(), shelf);
    window.close_without_confirmation();
}

}  // namespace
}  // namespace almacenario
