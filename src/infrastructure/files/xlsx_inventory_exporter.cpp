/*
 * Turns lists of inventory records into files for the user, either a workbook with one sheet per
 * kind of record or a semicolon-separated text file of materials. For the workbook, small builder
 * functions pair a fixed list of Spanish headings with a lambda that turns one record into a row,
 * and write_workbook pulls the rows from them. The CSV path formats and writes its records itself.
 * Both paths first settle the absolute target name, then create its folder, then write, and they
 * return the name that was really used. The purchase list is handed on whole to
 * write_purchase_list_csv. Failures to create the folder or write the CSV leave as
 * std::runtime_error with a Spanish message.
 */
#include "infrastructure/files/xlsx_inventory_exporter.h"

#include "domain/closed_sets.h"
#include "infrastructure/files/export_files.h"
#include "infrastructure/files/purchase_list_csv.h"
#include "infrastructure/files/xlsx_workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace almacenario {
namespace {

const QString WRITING_WORKBOOK = QStringLiteral("Escribiendo el libro de Excel…");
const QString WRITING_CSV = QStringLiteral("Escribiendo el archivo CSV…");
// Interval of the CSV progress reports: 4500 materials give reports at 2000 and 4000 rows.
constexpr std::size_t PROGRESS_ROWS = 2000;

QString yes_no(bool value) {
    return value ? QStringLiteral("Sí") : QStringLiteral("No");
}

// Falls back to the unit's full name when it has no symbol, so the unit column is blank only if
// both are empty.
QString unit_label(const Material& material) {
    return material.unit_symbol.isEmpty() ? material.unit_name : material.unit_symbol;
}

// Must run before the target is opened, since opening a file does not create its folder. mkpath
// also makes missing parents and succeeds when the folder already exists, so repeated exports to
// one place work.
void make_folder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1").arg(folder).toStdString());
    }
}

// Headings and cells are matched by position alone: the 14 headings here must stay in the same
// order as the 14 values the lambda returns. Adding a column means changing both lists at the same
// place.
SheetContent materials_sheet(const std::vector<Material>& materials) {
    return sheet_of(QStringLiteral("Materiales"),
                    {QStringLiteral("Código"), QStringLiteral("Material"), QStringLiteral("Descripción"),
                     QStringLiteral("Categoría"), QStringLiteral("Stock"), QStringLiteral("Unidad"),
                     QStringLiteral("Stock mínimo"), QStringLiteral("Ubicación"), QStringLiteral("Marca"),
                     QStringLiteral("Referencia fabricante"), QStringLiteral("Código de barras"),
                     QStringLiteral("Observaciones"), QStringLiteral("Estado"), QStringLiteral("Activo")},
                    materials, [](const Material& m) -> SheetRow {
                        // The two stock figures go in as numbers, not as formatted text, so the
                        // workbook gets numeric cells that can be summed. Absent optional values
                        // become empty texts, for which write_workbook writes no cell.
                        return {m.sku,
                                m.name,
                                m.description,
                                m.category_name.value_or(QString()),
                                m.stock,
                                unit_label(m),
                                m.minimum_stock,
                                m.location_path.value_or(QString()),
                                m.brand,
                                m.manufacturer_reference,
                                m.barcode.value_or(QString()),
                                m.notes,
                                stored_word(m.stock_status),
                                yes_no(m.active)};
                    });
}

// Eight headings for eight values, again tied only by their order. The material's code and name
// are taken from the movement itself, so no lookup in the materials list is needed.
SheetContent movements_sheet(const std::vector<Movement>& movements) {
    return sheet_of(QStringLiteral("Movimientos"),
                    {QStringLiteral("Fecha"), QStringLiteral("Código"), QStringLiteral("Material"),
                     QStringLiteral("Tipo"), QStringLiteral("Variación"), QStringLiteral("Stock resultante"),
                     QStringLiteral("Referencia"), QStringLiteral("Notas")},
                    movements, [](const Movement& m) -> SheetRow {
                        return {
                            m.created_at, m.material_sku,    m.material_name, stored_word(m.movement_type),
                            m.delta,      m.resulting_stock, m.reference,     m.notes};
                    });
}

SheetContent categories_sheet(const std::vector<Category>& categories) {
    return sheet_of(QStringLiteral("Categorías"),
                    {QStringLiteral("Nombre"), QStringLiteral("Descripción"), QStringLiteral("Activa")},
                    categories, [](const Category& c) -> SheetRow {
                        return {c.name, c.description, yes_no(c.active)};
                    });
}

SheetContent units_sheet(const std::vector<Unit>& units) {
    return sheet_of(QStringLiteral("Unidades"),
                    {QStringLiteral("Nombre"), QStringLiteral("Símbolo"), QStringLiteral("Admite decimales"),
                     QStringLiteral("Activa")},
                    units, [](const Unit& u) -> SheetRow {
                        return {u.name, u.symbol, yes_no(u.allow_decimals), yes_no(u.active)};
                    });
}

SheetContent locations_sheet(const std::vector<Location>& locations) {
    return sheet_of(QStringLiteral("Ubicaciones"),
                    {QStringLiteral("Ruta"), QStringLiteral("Código"), QStringLiteral("Tipo"),
                     QStringLiteral("Descripción"), QStringLiteral("Activa")},
                    locations, [](const Location& l) -> SheetRow {
                        // A location without a path is shown by its own name, so the first column
                        // still identifies it.
                        return {l.path.isEmpty() ? l.name : l.path, l.code.value_or(QString()),
                                l.location_type, l.description, yes_no(l.active)};
                    });
}

}  // namespace

// The returned path is absolute and carries the result of with_extension, so it can differ from
// the destination passed in. Callers that open or show the file should use the returned value.
QString XlsxInventoryExporter::export_xlsx(const QString& destination, const InventoryExportData& data,
                                           const ProgressCallback& progress) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".xlsx"))).absoluteFilePath();
    make_folder(target);
    // The order of this list is the order of the sheets in the workbook. The row lambdas run
    // later, inside write_workbook, while data is still alive because the call is synchronous.
    write_workbook(
        target,
        {materials_sheet(data.materials), movements_sheet(data.movements), categories_sheet(data.categories),
         units_sheet(data.units), locations_sheet(data.locations)},
        progress, WRITING_WORKBOOK);
    return target;
}

// Writes 13 columns, the same as the materials sheet but without the description. Header and row
// lists are separate, so a new column has to be added to both at the same position.
QString XlsxInventoryExporter::export_materials_csv(const QString& destination,
                                                    const std::vector<Material>& materials,
                                                    const ProgressCallback& progress) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".csv"))).absoluteFilePath();
    make_folder(target);
    const QChar delimiter = u';';
    // QSaveFile writes to a temporary file and puts it in place on commit. If an exception leaves
    // this function earlier, a file already at the target keeps its old content.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(QStringLiteral("No se puede escribir %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file.errorString())
                                     .toStdString());
    }
    // The material's own texts and the unit label pass through formula_guarded_text. Quantities,
    // the status word and Sí/No are written without it, so a new free-text column needs this
    // wrapper too.
    const auto text = [](const QString& value) { return formula_guarded_text(value); };
    // The UTF-8 byte order mark has to be the very first bytes of the file. It lets Excel
    // recognise the encoding and show accented headings such as Código correctly.
    file.write("\xEF\xBB\xBF");
    file.write(
        csv_record({QStringLiteral("Código"), QStringLiteral("Material"), QStringLiteral("Categoría"),
                    QStringLiteral("Stock"), QStringLiteral("Unidad"), QStringLiteral("Stock mínimo"),
                    QStringLiteral("Ubicación"), QStringLiteral("Marca"),
                    QStringLiteral("Referencia fabricante"), QStringLiteral("Código de barras"),
                    QStringLiteral("Observaciones"), QStringLiteral("Estado"), QStringLiteral("Activo")},
                   delimiter)
            .toUtf8());
    const auto total = static_cast<std::int64_t>(materials.size());
    std::int64_t written = 0;
    for (const Material& m : materials) {
        file.write(csv_record({text(m.sku), text(m.name), text(m.category_name.value_or(QString())),
                               number_text(m.stock), text(unit_label(m)), number_text(m.minimum_stock),
                               text(m.location_path.value_or(QString())), text(m.brand),
                               text(m.manufacturer_reference), text(m.barcode.value_or(QString())),
                               text(m.notes), stored_word(m.stock_status), yes_no(m.active)},
                              delimiter)
                       .toUtf8());
        // The counter is raised before the test, so the report counts the row just written.
        if (++written % PROGRESS_ROWS == 0) {
            report_progress(progress, {WRITING_CSV, written, total});
        }
    }
    // The results of the single writes are not tested above because QSaveFile remembers a write
    // error. Commit then fails and the target is not replaced, so this one check covers the header
    // and every row.
    if (!file.commit()) {
        throw std::runtime_error(QStringLiteral("No se puede escribir %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file.errorString())
                                     .toStdString());
    }
    return target;
}

// Destination and rows are passed on as they are: the extension, folder and progress steps used by
// the other two exports are not applied here.
QString XlsxInventoryExporter::export_purchase_list(const QString& destination,
                                                    const std::vector<ReplenishmentRow>& rows) {
    return write_purchase_list_csv(destination, rows);
}

}  // namespace almacenario
