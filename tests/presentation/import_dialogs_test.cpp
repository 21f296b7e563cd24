/*
 * Takes a spreadsheet from a chosen path to stored articles and checks what the user sees on the
 * way. The flow tests write a workbook into a temporary folder through Python and hand its path
 * over with stub file prompts instead of a native file window. Where a preview is expected, a
 * ModalDriver handler is registered before the import call, because that call returns only after
 * the handler has closed the dialog. The handler copies what it sees into locals, which are
 * checked afterwards. The last test needs no window: it asks the preview model and its text
 * helpers directly.
 */
#include "presentation/importing/import_preview_dialog.h"
#include "presentation/importing/material_import_flow.h"

#include "application/importing/material_import_api.h"
#include "application/inventory/inventory_api.h"
#include "article_pages_fixture.h"
#include "full_services_fixture.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

namespace almacenario {
namespace {

using testing::FullServices;
using testing::ModalDriver;
using testing::run_python;

// Writes a workbook whose first row is the header; each further argument is a row of cells separated
// by "|" (an empty cell stays empty, a number is stored as a number).
void write_workbook(const QString& path, const QStringList& rows) {
    // The first argument is the target path and the rest are rows. A cell holding a dot is tried
    // as a float and the others as an int; when that fails the text is kept. So "5" is stored as
    // the number 5, "-4" as -4, and "T-1" stays text.
    run_python(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
ws = wb.active
def cell(text):
    if text == "":
        return None
    try:
        return float(text) if "." in text else int(text)
    except ValueError:
        return text
for line in sys.argv[2:]:
    ws.append([cell(c) for c in line.split("|")])
wb.save(sys.argv[1])
)",
               QStringList{path} + rows);
}

class ImportDialogsTest : public ::testing::Test {
protected:
    // Widgets need an application object before they are constructed, and SetUp runs before the
    // test body creates one.
    void SetUp() override { testing::test_application(); }

    // Both prompts give the same answer, so one helper serves the import and the template. The
    // lambdas hold their own copy of the path. An empty path plays the user who cancels the file
    // window.
    ImportFilePrompts answering(const QString& file) {
        return {
            .open_file = [file](QWidget*, const QString&, const QString&, const QString&) { return file; },
            .save_file = [file](QWidget*, const QString&, const QString&, const QString&) { return file; }};
    }

    // Deleted with its workbooks when the fixture goes. GoogleTest builds a new fixture for each
    // test, so file names can repeat between tests.
    QTemporaryDir files_;
    FullServices services_;
};

// Display texts of one row, in column order. A cell without a value yields an empty string, which
// is how the tests recognise a blank.
QStringList row_texts(const QTableView* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        cells << table->model()->index(row, column).data().toString();
    }
    return cells;
}

TEST_F(ImportDialogsTest, AWorkbookIsPreviewedImportedAndReported) {
    const QString path = files_.filePath(QStringLiteral("articulos.xlsx"));
    write_workbook(path, {QStringLiteral("Código|Material|Unidad|Ubicación|Stock"),
                          QStringLiteral("T-1|Tornillo|Unidad||5"), QStringLiteral("T-2|Tuerca|Unidad||")});
    ModalDriver driver;
    QStringList header;
    QList<QStringList> rows;
    bool offered = false;
    QString summary;
    // Runs inside the import call below, while the dialog is open. The cast to a reference throws
    // if some other dialog turns up. The button is clicked last, once everything has been read
    // from the dialog.
    driver.handle([&](QDialog& dialog) {
        auto& preview = dynamic_cast<ImportPreviewDialog&>(dialog);
        summary = preview.summary_label()->text();
        for (int column = 0; column < preview.table()->model()->columnCount(); ++column) {
            header << preview.table()->model()->headerData(column, Qt::Horizontal).toString();
        }
        for (int row = 0; row < preview.table()->model()->rowCount(); ++row) {
            rows << row_texts(preview.table(), row);
        }
        offered = preview.import_button()->isEnabled();
        // Without issues there is no issues field at all, rather than an empty one.
        EXPECT_EQ(preview.issues_field(), nullptr);
        preview.import_button()->click();
    });

    EXPECT_TRUE(import_materials_from_file(nullptr, services_.authorized(), answering(path)));
    EXPECT_EQ(summary, QStringLiteral("Archivo: articulos.xlsx · 2 artículos · 0 incidencias"));
    EXPECT_EQ(header,
              (QStringList{QStringLiteral("Fila"), QStringLiteral("Código"), QStringLiteral("Artículo"),
                           QStringLiteral("Unidad"), QStringLiteral("Ubicación"), QStringLiteral("Stock")}));
    ASSERT_EQ(rows.size(), 2);
    // Row numbers are those of the sheet: the header is row 1, so the first article is row 2. The
    // 5 in the sheet is shown as "5.0".
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("2"), QStringLiteral("T-1"), QStringLiteral("Tornillo"),
                                    QStringLiteral("Unidad"), QString(), QStringLiteral("5.0")}));
    EXPECT_EQ(rows[1][0], QStringLiteral("3"));
    // A blank stock stays blank and is not turned into zero.
    EXPECT_EQ(rows[1][5], QString());
    EXPECT_TRUE(offered);

    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].title, QStringLiteral("Almacenario"));
    // Both articles are new, but only T-1 brings a stock, hence one adjustment. Only the start is
    // compared, because the text goes on after "Copia previa: ".
    EXPECT_TRUE(driver.boxes[0].text.startsWith(QStringLiteral(
        "Importación completada.\n\nNuevos: 2\nActualizados: 0\nAjustes de stock: 1\n\nCopia previa: ")))
        << driver.boxes[0].text.toStdString();
    const std::vector<Material> stored = services_.services.inventory->list_materials({});
    ASSERT_EQ(stored.size(), 2u);
}

// Row 2 is valid, row 3 has no code and row 4 has a negative stock. That gives one record and two
// issues, and a single issue-free row is not enough to enable the import.
TEST_F(ImportDialogsTest, AFileWithIssuesListsThemByRowAboveTheRecordsAndOffersNoImport) {
    const QString path = files_.filePath(QStringLiteral("con_fallos.xlsx"));
    write_workbook(path, {QStringLiteral("Código|Material|Stock"), QStringLiteral("A-1|Arandela|2"),
                          QStringLiteral("|Sin código|1"), QStringLiteral("A-3|Abrazadera|-4")});
    ModalDriver driver;
    QStringList issues;
    // These start with the opposite of what is expected, so the checks fail if the handler never
    // runs.
    bool offered = true;
    bool issues_first = false;
    int records = -1;
    driver.handle([&](QDialog& dialog) {
        auto& preview = dynamic_cast<ImportPreviewDialog&>(dialog);
        ASSERT_NE(preview.issues_field(), nullptr);
        issues = preview.issues_field()->toPlainText().split(QLatin1Char('\n'));
        offered = preview.import_button()->isEnabled();
        records = preview.table()->model()->rowCount();
        // Both positions are converted to the dialog's coordinates, since a widget's own position
        // is relative to its parent and could not be compared otherwise.
        issues_first = preview.issues_field()->mapTo(&preview, QPoint()).y() <
                       preview.table()->mapTo(&preview, QPoint()).y();
        dialog.reject();
    });

    EXPECT_FALSE(import_materials_from_file(nullptr, services_.authorized(), answering(path)));
    ASSERT_EQ(issues.size(), 2) << issues.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(issues[0].startsWith(QStringLiteral("Fila 3: "))) << issues[0].toStdString();
    EXPECT_TRUE(issues[1].startsWith(QStringLiteral("Fila 4: "))) << issues[1].toStdString();
    EXPECT_FALSE(offered);
    EXPECT_TRUE(issues_first);
    EXPECT_EQ(records, 1);
    EXPECT_TRUE(services_.services.inventory->list_materials({}).empty());
}

// An empty path is a silent cancel. A sheet without the "Material" column and a missing file each
// produce one message box, and in none of the three cases is the preview opened.
TEST_F(ImportDialogsTest, NoFileOrAnUnreadableOneImportsNothing) {
    ModalDriver driver;
    EXPECT_FALSE(import_materials_from_file(nullptr, services_.authorized(), answering(QString())));
    EXPECT_TRUE(driver.boxes.empty());

    const QString path = files_.filePath(QStringLiteral("sin_material.xlsx"));
    write_workbook(path, {QStringLiteral("Código|Stock"), QStringLiteral("A-1|2")});
    EXPECT_FALSE(import_materials_from_file(nullptr, services_.authorized(), answering(path)));
    EXPECT_FALSE(import_materials_from_file(nullptr, services_.authorized(),
                                            answering(files_.filePath(QStringLiteral("no_existe.xlsx")))));
    // The box list was empty after the cancelled call, so these two belong to the two unreadable
    // files.
    EXPECT_EQ(driver.boxes.size(), 2u) << driver.texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(driver.dialogs_seen, 0);
}

// The preview comes straight from the service, so the test can open the dialog itself with a
// session that holds no permissions.
TEST_F(ImportDialogsTest, AFailedImportIsShownAndTheDialogStaysOpen) {
    const QString path = files_.filePath(QStringLiteral("articulos.xlsx"));
    write_workbook(path, {QStringLiteral("Código|Material"), QStringLiteral("C-1|Codo")});
    const MaterialImportPreview preview = services_.services.importing->preview(path);
    ModalDriver driver;
    // A "Consulta" session may look at the preview but not import it.
    ImportPreviewDialog dialog(services_.authorized({}), preview);
    EXPECT_FALSE(dialog.import_button()->isEnabled());
    EXPECT_TRUE(dialog.import_button()->toolTip().contains(QStringLiteral("articles.manage")));
    dialog.show();
    // A disabled button ignores click(), so the import is started directly to reach the refusal.
    dialog.execute_import();
    // The message may appear only after execute_import has returned, so the test waits for it
    // while events are processed.
    EXPECT_TRUE(testing::wait_until([&] { return !driver.boxes.empty(); }));
    EXPECT_TRUE(dialog.isVisible());
    // Rejected is also the value a QDialog starts with, so this only shows that it was not
    // accepted; the visibility check shows that it is still open.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(services_.services.inventory->list_materials({}).empty());
}

TEST_F(ImportDialogsTest, TheTemplateIsWrittenWhereTheUserChose) {
    ModalDriver driver;
    EXPECT_FALSE(save_import_template(nullptr, services_.authorized(), answering(QString())));
    const QString path = files_.filePath(QStringLiteral("Plantilla_Almacenario.xlsx"));
    ASSERT_TRUE(save_import_template(nullptr, services_.authorized(), answering(path)));
    // One box for two calls: the cancelled one reported nothing.
    ASSERT_EQ(driver.boxes.size(), 1u);
    EXPECT_EQ(driver.boxes[0].text, QStringLiteral("Plantilla creada:\n") + path);
    // Reopens the file to read its first row. Only the first two headings are compared, so further
    // columns do not matter here.
    run_python(R"(
import sys, openpyxl
header = [c.value for c in next(openpyxl.load_workbook(sys.argv[1]).active.iter_rows(max_row=1))]
assert header[:2] == ["Código", "Material"], header
)",
               {path});
}

TEST(ImportPreviewModel, ShowsLargePreviewsRowByRowAndStockInItsShortestForm) {
    std::vector<MaterialImportRecord> records(100000);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Numbered as in a sheet with a header, so index 99999 carries row 100001.
        records[i].row_number = static_cast<int>(i) + 2;
        records[i].sku = QStringLiteral("S-%1").arg(i);
    }
    records.back().current_stock = 2.5;
    const ImportPreviewModel model(&records);
    EXPECT_EQ(model.rowCount(), 100000);
    const QModelIndex last = model.index(99999, ImportPreviewModel::Row);
    EXPECT_EQ(last.data().toString(), QStringLiteral("100001"));
    EXPECT_EQ(last.data(ImportPreviewModel::ID_ROLE).toInt(), 100001);
    EXPECT_EQ(model.index(99999, ImportPreviewModel::Code).data().toString(), QStringLiteral("S-99999"));
    EXPECT_EQ(model.index(99999, ImportPreviewModel::Stock).data().toString(), QStringLiteral("2.5"));

    // An absent stock is blank while zero is "0.0". Whole numbers keep one decimal, 0.1 shows no
    // rounding digits, and 1234567 appears without an exponent or thousands separators.
    for (const auto& [stock, text] : std::vector<std::pair<std::optional<double>, QString>>{
             {std::nullopt, QString()},
             {0.0, QStringLiteral("0.0")},
             {5.0, QStringLiteral("5.0")},
             {0.1, QStringLiteral("0.1")},
             {1234567.0, QStringLiteral("1234567.0")},
         }) {
        EXPECT_EQ(preview_stock_text(stock), text);
    }
    // Row 0 means the issue concerns no particular row, such as a missing column, so the "Fila"
    // prefix is left out.
    EXPECT_EQ(preview_issue_line({.row_number = 0, .message = QStringLiteral("Falta la columna.")}),
              QStringLiteral("Falta la columna."));
    EXPECT_EQ(preview_issue_line({.row_number = 7, .message = QStringLiteral("Mal.")}),
              QStringLiteral("Fila 7: Mal."));
}

}  // namespace
}  // namespace almacenario
