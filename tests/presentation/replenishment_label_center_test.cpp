/*
 * Runs the replenishment and label dialogs against a full set of services and checks both what
 * they show and the files they write. Each test first creates its articles or locations through
 * the services, then builds the dialog, which reads them as it opens. Later stock changes show up
 * after a refresh. Where a message box is expected, close_next_message_box is called before the
 * action that opens it, because a modal box would otherwise hold up the test.
 */
#include "presentation/tools/label_center_dialog.h"
#include "presentation/tools/replenishment_dialog.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "full_services_fixture.h"
#include "presentation/models/id_text_table_model.h"
#include "shell_test_support.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

namespace almacenario {
namespace {

// Collects the display text of one row, column by column, so a whole row can be compared at once.
// A cell without data gives an empty string.
QStringList row_texts(const QTableView* table, int row) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        texts << table->model()->index(row, column).data().toString();
    }
    return texts;
}

// Runs the external pdfinfo tool and returns the trimmed text after "field:", so a line "Pages:
// 2" gives "2" for "Pages". The colon is part of the match, which keeps a shorter field name from
// matching a longer one. If the tool can't start or the field is absent the result is empty, and a
// page count check then fails on the comparison.
QString pdf_info(const QString& path, const QString& field) {
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    process.waitForFinished(60000);
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(field + u':')) {
            return line.mid(field.size() + 1).trimmed();
        }
    }
    return {};
}

class ToolWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::test_application();
        // The expectations below compare Spanish texts, so a language left by another test must
        // not carry over.
        testing::reset_interface_language();
        // Decimals are allowed because some articles hold quantities such as 0.1 and 2.5.
        unit_ = data_.services.catalog->create_unit(
            {.name = QStringLiteral("Metro"), .symbol = QStringLiteral("m"), .allow_decimals = true});
    }

    // Creates an article and gives it opening stock through a registered entry, since creation
    // itself takes no quantity. With a stock of 0 no entry is made.
    Material article(const QString& sku, double minimum, double stock, bool active = true) {
        InventoryApi& inventory = *data_.services.inventory;
        Material made = inventory.create_material({.sku = sku,
                                                   .name = QStringLiteral("Artículo ") + sku,
                                                   .unit_id = unit_.id,
                                                   .minimum_stock = minimum,
                                                   .active = active});
        if (stock > 0) {
            inventory.register_entry(made.id, stock);
        }
        // Read again because the copy in made dates from before the entry and would still carry
        // the old stock.
        return inventory.get_material(made.id);
    }

    QString exports(const QString& name) const { return QDir(data_.paths.exports).filePath(name); }

    // Members are built in this order and destroyed in reverse, so the isolated settings exist
    // before the services and outlive them.
    testing::IsolatedSettings settings_;
    testing::FullServices data_;
    Unit unit_;
};

// ---- replenishment ----

TEST_F(ToolWindowsTest, ReplenishmentListsActiveArticlesAtOrBelowTheirMinimumAndExportsThem) {
    article(QStringLiteral("SIN-MIN"), 0, 0);  // no minimum: never listed, even out of stock
    // The next four cover below, equal to and above the minimum, and an inactive article. BAJO (3
    // of 5) and JUSTO (4 of 4) are listed; SOBRA (9 of 2) and BAJA are not. With CABLE and GRANDE
    // that makes four rows.
    article(QStringLiteral("BAJO"), 5, 3);
    article(QStringLiteral("JUSTO"), 4, 4);
    article(QStringLiteral("SOBRA"), 2, 9);
    article(QStringLiteral("BAJA"), 5, 0, false);
    article(QStringLiteral("CABLE"), 0.3, 0.1);
    article(QStringLiteral("GRANDE"), 1234567, 0);

    ReplenishmentDialog dialog(data_.authorized(), data_.paths);  // in the order of names
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reposición de stock"));
    EXPECT_EQ(dialog.size(), QSize(820, 520));
    QTableView* table = dialog.table();
    ASSERT_EQ(table->model()->rowCount(), 4);
    // The columns are code, name, stock, minimum and the quantity to buy: 5 - 3 = 2.
    EXPECT_EQ(row_texts(table, 0),
              (QStringList{QStringLiteral("BAJO"), QStringLiteral("Artículo BAJO"), QStringLiteral("3"),
                           QStringLiteral("5"), QStringLiteral("2")}));
    // Sorted by name, JUSTO comes last. Stock equal to the minimum is listed although nothing is
    // lacking.
    EXPECT_EQ(row_texts(table, 3).mid(2),
              (QStringList{QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("0")}));
    // In binary floating point 0.3 - 0.1 is slightly under 0.2, so this row also checks that the
    // difference is rounded for display.
    EXPECT_EQ(row_texts(table, 1).mid(2),
              (QStringList{QStringLiteral("0.1"), QStringLiteral("0.3"), QStringLiteral("0.2")}));
    // Every digit of a large quantity, not "1.23457e+06".
    EXPECT_EQ(row_texts(table, 2).mid(2),
              (QStringList{QStringLiteral("0"), QStringLiteral("1234567"), QStringLiteral("1234567")}));
    // The table keeps the article id under Qt::UserRole, and its rows run in step with rows().
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::UserRole).value<qint64>(), dialog.rows()[0].material_id);

    EXPECT_TRUE(dialog.export_button()->isEnabled());
    testing::SeenMessage seen;
    close_next_message_box(&seen);
    const std::optional<QString> written = dialog.export_purchase_list(exports(QStringLiteral("compra")));
    ASSERT_TRUE(written.has_value());
    // The name was passed without a suffix; the returned path is the one really written.
    EXPECT_EQ(*written, exports(QStringLiteral("compra.csv")));
    EXPECT_EQ(seen.title, QStringLiteral("Reposición de stock"));
    EXPECT_EQ(seen.text, QStringLiteral("Lista exportada correctamente."));
    QFile file(*written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 6);  // header, four rows, nothing after the last CR LF
    // The literal is split after \xAD because a hex escape takes in following hex digits, and the
    // "c" of "culo" is one. The file writes 3.0 where the screen shows 3, and the \r stays because
    // the split was on \n.
    EXPECT_EQ(lines[1], QByteArray("BAJO;Art\xC3\xAD"
                                   "culo BAJO;3.0;5.0;2.0\r"));
    EXPECT_EQ(lines[2], QByteArray("CABLE;Art\xC3\xAD"
                                   "culo CABLE;0.1;0.3;0.2\r"));

    // "Actualizar" reads the articles again.
    data_.services.inventory->register_entry(dialog.rows()[0].material_id, 10);
    dialog.refresh_button()->click();
    // BAJO now holds 3 + 10 = 13, above its minimum of 5, and drops out.
    EXPECT_EQ(table->model()->rowCount(), 3);
    // A suffix in capitals counts as present, so no second one is added.
    EXPECT_EQ(with_csv_suffix(QStringLiteral("a.CSV")), QStringLiteral("a.CSV"));
}

TEST_F(ToolWindowsTest, WithoutTheExportRightThePurchaseListIsOfferedDisabledAndRefused) {
    article(QStringLiteral("BAJO"), 5, 3);
    PermissionSet rights = ALL_PERMISSIONS;
    rights.erase(PERM_EXPORT);
    ReplenishmentDialog dialog(data_.authorized(rights), data_.paths);
    EXPECT_EQ(dialog.table()->model()->rowCount(), 1) << "looking needs no right";
    EXPECT_FALSE(dialog.export_button()->isEnabled());
    EXPECT_TRUE(dialog.export_button()->toolTip().contains(PERM_EXPORT));

    testing::SeenMessage seen;
    close_next_message_box(&seen);
    // The method is called directly, past the disabled button, so the refusal must hold on its
    // own. The path already ends in .csv, so the check below looks for the exact file an export
    // would create.
    EXPECT_FALSE(dialog.export_purchase_list(exports(QStringLiteral("compra.csv"))).has_value());
    EXPECT_TRUE(seen.text.contains(QStringLiteral("No tienes permisos para realizar esta acción.")));
    EXPECT_FALSE(QFile::exists(exports(QStringLiteral("compra.csv"))));
}

// ---- label center ----

TEST_F(ToolWindowsTest, LabelCenterOpensOnASizeThatHoldsBothCodesAndRefillsWithTheType) {
    article(QStringLiteral("A-1"), 0, 2.5);
    article(QStringLiteral("A-2"), 0, 0, false);
    const Location shelf = data_.services.catalog->create_location(
        {.code = QStringLiteral("E-1"), .name = QStringLiteral("Estante")});
    // Has a parent but no code: its row shows an empty first cell and the path "Estante > Balda"
    // as its name.
    data_.services.catalog->create_location({.parent_id = shelf.id, .name = QStringLiteral("Balda")});

    LabelCenterDialog dialog(data_.authorized(), data_.paths);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Centro de etiquetas"));
    EXPECT_EQ(dialog.size(), QSize(860, 580));
    EXPECT_EQ(dialog.subject_box()->currentText(), QStringLiteral("Artículos"));
    EXPECT_EQ(dialog.size_box()->currentData(), QStringLiteral("medium"));
    EXPECT_EQ(dialog.code_box()->currentData(), QStringLiteral("both"));
    EXPECT_EQ(dialog.copies_box()->value(), 1);
    EXPECT_EQ(dialog.copies_box()->maximum(), 100);
    EXPECT_TRUE(dialog.location_check()->isChecked());
    EXPECT_EQ(dialog.table()->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(dialog.table()->model()->rowCount(), 1) << "active articles only";
    EXPECT_EQ(row_texts(dialog.table(), 0),
              (QStringList{QStringLiteral("A-1"), QStringLiteral("Artículo A-1"), QStringLiteral("2.5")}));

    // Index 1 switches from articles to locations. The same table is refilled, its stored ids
    // become location ids, and a dash stands where an article shows its stock.
    dialog.subject_box()->setCurrentIndex(1);
    EXPECT_FALSE(dialog.size_box()->isEnabled()) << "sizes and codes are for article labels";
    EXPECT_FALSE(dialog.code_box()->isEnabled());
    ASSERT_EQ(dialog.table()->model()->rowCount(), 2);
    EXPECT_EQ(row_texts(dialog.table(), 0),
              (QStringList{QStringLiteral("E-1"), QStringLiteral("Estante"), QStringLiteral("—")}));
    EXPECT_EQ(row_texts(dialog.table(), 1),
              (QStringList{QString(), QStringLiteral("Estante > Balda"), QStringLiteral("—")}));
    EXPECT_EQ(dialog.table()->model()->index(0, 0).data(Qt::UserRole).value<qint64>(), shelf.id);
}

TEST_F(ToolWindowsTest, LabelCenterPrintsEveryRowOnceInTableOrderAndWarnsWithoutASelection) {
    std::vector<Id> ids;
    for (int i = 0; i < 20; ++i) {
        // Two padded digits (L-00 to L-19) make text order equal creation order, so ids can be
        // compared directly with the table's order. Unpadded, L-10 would sort ahead of L-2.
        ids.push_back(article(QStringLiteral("L-%1").arg(i, 2, 10, QLatin1Char('0')), 0, 1).id);
    }
    LabelCenterDialog dialog(data_.authorized(), data_.paths);
    const QString pdf = exports(QStringLiteral("etiquetas"));

    testing::SeenMessage seen;
    close_next_message_box(&seen);
    EXPECT_FALSE(dialog.generate_pdf(pdf).has_value());
    EXPECT_EQ(seen.title, QStringLiteral("Centro de etiquetas"));
    EXPECT_EQ(seen.text, QStringLiteral("Selecciona al menos un elemento."));
    EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".pdf")));

    // Two cells of one row, picked after a later row: each row once, in the table's order.
    const auto* model = dialog.table()->model();
    QItemSelectionModel* selection = dialog.table()->selectionModel();
    selection->select(model->index(5, 0), QItemSelectionModel::Select);
    selection->select(model->index(2, 1), QItemSelectionModel::Select);
    selection->select(model->index(2, 2), QItemSelectionModel::Select);
    EXPECT_EQ(dialog.selected_ids(), (std::vector<Id>{ids[2], ids[5]}));

    dialog.select_all();
    EXPECT_EQ(selection->selection().size(), 1) << "one range, not one per row";
    EXPECT_EQ(dialog.selected_ids(), ids);
    close_next_message_box(&seen);
    const std::optional<QString> written = dialog.generate_pdf(pdf);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(*written, pdf + QStringLiteral(".pdf"));
    EXPECT_EQ(seen.text, QStringLiteral("PDF de etiquetas generado correctamente."));
    // 20 labels fill one page of 16 and put 4 on a second.
    EXPECT_EQ(pdf_info(*written, QStringLiteral("Pages")), QStringLiteral("2")) << "16 medium labels a page";

    // The chosen size and copies reach the sheet: 20 × 3 small labels, 40 a page.
    dialog.size_box()->setCurrentIndex(dialog.size_box()->findData(QStringLiteral("small")));
    // 60 small labels take two pages. The count depends on both choices: 20 small ones would fit
    // on one page, and 60 medium ones would need four.
    dialog.copies_box()->setValue(3);
    close_next_message_box(&seen);
    ASSERT_TRUE(dialog.generate_pdf(*written).has_value());
    EXPECT_EQ(pdf_info(*written, QStringLiteral("Pages")), QStringLiteral("2"));
    // 100 labels at 40 a page need three pages, 40 + 40 + 20.
    dialog.copies_box()->setValue(5);
    close_next_message_box(&seen);
    ASSERT_TRUE(dialog.generate_pdf(*written).has_value());
    EXPECT_EQ(pdf_info(*written, QStringLiteral("Pages")), QStringLiteral("3"));
}

TEST_F(ToolWindowsTest, LabelCenterShowsTheMissingRightAndAMissingService) {
    article(QStringLiteral("A-1"), 0, 1);
    PermissionSet rights = ALL_PERMISSIONS;
    rights.erase(PERM_EXPORT);
    LabelCenterDialog refused(data_.authorized(rights), data_.paths);
    EXPECT_FALSE(refused.generate_button()->isEnabled());
    EXPECT_TRUE(refused.generate_button()->toolTip().contains(PERM_EXPORT));
    // Changing the type refills the table, which must not enable the button again.
    refused.subject_box()->setCurrentIndex(1);
    EXPECT_FALSE(refused.generate_button()->isEnabled());

    AuthorizedServices without = data_.authorized();
    without.operations = nullptr;
    LabelCenterDialog dialog(without, data_.paths);
    // Rows are selected first; otherwise the warning about an empty selection could appear in
    // place of the one for the absent service.
    dialog.select_all();
    testing::SeenMessage seen;
    close_next_message_box(&seen);
    EXPECT_FALSE(dialog.generate_pdf(exports(QStringLiteral("e.pdf"))).has_value());
    EXPECT_EQ(seen.text, QStringLiteral("El servicio de etiquetas no está disponible."));
}

}  // namespace
}  // namespace almacenario
