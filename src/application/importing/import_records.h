#pragma once

#include <QString>
#include <map>
#include <optional>
#include <set>
#include <variant>
#include <vector>

namespace almacenario {

// The article fields an import file can fill, each from a column found by its header.
enum class ImportField {
    Sku,
    Name,
    Description,
    Category,
    Unit,
    UnitSymbol,
    UnitAllowsDecimals,
    Location,
    Brand,
    ManufacturerReference,
    Barcode,
    MinimumStock,
    CurrentStock,
    Notes,
};

// A cell as the file stores it: text, a number or a boolean (workbook cells keep their type; every
// CSV cell is text).
using ImportCell = std::variant<QString, double, bool>;

struct ImportRow {
    int row_number = 0;                         // the row of the sheet; the header is row 1
    std::map<ImportField, ImportCell> cells{};  // a field missing here is absent (short row or empty cell)
};

// The data rows of a file and which fields its header has a column for.
struct ImportSheet {
    std::set<ImportField> columns{};
    std::vector<ImportRow> rows{};
};

// One valid row of the file.
struct MaterialImportRecord {
    int row_number = 0;
    QString sku{};
    QString name{};
    QString description{};
    QString category{};
    QString unit{};
    QString unit_symbol{};
    bool unit_allows_decimals = false;
    QString location{};
    QString brand{};
    QString manufacturer_reference{};
    QString barcode{};
    double minimum_stock = 0.0;
    std::optional<double> current_stock{};
    QString notes{};
};

struct ImportIssue {
    int row_number = 0;  // 0 for the whole file
    QString message{};
};

struct MaterialImportPreview {
    QString source{};
    std::vector<MaterialImportRecord> records{};
    std::vector<ImportIssue> issues{};
    // The fields the file has a column for: an update writes only these, so a file with a few
    // columns never empties the others.
    std::set<ImportField> columns{};
};

struct MaterialImportResult {
    int created = 0;
    int updated = 0;
    int adjusted = 0;
    QString backup{};
};

// The field a header cell names, after normalising it (trimmed, case-folded, accents removed, runs
// of other characters than a-z and 0-9 turned into one "_"), or nothing for a column to ignore.
std::optional<ImportField> import_field_for_header(const QString& header);
QString normalized_header(const QString& header);

// The header row of the import template, in order.
const std::vector<QString>& import_template_headers();

}  // namespace almacenario
