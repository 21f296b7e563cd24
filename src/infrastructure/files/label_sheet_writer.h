#pragma once

#include "application/maintenance/progress.h"
#include "application/operations/inventory_operations_records.h"
#include "infrastructure/files/code_symbols.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// What an article label shows. `barcode` is empty when the article has none (its SKU is then
// encoded); `location_path` is empty when the article has no usual location.
struct MaterialLabelData {
    QString sku;
    QString name;
    QString barcode;
    QString location_path;
};

struct LocationLabelData {
    Id id = 0;
    QString code;  // empty when the location has none
    QString path;
};

// One drawn element of a label, in millimetres from the top left corner of the page.
struct LabelItem {
    enum class Kind { Outline, Text, Barcode, QrCode };
    Kind kind = Kind::Text;
    QRectF box;    // the area the element inks (a text's advance from its ascent to its descent)
    QString text;  // Text: what is printed; codes: what is encoded
    bool bold = false;
    double point_size = 0.0;
    double baseline = 0.0;             // Text only
    std::optional<CodeSymbol> symbol;  // codes only
    double module = 0.0;               // codes only: millimetres per module
    double corner_radius = 0.0;        // Outline only
};

struct LabelLayout {
    QRectF label;
    std::vector<LabelItem> items;
};

// Layouts of single labels placed in `label` (millimetres from the top left of the page). Texts
// are shortened to their character limit and to the width they may use, so they never reach a
// code; a barcode is shortened rather than thinned where the texts leave little height, and one
// that would still print too thin to scan is replaced by its value as text; the value
// that closes a QR payload (name or path) is shortened until the code keeps a scannable module.
LabelLayout material_label_layout(const MaterialLabelData& data, const QRectF& label);
LabelLayout sized_material_label_layout(const MaterialLabelData& data, const QRectF& label, LabelSize size,
                                        LabelCodeMode mode, bool include_location);
LabelLayout location_label_layout(const LocationLabelData& data, const QRectF& label);

// Label boxes of the sheets, in page order (row by row from the top, left to right).
std::vector<QRectF> standard_sheet_positions();
std::vector<QRectF> sized_sheet_positions(LabelSize size);

// A4 PDF sheets; each record is printed `copies` times in a row. The file is written to a
// temporary file beside `destination` and renamed, creating missing folders; a failure leaves any
// earlier file untouched and raises std::runtime_error, a cancel through `progress`
// OperationCancelledError. Records are laid out one at a time as they are printed. Needs a
// QGuiApplication (fonts).
void write_material_label_sheet(const QString& destination, const std::vector<MaterialLabelData>& labels,
                                int copies);
void write_sized_material_label_sheet(const QString& destination,
                                      const std::vector<MaterialLabelData>& labels, int copies,
                                      LabelSize size, LabelCodeMode mode, bool include_location,
                                      const ProgressCallback& progress = {});
void write_location_label_sheet(const QString& destination, const std::vector<LocationLabelData>& labels,
                                int copies, const ProgressCallback& progress = {});

// Smallest module widths the sheets print: thinner codes do not scan reliably.
inline constexpr double MIN_BARCODE_MODULE_MM = 0.17;
inline constexpr double MIN_QR_MODULE_MM = 0.3;
inline constexpr double MIN_BAR_HEIGHT_MM = 3.0;

}  // namespace almacenario
