/*
 * Checks the xlsx reader against three kinds of workbook: ones written by openpyxl, ones the
 * program wrote itself, and archives put together by hand to be refused. Python scripts build the
 * first and last kinds in a temporary folder, so the reader is tested on files its own code base
 * did not produce. What was read is then looked up by sheet position, and refusals are compared by
 * their full message.
 */
#include "infrastructure/files/xlsx_reader.h"

#include "domain/errors.h"
#include "infrastructure/files/spreadsheet_material_import_reader.h"
#include "infrastructure/files/xlsx_inventory_exporter.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// Runs a Python script with the system interpreter (which has the distribution's openpyxl).
void python(const char* script, const QStringList& arguments) {
    // The fixed path comes first because a python3 found earlier on the PATH, such as one from a
    // virtual environment, may lack openpyxl.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess process;
    process.start(interpreter, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
    // A failed ASSERT leaves only this helper, not the test that called it. The macro also
    // requires the function to return void.
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

// Finds a cell by its sheet row number, counted from 1, and its column, counted from 0: B4 is (4,
// 1). Returns null when the row or the cell was not stored. The pointer refers into `rows`, so it
// is valid only while that vector lives unchanged.
const SpreadsheetValue* cell(const std::vector<SpreadsheetRow>& rows, int row_number, int column) {
    for (const SpreadsheetRow& row : rows) {
        if (row.number == row_number) {
            for (const auto& [c, value] : row.cells) {
                if (c == column) {
                    return &value;
                }
            }
        }
    }
    return nullptr;
}

TEST(XlsxReader, ReadsTheActiveSheetOfAWorkbookWrittenByOpenpyxl) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("libro.xlsx"));
    // Two sheets are written and the second is made active (index 1). A reader that simply took
    // the first sheet would find "no es esta" in A1 instead of "Código". Row 3 is left empty on
    // purpose, between the data row and the loose text in B4.
    python(R"(
import sys, openpyxl
wb = openpyxl.Workbook()
wb.active.title = "Otra"
wb.active["A1"] = "no es esta"
ws = wb.create_sheet("Datos")
ws.append(["Código", "Material", "Permite decimales", "Stock"])
ws.append([1001, "Tornillo ñ", True, 2.5])
ws["B4"] = "fila suelta"
wb.active = 1
wb.save(sys.argv[1])
)",
           {path});
    const std::vector<SpreadsheetRow> rows = read_xlsx_active_sheet(path);
    ASSERT_NE(cell(rows, 1, 0), nullptr);
    EXPECT_EQ(std::get<QString>(*cell(rows, 1, 0)), QStringLiteral("Código"));
    // A whole number comes back as a double as well; std::get throws if the variant holds another
    // type.
    EXPECT_EQ(std::get<double>(*cell(rows, 2, 0)), 1001.0);
    EXPECT_EQ(std::get<QString>(*cell(rows, 2, 1)), QStringLiteral("Tornillo ñ"));
    EXPECT_EQ(std::get<bool>(*cell(rows, 2, 2)), true);
    EXPECT_EQ(std::get<double>(*cell(rows, 2, 3)), 2.5);
    // The row keeps its sheet number, 4, although row 3 is empty, which is why cells are sought by
    // number and not by index in the vector.
    EXPECT_EQ(std::get<QString>(*cell(rows, 4, 1)), QStringLiteral("fila suelta"));
    // A4 was never written, so it yields no cell at all, not an empty text.
    EXPECT_EQ(cell(rows, 4, 0), nullptr);
}

TEST(XlsxReader, ReadsBackTheProgramsOwnWorkbookAndTemplate) {
    QTemporaryDir folder;
    InventoryExportData data;
    Material m;
    // The leading "=" would make a spreadsheet take the code for a formula; it has to survive the
    // round trip as plain text.
    m.sku = QStringLiteral("=MAT-1");
    m.name = QStringLiteral("Junta");
    m.stock = 3;
    m.stock_status = StockStatus::Ok;
    data.materials.push_back(m);
    const QString book =
        XlsxInventoryExporter().export_xlsx(folder.filePath(QStringLiteral("a.xlsx")), data, {});
    const std::vector<SpreadsheetRow> rows = read_xlsx_active_sheet(book);
    // Column 13 is the fourteenth and last heading, in line with the 14 template columns counted
    // below.
    EXPECT_EQ(std::get<QString>(*cell(rows, 1, 13)), QStringLiteral("Activo"));
    EXPECT_EQ(std::get<QString>(*cell(rows, 2, 0)), QStringLiteral("=MAT-1"));
    EXPECT_EQ(std::get<double>(*cell(rows, 2, 4)), 3.0);

    SpreadsheetMaterialImportReader reader;
    // The requested ending .XLS is replaced by .xlsx, so the file must be read through the
    // returned path.
    const QString template_path = reader.create_template(folder.filePath(QStringLiteral("plantilla.XLS")));
    EXPECT_EQ(template_path, folder.filePath(QStringLiteral("plantilla.xlsx")));
    const ImportSheet sheet = reader.read_rows(template_path, {});
    EXPECT_EQ(sheet.columns.size(), 14u);  // every template column maps to its own field
    EXPECT_TRUE(sheet.rows.empty());
}

// Writes a workbook whose parts are given as name/text pairs.
const char* RAW_XLSX = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(2, len(sys.argv), 2):
        z.writestr(sys.argv[i], sys.argv[i + 1])
)";

// The single sheet has no path of its own here: `r:id='rId1'` has to be resolved through the
// relationships part.
const QString WORKBOOK = QStringLiteral(
    "<workbook xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main' "
    "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>"
    "<sheets><sheet name='H' sheetId='1' r:id='rId1'/></sheets></workbook>");
// Fills in where rId1 leads. The cases below use a target relative to xl/ and one starting with
// "/", and both name the same sheet part.
QString relations(const QString& target) {
    return QStringLiteral(
               "<Relationships xmlns='http://schemas.openxmlformats.org/package/2006/relationships'>"
               "<Relationship Id='rId1' Type='x/worksheet' Target='%1'/></Relationships>")
        .arg(target);
}
// A1 is of type "s", so its 0 is an index into the shared strings and not a number. Without an
// xl/sharedStrings.xml part, index 0 is already out of range.
const QString SHEET = QStringLiteral(
    "<worksheet xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><sheetData>"
    "<row r='1'><c r='A1' t='s'><v>0</v></c></row></sheetData></worksheet>");

TEST(XlsxReader, RefusesHostileWorkbooks) {
    QTemporaryDir folder;
    // The nested entity would expand to only four copies of "lol", so it is the presence of the
    // DOCTYPE that gets refused, not the size of the result.
    const QString laughs = QStringLiteral(
        "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'><!ENTITY lol2 '&lol;&lol;&lol;&lol;'>]>"
        "<sst "
        "xmlns='http://schemas.openxmlformats.org/spreadsheetml/2006/main'><si><t>&lol2;</t></si></sst>");
    // `parts` alternates entry names and their texts, and must have an even length because the
    // script walks its arguments two at a time.
    const struct {
        const char* name;
        QStringList parts;
        QString message;
    } cases[] = {
        {"entity expansion",
         {QStringLiteral("xl/workbook.xml"), WORKBOOK, QStringLiteral("xl/_rels/workbook.xml.rels"),
          relations(QStringLiteral("worksheets/sheet1.xml")), QStringLiteral("xl/worksheets/sheet1.xml"),
          SHEET, QStringLiteral("xl/sharedStrings.xml"), laughs},
         QStringLiteral(
             "No se puede leer el libro de Excel: el XML contiene declaraciones de tipo de documento.")},
        {"target outside the archive",
         {QStringLiteral("xl/workbook.xml"), WORKBOOK, QStringLiteral("xl/_rels/workbook.xml.rels"),
          relations(QStringLiteral("../../../../etc/passwd"))},
         QStringLiteral("No se puede leer el libro de Excel: no se encuentra la hoja activa.")},
        {"shared string out of range",
         {QStringLiteral("xl/workbook.xml"), WORKBOOK, QStringLiteral("xl/_rels/workbook.xml.rels"),
          relations(QStringLiteral("/xl/worksheets/sheet1.xml")), QStringLiteral("xl/worksheets/sheet1.xml"),
          SHEET},
         QStringLiteral("No se puede leer el libro de Excel: referencia de texto compartido no válida.")},
        {"no workbook",
         {QStringLiteral("hola.txt"), QStringLiteral("hola")},
         QStringLiteral("No se puede leer el libro de Excel: no contiene xl/workbook.xml.")},
    };
    for (const auto& c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        python(RAW_XLSX, QStringList{path} + c.parts);
        // The whole message is compared, so a workbook refused for some other reason fails its
        // case.
        EXPECT_EQ(testing::error_message<ValidationError>([&] { read_xlsx_active_sheet(path); }), c.message)
            << c.name;
    }

    // The 10001 entries are empty and none is a workbook part. Getting the "too large" message
    // therefore shows that the number of entries counts, and that it is checked before
    // xl/workbook.xml is looked for.
    const QString crowded = folder.filePath(QStringLiteral("crowded.xlsx"));
    python(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(10001):
        z.writestr("e%d" % i, "")
)",
           {crowded});
    EXPECT_EQ(testing::error_message<ValidationError>([&] { read_xlsx_active_sheet(crowded); }),
              QStringLiteral("El libro de Excel es demasiado grande para importarlo."));
}

}  // namespace
}  // namespace almacenario
