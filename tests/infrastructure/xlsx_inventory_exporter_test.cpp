/*
 * Exports a small inventory and reads the results back with other programs: openpyxl for the
 * workbook and Python's csv module for the text file. Both readers run as a separate Python
 * process that prints JSON, which the tests then pick apart by sheet, row and column. The sample
 * data is chosen to be awkward, with a formula-like code, separators, quotes and line breaks
 * inside text, a tiny number and missing values. Further tests cover cancelled exports and the
 * small text and number helpers on their own.
 */
#include "infrastructure/files/xlsx_inventory_exporter.h"

#include "infrastructure/files/export_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// Reads a file back with a program we did not write and prints what it found as JSON.
QJsonObject read_back(const char* script, const QString& path) {
    // The system interpreter, which has the distribution's openpyxl.
    const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                    ? QStringLiteral("/usr/bin/python3")
                                    : QStringLiteral("python3");
    QProcess python;
    python.start(interpreter, {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // Plain expectations, since a fatal assertion cannot be used in a function that returns a
    // value. After a failure the result is an empty object, and the caller's comparisons fail too.
    EXPECT_TRUE(python.waitForFinished(60000));
    const QByteArray out = python.readAllStandardOutput();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

// Each cell becomes a triple of value, openpyxl data type and Python type name, which lets the
// tests tell a formula from a string and an int from a float. "bold" is true only if the whole
// first row is bold.
const char* OPENPYXL = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames}
for ws in wb.worksheets:
    rows = [[[c.value, c.data_type, type(c.value).__name__] for c in row] for row in ws.iter_rows()]
    out[ws.title] = {
        "rows": rows,
        "bold": all(c.font.b for c in ws[1]),
        "freeze": ws.freeze_panes,
        "filter": ws.auto_filter.ref,
        "widths": {k: int(v.width) for k, v in ws.column_dimensions.items()},
    }
print(json.dumps(out))
)";

// The utf-8-sig decoding swallows the byte order mark, so that and the CRLF count are taken from
// the raw bytes. The empty newline argument leaves line breaks inside quoted fields untouched.
const char* PYTHON_CSV = R"(
import csv, json, sys
raw = open(sys.argv[1], 'rb').read()
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''), delimiter=';'))
print(json.dumps({"bom": raw.startswith(b'\xef\xbb\xbf'), "crlf": raw.count(b'\r\n'), "rows": rows}))
)";

Material article(const QString& sku, double stock) {
    Material m;
    m.sku = sku;
    // Contains the CSV separator, and the notes below contain quotes and a line break, so a field
    // written without proper quoting would split.
    m.name = QStringLiteral("Tornillo; M6");
    m.description = QStringLiteral("Acero");
    m.category_name = QStringLiteral("Ferretería > Tornillos");
    m.stock = stock;
    m.unit_name = QStringLiteral("Caja");
    m.minimum_stock = 2.5;
    m.location_path = QStringLiteral("Nave > Balda");
    m.barcode = QStringLiteral("8412345678905");
    m.notes = QStringLiteral("Dice \"hola\"\nsegunda línea");
    m.stock_status = StockStatus::Ok;
    return m;
}

InventoryExportData sample() {
    InventoryExportData data;
    // The first article has a code that looks like a formula and only a unit name. The second has
    // a unit symbol, no barcode, a stock that needs an exponent, and notes long enough to reach
    // the column width limit.
    data.materials.push_back(article(QStringLiteral("=HYPERLINK(\"x\")"), 3.0));
    Material second = article(QStringLiteral("MAT-2"), 0.00001);
    second.active = false;
    second.barcode.reset();
    second.unit_symbol = QStringLiteral("kg");
    second.notes = QString(60, u'n');
    data.materials.push_back(second);
    Movement movement;
    movement.created_at = QStringLiteral("2024-01-31 10:00:00");
    movement.material_sku = QStringLiteral("MAT-2");
    movement.movement_type = MovementType::Exit;
    movement.delta = -2.5;
    movement.resulting_stock = 4;
    data.movements.push_back(movement);
    Category category;
    category.name = QStringLiteral("Tornillos");
    category.active = false;
    data.categories.push_back(category);
    Unit unit;
    unit.name = QStringLiteral("Caja");
    unit.allow_decimals = true;
    data.units.push_back(unit);
    Location location;
    location.name = QStringLiteral("Balda");
    location.path = QStringLiteral("Nave > Balda");
    data.locations.push_back(location);
    return data;
}

TEST(InventoryExport, WorkbookReadsBackWithOpenpyxl) {
    QTemporaryDir folder;
    XlsxInventoryExporter exporter;
    // Asks for a .txt name in a folder that does not exist: the exporter creates the folder, swaps
    // the extension and returns the path it really used.
    const QString written =
        exporter.export_xlsx(folder.filePath(QStringLiteral("sub/libro.txt")), sample(), {});
    EXPECT_EQ(written, folder.filePath(QStringLiteral("sub/libro.xlsx")));
    // One file only, so no temporary file is left beside the workbook.
    EXPECT_EQ(QDir(folder.filePath(QStringLiteral("sub"))).entryList(QDir::Files),
              QStringList{QStringLiteral("libro.xlsx")});

    const QJsonObject book = read_back(OPENPYXL, written);
    EXPECT_EQ(book[QStringLiteral("sheets")].toArray(),
              QJsonArray({"Materiales", "Movimientos", "Categorías", "Unidades", "Ubicaciones"}));
    for (const QString& sheet : {QStringLiteral("Materiales"), QStringLiteral("Ubicaciones")}) {
        const QJsonObject s = book[sheet].toObject();
        EXPECT_TRUE(s[QStringLiteral("bold")].toBool()) << sheet.toStdString();
        // A pane frozen at A2 keeps row 1, the headings, in view.
        EXPECT_EQ(s[QStringLiteral("freeze")].toString(), QStringLiteral("A2"));
    }
    const QJsonObject materials = book[QStringLiteral("Materiales")].toObject();
    // Fourteen columns, A to N, by the heading row plus two articles.
    EXPECT_EQ(materials[QStringLiteral("filter")].toString(), QStringLiteral("A1:N3"));
    const QJsonArray rows = materials[QStringLiteral("rows")].toArray();
    // Row 0 holds the headings, so the first article is row 1; the result is the triple printed by
    // the script.
    const auto cell = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    // Text that looks like a formula stays a string cell.
    EXPECT_EQ(cell(1, 0), QJsonArray({"=HYPERLINK(\"x\")", "s", "str"}));
    // A whole stock of 3.0 must read back as an int and 2.5 as a float.
    EXPECT_EQ(cell(1, 4), QJsonArray({3, "n", "int"}));
    EXPECT_EQ(cell(1, 6), QJsonArray({2.5, "n", "float"}));
    EXPECT_EQ(cell(2, 4)[0].toDouble(), 0.00001);
    // The unit name appears only when there is no symbol, as the second article shows.
    EXPECT_EQ(cell(1, 5)[0], QJsonValue("Caja"));
    EXPECT_EQ(cell(2, 5)[0], QJsonValue("kg"));
    EXPECT_EQ(cell(2, 10)[0], QJsonValue());  // no barcode: empty cell
    EXPECT_EQ(cell(2, 13)[0], QJsonValue("No"));
    const QJsonObject widths = materials[QStringLiteral("widths")].toObject();
    // Widths are the longest text plus 2, kept between 10 and 48: 60 + 2 is cut to 48, and 6 + 2 =
    // 8 is raised to 10.
    EXPECT_EQ(widths[QStringLiteral("L")].toInt(), 48);  // 60 characters
    EXPECT_EQ(widths[QStringLiteral("N")].toInt(), 10);  // "Activo", "Sí", "No"
    EXPECT_EQ(widths[QStringLiteral("H")].toInt(), 14);  // "Nave > Balda" + 2

    // Index 1 is the first movement, just below the headings.
    const QJsonArray movement =
        book[QStringLiteral("Movimientos")].toObject()[QStringLiteral("rows")].toArray()[1].toArray();
    EXPECT_EQ(movement[4].toArray(), QJsonArray({-2.5, "n", "float"}));
    EXPECT_EQ(movement[5].toArray(), QJsonArray({4, "n", "int"}));
    EXPECT_EQ(book[QStringLiteral("Categorías")]
                  .toObject()[QStringLiteral("rows")]
                  .toArray()[1]
                  .toArray()[2]
                  .toArray()[0],
              QJsonValue("No"));
}

TEST(InventoryExport, CsvReadsBackWithPythonsCsvModuleWithFormulaCellsGuarded) {
    QTemporaryDir folder;
    XlsxInventoryExporter exporter;
    // The uppercase extension counts as a match, so the name is kept as given.
    const QString written = exporter.export_materials_csv(folder.filePath(QStringLiteral("articulos.CSV")),
                                                          sample().materials, {});
    EXPECT_EQ(written, folder.filePath(QStringLiteral("articulos.CSV")));

    const QJsonObject csv = read_back(PYTHON_CSV, written);
    EXPECT_TRUE(csv[QStringLiteral("bom")].toBool());
    // One for the headings and one for each of the two articles.
    EXPECT_EQ(csv[QStringLiteral("crlf")].toInt(), 3);  // the line break inside the notes is quoted as LF
    const QJsonArray rows = csv[QStringLiteral("rows")].toArray();
    ASSERT_EQ(rows.size(), 3);
    // One column fewer than the workbook, so positions differ: stock is at index 3 here and at 4
    // there.
    EXPECT_EQ(rows[0].toArray().size(), 13);
    EXPECT_EQ(rows[0].toArray()[0], QJsonValue("Código"));
    const QJsonArray first = rows[1].toArray();
    // A CSV has no cell types, so the leading apostrophe does the job that the string type does in
    // the workbook; unguarded_text gives the original back.
    EXPECT_EQ(first[0], QJsonValue("'=HYPERLINK(\"x\")"));
    EXPECT_EQ(unguarded_text(first[0].toString()), QStringLiteral("=HYPERLINK(\"x\")"));
    EXPECT_EQ(first[1], QJsonValue("Tornillo; M6"));
    EXPECT_EQ(first[3], QJsonValue("3"));
    EXPECT_EQ(first[5], QJsonValue("2.5"));
    EXPECT_EQ(first[10], QJsonValue("Dice \"hola\"\nsegunda línea"));
    EXPECT_EQ(rows[2].toArray()[3], QJsonValue("1e-05"));
    EXPECT_EQ(rows[2].toArray()[12], QJsonValue("No"));
}

// Covers both formats: the new contents must not touch the existing file until they are complete.
TEST(InventoryExport, AFailedExportLeavesTheEarlierFileAsItWas) {
    QTemporaryDir folder;
    XlsxInventoryExporter exporter;
    const auto cancel = [](const ProgressStep&) { return false; };
    for (const QString& name : {QStringLiteral("libro.xlsx"), QStringLiteral("lista.csv")}) {
        const QString path = folder.filePath(name);
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("anterior");
        earlier.close();
        InventoryExportData data = sample();
        // Cancelling is possible only when the exporter reports progress, so the two articles are
        // extended to 5000.
        data.materials.resize(5000, data.materials.front());
        EXPECT_THROW(name.endsWith(QStringLiteral(".xlsx"))
                         ? exporter.export_xlsx(path, data, cancel)
                         : exporter.export_materials_csv(path, data.materials, cancel),
                     OperationCancelledError);
        // Reopens the file by path, so this reads whatever is there after the export gave up.
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("anterior"));
    }
    // Just the two earlier files, with no temporary ones.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
}

TEST(InventoryExport, NumbersAndTextGuardsFollowTheSpreadsheetRules) {
    // A value within a hair of a whole number is written as that number, while 0.1 + 0.2 keeps all
    // its digits. Small values switch to an exponent between 0.0001 and 0.00001; the whole number
    // 1e16 does not.
    const struct {
        double value;
        const char* text;
    } numbers[] = {{3.0, "3"},
                   {2.9999999999, "3"},
                   {2.5, "2.5"},
                   {0.00001, "1e-05"},
                   {0.0001, "0.0001"},
                   {-0.1, "-0.1"},
                   {1234.5678, "1234.5678"},
                   {1e16, "10000000000000000"},
                   {1.5e-7, "1.5e-07"},
                   {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& n : numbers) {
        EXPECT_EQ(number_text(n.value), QString::fromLatin1(n.text)) << n.text;
    }
    // Leading characters that can make a spreadsheet treat text as a formula. Guarding adds one
    // apostrophe, and unguarding must return exactly the original.
    for (const char* risky : {"=1+1", "+34 600", "-x", "@SUM", "\tx", "\rx"}) {
        const QString text = QString::fromUtf8(risky);
        EXPECT_EQ(formula_guarded_text(text), u'\'' + text);
        EXPECT_EQ(unguarded_text(formula_guarded_text(text)), text);
    }
    // Text already guarded gains no second apostrophe, so guarding twice equals guarding once.
    EXPECT_EQ(formula_guarded_text(QStringLiteral("'=x")), QStringLiteral("'=x"));
    EXPECT_EQ(unguarded_text(QStringLiteral("'hola")), QStringLiteral("'hola"));  // only the guard is removed
    // The extension is matched without regard to case and is added only when absent.
    EXPECT_EQ(with_extension(QStringLiteral("/a/libro.XLSX"), QStringLiteral(".xlsx")),
              QStringLiteral("/a/libro.XLSX"));
    EXPECT_EQ(with_extension(QStringLiteral("/a/libro"), QStringLiteral(".xlsx")),
              QStringLiteral("/a/libro.xlsx"));
}

}  // namespace
}  // namespace almacenario
