/*
 * Reads materials from an XLSX or CSV file and writes an empty template for such files. read_rows
 * brings both formats to the same SpreadsheetRow list, takes the first row that is not blank as
 * the header, and maps its texts to import fields. Later rows are then picked apart by that map.
 * The values are passed on as they were read, without checking them. create_template builds a
 * workbook with one sheet for the data and one with instructions.
 */
#include "infrastructure/files/spreadsheet_material_import_reader.h"

#include "domain/errors.h"
#include "infrastructure/files/csv_reader.h"
#include "infrastructure/files/export_files.h"
#include "infrastructure/files/xlsx_reader.h"
#include "infrastructure/files/xlsx_workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>

namespace almacenario {
namespace {

const QString READING = QStringLiteral("Leyendo el archivo…");
constexpr qint64 MAX_CSV_BYTES = 256 * 1024 * 1024;

// Only text can be blank: a number or a boolean counts as content, even 0 or false.
bool blank(const SpreadsheetValue& value) {
    const auto* text = std::get_if<QString>(&value);
    return text != nullptr && text->trimmed().isEmpty();
}

std::vector<SpreadsheetRow> read_csv_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ValidationError(QStringLiteral("No se puede leer el archivo CSV: %1").arg(file.errorString()));
    }
    // The size is checked before readAll, which loads the whole file into memory.
    if (file.size() > MAX_CSV_BYTES) {
        throw ValidationError(QStringLiteral("El archivo CSV es demasiado grande para importarlo."));
    }
    const QString text = decode_csv_bytes(file.readAll());
    std::vector<SpreadsheetRow> rows = parse_csv(text, detect_csv_delimiter(text));
    // The exporter guards text that a spreadsheet would run as a formula with an apostrophe.
    for (SpreadsheetRow& row : rows) {
        for (auto& [column, value] : row.cells) {
            // std::get throws for anything but a QString, so this relies on parse_csv giving text
            // cells only.
            value = unguarded_text(std::get<QString>(value));
        }
    }
    return rows;
}

}  // namespace

ImportSheet SpreadsheetMaterialImportReader::read_rows(const QString& source,
                                                       const ProgressCallback& progress) {
    if (source.trimmed().isEmpty() || !QFileInfo(source).isFile()) {
        throw ValidationError(QStringLiteral("El archivo de importación no existe."));
    }
    // The format is chosen by extension alone, in any letter case, so "LISTA.XLSX" is read as a
    // workbook.
    const QString extension = QFileInfo(source).suffix().toLower();
    report_progress(progress, {READING, 0, 0});
    std::vector<SpreadsheetRow> rows;
    if (extension == QStringLiteral("xlsx")) {
        rows = read_xlsx_active_sheet(source);
    } else if (extension == QStringLiteral("csv")) {
        rows = read_csv_file(source);
    } else {
        throw ValidationError(QStringLiteral("Solo se pueden importar archivos XLSX o CSV."));
    }

    ImportSheet sheet;
    auto row = rows.begin();
    // all_of is true for an empty range, so a row without cells counts as blank too.
    while (row != rows.end() && std::all_of(row->cells.begin(), row->cells.end(),
                                            [](const auto& cell) { return blank(cell.second); })) {
        ++row;
    }
    // A file with nothing but blank rows gives an empty sheet, not an error about missing columns.
    if (row == rows.end()) {
        return sheet;
    }
    // Field of each header column; the rightmost column of a field wins.
    std::map<ImportField, int> columns;
    // Cells run from left to right and each match overwrites the one before: with the same field
    // in columns 0 and 3, column 3 is used. Headers that are not text or match no field are
    // ignored.
    for (const auto& [column, value] : row->cells) {
        const auto* header = std::get_if<QString>(&value);
        if (const auto field = header ? import_field_for_header(*header) : std::nullopt) {
            columns[*field] = column;
        }
    }
    if (!columns.count(ImportField::Sku)) {
        throw ValidationError(QStringLiteral("El archivo debe incluir una columna «Código»."));
    }
    if (!columns.count(ImportField::Name)) {
        throw ValidationError(QStringLiteral("El archivo debe incluir una columna «Material»."));
    }
    // The fields found in the header are recorded even if no row below has a value for them.
    for (const auto& [field, column] : columns) {
        sheet.columns.insert(field);
    }
    // The increment steps over the header row before the first data row is read.
    for (++row; row != rows.end(); ++row) {
        // Blank rows are dropped, but the others keep their sheet number: with the header in row 1
        // and row 2 blank, the first imported row has number 3.
        if (std::all_of(row->cells.begin(), row->cells.end(),
                        [](const auto& cell) { return blank(cell.second); })) {
            continue;
        }
        // The pointers refer to cells of the current row, so the map is built anew for each row
        // and must not outlive it.
        std::map<int, const SpreadsheetValue*> by_column;
        for (const auto& [column, value] : row->cells) {
            by_column[column] = &value;
        }
        ImportRow imported{row->number, {}};
        for (const auto& [field, column] : columns) {
            // A row that has no cell in a field's column gets no entry for that field, rather than
            // an empty text.
            if (const auto found = by_column.find(column); found != by_column.end()) {
                imported.cells.emplace(field, *found->second);
            }
        }
        sheet.rows.push_back(std::move(imported));
    }
    return sheet;
}

QString SpreadsheetMaterialImportReader::create_template(const QString& destination) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".xlsx"))).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1")
                                     .arg(QFileInfo(target).absolutePath())
                                     .toStdString());
    }
    QStringList headers;
    for (const QString& header : import_template_headers()) {
        headers << header;
    }
    // These literals hold accented letters, so they are turned into QString with fromUtf8 below.
    const std::pair<const char*, const char*> uses[] = {
        {"Código", "Obligatorio y único. Ejemplo: MAT-000001."},
        {"Material", "Nombre obligatorio."},
        {"Unidad", "Si no existe se crea automáticamente. Si queda vacía se usa «Unidad»."},
        {"Ubicación", "Ruta jerárquica separada por >. Ejemplo: Almacén > Estantería 1 > Balda 2."},
        {"Stock actual", "Opcional. Si se indica, se registra un ajuste auditable."},
        {"Permite decimales", "Usa Sí/No. Solo se aplica al crear una unidad nueva."},
    };
    std::vector<SheetRow> instruction_rows;
    for (const auto& [field, use] : uses) {
        instruction_rows.push_back({QString::fromUtf8(field), QString::fromUtf8(use)});
    }
    // The data sheet has headers only. The instruction rows are already SheetRow values, so the
    // row function passed to sheet_of returns its argument unchanged.
    const std::vector<SheetRow> no_rows;
    const auto same = [](const SheetRow& row) { return row; };
    const SheetContent materials = sheet_of(QStringLiteral("Materiales"), headers, no_rows, same);
    const SheetContent instructions =
        sheet_of(QStringLiteral("Instrucciones"), {QStringLiteral("Campo"), QStringLiteral("Uso")},
                 instruction_rows, same);
    write_workbook(target, {materials, instructions}, {}, QString());
    return target;
}

}  // namespace almacenario
