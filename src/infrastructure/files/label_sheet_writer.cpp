/*
 * Lays out article and location labels in millimetres and prints them on A4 PDF pages. A layout
 * function turns one record into a list of items (outline, texts, codes) with fixed positions; the
 * sheet loop then shifts those items to each slot of the page and paints them. Texts are measured
 * at the PDF's own resolution, so shortening is settled before anything is drawn. Within a layout
 * the order matters: texts go in before the barcode, whose height depends on the room they leave.
 * Font metrics are cached in static storage and shared between sheets.
 */
#include "infrastructure/files/label_sheet_writer.h"

#include "application/operations/scan_payload.h"
#include "infrastructure/files/label_fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace almacenario {
namespace {

constexpr double PAGE_WIDTH = 210.0;
constexpr double PAGE_HEIGHT = 297.0;
constexpr int PDF_RESOLUTION = 1200;
constexpr double POINT_MM = 25.4 / 72.0;

// Codes before any scaling down: a 0.25 mm module (10 mil) scans on any reader.
constexpr double BARCODE_MODULE_MM = 0.25;
// Space kept between a text and a QR code, and between a barcode and the texts above it.
constexpr double CODE_GAP_MM = 1.0;
constexpr double BARCODE_TEXT_GAP_MM = 0.6;
constexpr int QR_QUIET_MODULES = 8;  // both sides together

const QString ELLIPSIS = QStringLiteral("…");

// ---- texts ----

// Font metrics on a device of the PDF's resolution, so measured widths match the printed ones.
const QPaintDevice& measuring_device() {
    // Only the resolution of this image matters, nothing is painted on its single pixel. 1200 /
    // 0.0254 rounds to 47244 dots per metre, so a 7 point font is about 116.7 pixels high here,
    // the same as in the PDF.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        const int dots_per_metre = static_cast<int>(std::lround(PDF_RESOLUTION / 0.0254));
        image.setDotsPerMeterX(dots_per_metre);
        image.setDotsPerMeterY(dots_per_metre);
        return image;
    }();
    return device;
}

struct TextStyle {
    bool bold = false;
    double point_size = 0.0;
};

struct TextMeasure {
    double width = 0.0;
    double ascent = 0.0;
    double descent = 0.0;
};

// Metrics of one label font, built once per style (a sheet measures thousands of texts).
const QFontMetricsF& metrics_of(TextStyle style) {
    // References into a std::map stay valid when other entries are added, so a returned metrics
    // reference survives later calls with new styles.
    static std::map<std::pair<bool, double>, QFontMetricsF> cache;
    const std::pair<bool, double> key{style.bold, style.point_size};
    auto found = cache.find(key);
    if (found == cache.end()) {
        // QFontMetricsF has no default constructor, so the entry is emplaced instead of being
        // created through operator[].
        found =
            cache.emplace(key, QFontMetricsF(label_font(style.bold, style.point_size), &measuring_device()))
                .first;
    }
    return found->second;
}

// Returns millimetres. The 2 % allowance applies to the width alone, and that widened width is
// both what fitted compares with the limit and what ends up in the item's box.
TextMeasure measure(const QString& text, TextStyle style) {
    const QFontMetricsF& metrics = metrics_of(style);
    const double mm_per_px = 25.4 / PDF_RESOLUTION;
    // A small allowance for rounding in the PDF engine's own layout.
    return {metrics.horizontalAdvance(text) * mm_per_px * 1.02, metrics.ascent() * mm_per_px,
            metrics.descent() * mm_per_px};
}

// Counts code points, not UTF-16 units, so a character stored as a surrogate pair is never cut in
// half. `count` must not exceed the size of `chars`.
QString first_chars(const QList<uint>& chars, qsizetype count) {
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), count);
}

// Cut to `limit` characters (limit - 1 and "…"), then further until it fits `max_width`; empty
// when not even "…" fits.
QString fitted(const QString& text, int limit, TextStyle style, double max_width) {
    const QList<uint> chars = text.toUcs4();
    const auto shortened = [&](qsizetype kept) { return first_chars(chars, kept) + ELLIPSIS; };
    // With a limit of 28, a text of 40 characters becomes its first 27 plus the ellipsis, 28 in
    // all; a text of exactly 28 is left whole.
    QString candidate = chars.size() > limit ? shortened(limit - 1) : text;
    if (measure(candidate, style).width <= max_width) {
        return candidate;
    }
    // The longest shortened form that fits (widths grow with the characters kept).
    qsizetype low = -1;
    // Any candidate from here on carries an ellipsis, so at least one character must go: a 10
    // character text that is too wide starts with high = 9. The low of -1 stands for "not even the
    // ellipsis fits".
    qsizetype high = std::min<qsizetype>(chars.size(), limit) - 1;
    while (low < high) {
        // Rounding up keeps middle above low, so `low = middle` always makes progress and the loop
        // ends. With low = -1 and high = 27 the first try keeps 13 characters.
        const qsizetype middle = (low + high + 1) / 2;
        if (measure(shortened(middle), style).width <= max_width) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low < 0 ? QString() : shortened(low);
}

// Text standing on `baseline` (mm from the page top) at `left`.
LabelItem text_item(const QString& text, TextStyle style, double left, double baseline) {
    const TextMeasure m = measure(text, style);
    LabelItem item;
    item.kind = LabelItem::Kind::Text;
    item.text = text;
    item.bold = style.bold;
    item.point_size = style.point_size;
    item.baseline = baseline;
    // y grows downwards, so the box starts one ascent above the baseline and ends one descent
    // below it. lowest_text_bottom later relies on that lower edge to place the barcode.
    item.box = QRectF(left, baseline - m.ascent, m.width, m.ascent + m.descent);
    return item;
}

// ---- codes ----

// The QR code of the payload `build(kept)` where `kept` characters of its closing value are kept
// (the rest shortened to "…"), keeping as many as still give modules of at least MIN_QR_MODULE_MM
// in a square of `side` millimetres. Identifying fields come first and are never shortened.
std::optional<CodeSymbol> fitted_qr(const QString& tail, const std::function<QString(const QString&)>& build,
                                    double side, QString* payload) {
    // The quiet zone is taken out of the modules that the square can hold. For a side of 18 mm, 18
    // / 0.3 gives 60, less 8 leaves 52, so a code of 49 modules is accepted and one of 53 is not.
    const int max_modules = static_cast<int>(std::floor(side / MIN_QR_MODULE_MM)) - QR_QUIET_MODULES;
    const QList<uint> chars = tail.toUcs4();
    // Each attempt overwrites `*payload`, so after any call it holds the text of the latest symbol
    // tried. With kept = 0 a non-empty tail becomes an empty value without an ellipsis.
    auto attempt = [&](qsizetype kept) {
        const QString value =
            kept >= chars.size() ? tail : first_chars(chars, kept) + (kept > 0 ? ELLIPSIS : QString());
        *payload = build(value);
        return encode_qr_code(*payload);
    };
    std::optional<CodeSymbol> full = attempt(chars.size());
    if (full && full->symbol_modules <= max_modules) {
        return full;
    }
    // Largest kept length whose code still fits; 0 when even the bare fields do not.
    qsizetype low = 0;
    // The full tail has already failed, so the search starts one character below it. An empty tail
    // gives high = -1 and skips the loop.
    qsizetype high = chars.size() - 1;
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        const std::optional<CodeSymbol> symbol = attempt(middle);
        if (symbol && symbol->symbol_modules <= max_modules) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    // Encoded again because the last probe may have been a longer one that did not fit; this
    // leaves `*payload` in step with the returned symbol. A kept length of 0 was not tested by the
    // loop, so the result may be larger than max_modules, or absent when encoding fails.
    return attempt(low);
}

// A QR square of `side` mm with its left edge at `left`, vertically centred in `label`.
LabelItem qr_item(const QString& tail, const std::function<QString(const QString&)>& build, double side,
                  double left, const QRectF& label) {
    LabelItem item;
    item.kind = LabelItem::Kind::QrCode;
    item.symbol = fitted_qr(tail, build, side, &item.text);
    item.box = QRectF(left, label.top() + (label.height() - side) / 2.0, side, side);
    if (item.symbol) {
        // Derived from the symbol's whole width, so that the drawn code spans exactly `side`.
        // Without a symbol the item stays in the layout with module 0, and paint_item draws
        // nothing for it.
        item.module = side / item.symbol->size.width();
    }
    return item;
}

// A Code 128 of `value` with its lower left corner at (left, bottom), bars `bar_height` mm high
// before scaling, shrunk uniformly (never enlarged) to `max_width`. When the texts above leave
// less than `max_height`, the bars are shortened instead of thinned, down to MIN_BAR_HEIGHT_MM.
// Absent when the value cannot be encoded or would print with modules thinner than
// MIN_BARCODE_MODULE_MM.
std::optional<LabelItem> barcode_item(const QString& value, double bar_height, double left, double bottom,
                                      double max_width, double max_height) {
    // The bar height is passed in modules, not millimetres: 7 mm bars are 7 / 0.25 = 28 modules.
    // Scaling the module afterwards therefore shrinks height and width together.
    std::optional<CodeSymbol> symbol = encode_code128(value, bar_height / BARCODE_MODULE_MM);
    if (!symbol || max_width <= 0 || max_height <= 0) {
        return std::nullopt;
    }
    // A symbol 200 modules wide takes 50 mm unscaled; with 40 mm available the scale is 0.8 and
    // the module 0.2 mm. The check below rejects anything under 0.17 mm, that is a scale below
    // 0.68.
    const double scale = std::min(1.0, max_width / (symbol->size.width() * BARCODE_MODULE_MM));
    const double module = BARCODE_MODULE_MM * scale;
    if (module < MIN_BARCODE_MODULE_MM) {
        return std::nullopt;
    }
    if (symbol->size.height() * module > max_height) {
        // Whatever the symbol adds to the bars in height is kept, and only the bars give way. Say
        // that part is 8 modules and the module 0.2 mm: a max_height of 5 mm is 25 modules, which
        // leaves 17 for the bars, or 3.4 mm, still above the 3 mm minimum.
        const double text_height = symbol->size.height() - bar_height / BARCODE_MODULE_MM;
        const double bars = max_height / module - text_height;
        if (bars * module < MIN_BAR_HEIGHT_MM) {
            return std::nullopt;
        }
        // Rounded down to whole modules so that the new symbol does not grow past max_height. The
        // module found from the width is kept.
        symbol = encode_code128(value, std::floor(bars));
        if (!symbol) {
            return std::nullopt;
        }
    }
    LabelItem item;
    item.kind = LabelItem::Kind::Barcode;
    item.text = value;
    item.module = module;
    // Read the size before the symbol is moved into the item. The box is built upwards from
    // `bottom`, so a shortened barcode keeps its lower edge in place.
    const QSizeF size = symbol->size * module;
    item.box = QRectF(QPointF(left, bottom - size.height()), size);
    item.symbol = std::move(symbol);
    return item;
}

LabelItem outline_item(const QRectF& label) {
    LabelItem item;
    item.kind = LabelItem::Kind::Outline;
    item.box = label;
    return item;
}

// Label positions are given as `up` millimetres above the label's bottom edge.
double above_bottom(const QRectF& label, double up) {
    // y grows downwards on the page, so going up means subtracting: on a label whose bottom is at
    // 40 mm, an `up` of 6 is y = 34.
    return label.bottom() - up;
}

// Starts from the label's top edge, so a layout without texts leaves the full height to the
// barcode. Only items already added count, which is why add_barcode has to run after the add_text
// calls.
double lowest_text_bottom(const LabelLayout& layout) {
    double lowest = layout.label.top();
    for (const LabelItem& item : layout.items) {
        if (item.kind == LabelItem::Kind::Text) {
            lowest = std::max(lowest, item.box.bottom());
        }
    }
    return lowest;
}

// Holds both ways of showing the value: the first fields place and size the bars, the fallback
// ones the text used in their stead. `padding` is the barcode's distance from the left edge and
// also from the bottom; `fallback_up` is the height of the text's baseline above the bottom.
struct BarcodePlan {
    QString value;
    double bar_height = 0.0;
    double padding = 0.0;
    double max_width = 0.0;
    TextStyle fallback_style;
    double fallback_up = 0.0;
    int fallback_limit = 0;
    double fallback_max_width = 0.0;
};

// The barcode below the label's texts, or its value as text when it cannot be drawn.
void add_barcode(LabelLayout& layout, const BarcodePlan& plan) {
    const double bottom = above_bottom(layout.label, plan.padding);
    // Can be zero or negative when the texts reach down to the barcode's place; barcode_item then
    // returns nothing and the value is written as text.
    const double max_height = bottom - (lowest_text_bottom(layout) + BARCODE_TEXT_GAP_MM);
    const double left = layout.label.left() + plan.padding;
    if (std::optional<LabelItem> bars =
            barcode_item(plan.value, plan.bar_height, left, bottom, plan.max_width, max_height)) {
        layout.items.push_back(std::move(*bars));
        return;
    }
    const QString text =
        fitted(plan.value, plan.fallback_limit, plan.fallback_style, plan.fallback_max_width);
    // If not even an ellipsis fits, nothing is added and the label carries no trace of the barcode
    // value.
    if (!text.isEmpty()) {
        layout.items.push_back(
            text_item(text, plan.fallback_style, left, above_bottom(layout.label, plan.fallback_up)));
    }
}

// `up` is the height of the baseline above the label's bottom, so callers that pass label.height()
// - 7.0 place it 7 mm below the top. A text that cannot be shortened enough is left out, and an
// empty one adds no item.
void add_text(LabelLayout& layout, const QString& text, int limit, TextStyle style, double left, double up,
              double right) {
    const QString shown = fitted(text, limit, style, right - left);
    if (!shown.isEmpty()) {
        layout.items.push_back(text_item(shown, style, left, above_bottom(layout.label, up)));
    }
}

QString barcode_value(const MaterialLabelData& data) {
    return data.barcode.isEmpty() ? data.sku : data.barcode;
}

std::function<QString(const QString&)> material_payload_of(const MaterialLabelData& data) {
    // The SKU is captured by value, so the function does not depend on `data` staying alive. Only
    // the name is open to shortening.
    return [sku = data.sku](const QString& name) { return material_payload(sku, name); };
}

// ---- sheet geometry ----

struct SizedGeometry {
    double width;
    double height;
    double qr_side;
    double name_points;
    int name_limit;
    double bar_height;
};

SizedGeometry sized_geometry(LabelSize size) {
    switch (size) {
        case LabelSize::Small:
            // The QR side is capped at the label height less 2.5 mm of padding above and below. At
            // the present sizes the fixed side is the smaller one: here 18 against 25 - 5 = 20.
            return {45.0, 25.0, std::min(18.0, 25.0 - 5.0), 7.0, 28, 6.0};
        case LabelSize::Medium:
            return {70.0, 32.0, std::min(18.0, 32.0 - 5.0), 8.0, 28, 6.0};
        case LabelSize::Large:
            return {95.0, 45.0, std::min(24.0, 45.0 - 5.0), 8.0, 38, 8.0};
    }
    // Reached only with a value outside the enumeration, for example one cast from an integer.
    throw std::logic_error("unknown label size");
}

// ---- drawing ----

double device_units(double mm) {
    return mm * PDF_RESOLUTION / 25.4;
}

QPointF device_point(QPointF mm) {
    return {device_units(mm.x()), device_units(mm.y())};
}

// Layout positions are in millimetres; `offset` is added in millimetres too, before the conversion
// to device units. Items are painted in list order, so the outline comes first and lies beneath
// the rest.
void paint_item(QPainter& painter, const LabelItem& item, QPointF offset) {
    switch (item.kind) {
        case LabelItem::Kind::Outline: {
            const QRectF box = item.box.translated(offset);
            QPen pen(QColor(0x6B, 0x72, 0x80));
            pen.setWidthF(device_units(0.2));
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const double radius = device_units(item.corner_radius);
            painter.drawRoundedRect(QRectF(device_point(box.topLeft()), device_point(box.bottomRight())),
                                    radius, radius);
            return;
        }
        case LabelItem::Kind::Text:
            painter.setPen(Qt::black);
            // Must be the same font that metrics_of measured, otherwise the text could run past
            // the width it was fitted to.
            painter.setFont(label_font(item.bold, item.point_size));
            painter.drawText(device_point(QPointF(item.box.left(), item.baseline) + offset), item.text);
            return;
        case LabelItem::Kind::Barcode:
        case LabelItem::Kind::QrCode:
            if (item.symbol) {
                paint_code_symbol(painter, *item.symbol, device_point(item.box.topLeft() + offset),
                                  device_units(item.module), label_font(false, 1.0));
            }
            return;
    }
}

void ensure_gui_application() {
    // The cast also fails when there is no application object at all, and when only a plain
    // QCoreApplication exists, so both cases raise this error instead of reaching the font code.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
        throw std::logic_error("label sheets need a QGuiApplication for their fonts");
    }
}

const QString LABEL_SHEET_STAGE = QStringLiteral("Generando etiquetas…");
// Labels between two progress reports: about one page of the smallest size.
constexpr std::size_t LABELS_PER_REPORT = 64;

// Writes one page per `positions.size()` labels; record i is laid out by `layout_of(i, box)` when
// its turn comes and printed `copies` times in a row, so that no more than one record's codes are
// ever held at once, however many labels the sheet has.
template <typename LayoutOf>
void write_sheet(const QString& destination, std::size_t count, const LayoutOf& layout_of, int copies,
                 const std::vector<QRectF>& positions, const ProgressCallback& progress) {
    ensure_gui_application();
    const QFileInfo target(destination);
    if (!QDir().mkpath(target.absolutePath())) {
        throw std::runtime_error(QStringLiteral("No se ha podido crear la carpeta «%1».")
                                     .arg(target.absolutePath())
                                     .toStdString());
    }
    // Data goes to a temporary file until commit. Any exception below destroys this object
    // uncommitted, which discards the temporary file.
    QSaveFile file(target.absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(QStringLiteral("No se ha podido escribir el archivo «%1»: %2")
                                     .arg(destination, file.errorString())
                                     .toStdString());
    }
    const auto total = static_cast<std::int64_t>(count);
    {
        // This scope makes the painter and then the PDF writer finish before the commit further
        // down, so the file is complete when it replaces the target.
        QPdfWriter pdf(&file);
        pdf.setResolution(PDF_RESOLUTION);
        // Zero margins put the painter's origin at the corner of the sheet, which is where the
        // label positions are measured from.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setCreator(QStringLiteral("Kestrova Almacenario"));
        pdf.setTitle(QStringLiteral("Etiquetas"));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            throw std::runtime_error(
                QStringLiteral("No se ha podido escribir el archivo «%1».").arg(destination).toStdString());
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        // Counts printed labels over the whole sheet, copies included; it gives both the position
        // on the page and the page breaks.
        std::size_t slot = 0;
        for (std::size_t record = 0; record < count; ++record) {
            if (record % LABELS_PER_REPORT == 0) {
                // A cancelled sheet is never committed: any earlier file stays as it was.
                report_progress(progress, {LABEL_SHEET_STAGE, static_cast<std::int64_t>(record), total});
            }
            // Laid out once in the first position and reused for all copies, so the costly
            // encoding and fitting is done once per record. `positions` must not be empty.
            const LabelLayout layout = layout_of(record, positions.front());
            for (int copy = 0; copy < copies; ++copy, ++slot) {
                // The painter already opened the first page, hence the test for slot 0. With 16
                // positions the break comes just before slot 16, the 17th label, so a full last
                // page is not followed by a blank one.
                if (slot > 0 && slot % positions.size() == 0) {
                    pdf.newPage();
                }
                // Moves the layout from the first position to the current one. On a sheet of
                // medium labels slot 17 has index 1, at x = 81 against 8 for the first, so the
                // offset is 73 mm to the right.
                const QPointF offset = positions[slot % positions.size()].topLeft() - layout.label.topLeft();
                for (const LabelItem& item : layout.items) {
                    paint_item(painter, item, offset);
                }
            }
        }
        painter.end();
    }
    // The last chance to stop: once committed, the sheet has replaced any earlier file.
    report_progress(progress, {LABEL_SHEET_STAGE, total, total});
    if (!file.commit()) {
        throw std::runtime_error(QStringLiteral("No se ha podido escribir el archivo «%1»: %2")
                                     .arg(destination, file.errorString())
                                     .toStdString());
    }
}

// A label's layout holding only its rounded outline.
LabelLayout framed_layout(const QRectF& label, double corner_radius) {
    LabelLayout layout{label, {}};
    LabelItem outline = outline_item(label);
    outline.corner_radius = corner_radius;
    layout.items.push_back(outline);
    return layout;
}

}  // namespace

// Made for the 93 × 32 mm boxes of the standard sheet. There the texts run from 3 mm to 71 mm from
// the left edge, 68 mm in all, followed by a 1 mm gap and the 18 mm QR code.
LabelLayout material_label_layout(const MaterialLabelData& data, const QRectF& label) {
    constexpr double padding = 3.0;
    constexpr double qr_side = 18.0;
    LabelLayout layout = framed_layout(label, 2.0);

    const double left = label.left() + padding;
    const double qr_left = label.right() - qr_side - padding;
    const double text_right = qr_left - CODE_GAP_MM;
    add_text(layout, data.name, 30, {true, 8.5}, left, label.height() - 7.0, text_right);
    add_text(layout, QStringLiteral("SKU: ") + data.sku, 32, {false, 7.5}, left, label.height() - 12.0,
             text_right);
    // The text width caps the barcode as well, so it cannot reach the QR code: on a 93 mm label
    // the smaller of 69 and 68 is used.
    add_barcode(layout, {barcode_value(data), 7.0, padding, std::min(label.width() - 24.0, text_right - left),
                         TextStyle{false, 7.0}, 5.0, 28, text_right - left});
    layout.items.push_back(qr_item(data.name, material_payload_of(data), qr_side, qr_left, label));
    return layout;
}

LabelLayout sized_material_label_layout(const MaterialLabelData& data, const QRectF& label, LabelSize size,
                                        LabelCodeMode mode, bool include_location) {
    constexpr double padding = 2.5;
    const SizedGeometry geometry = sized_geometry(size);
    LabelLayout layout = framed_layout(label, 1.5);

    // Without a QR code the texts and the barcode may use the label up to its right padding.
    const bool with_qr = mode != LabelCodeMode::Barcode;
    const double left = label.left() + padding;
    const double qr_left = label.right() - geometry.qr_side - padding;
    const double text_right = with_qr ? qr_left - CODE_GAP_MM : label.right() - padding;
    add_text(layout, data.name, geometry.name_limit, {true, size == LabelSize::Small ? 7.0 : 8.0}, left,
             label.height() - 6.0, text_right);
    add_text(layout, QStringLiteral("SKU: ") + data.sku, 32, {false, 7.0}, left, label.height() - 11.0,
             text_right);
    // The optional third line lowers the text block, so the barcode below may get shorter. On a
    // small label its baseline is 16 mm from the top and the barcode ends at 22.5 mm, which leaves
    // under 5.9 mm for bars of nominally 6 mm.
    if (include_location && !data.location_path.isEmpty()) {
        add_text(layout, QStringLiteral("Ubicación: ") + data.location_path, 36, {false, 6.5}, left,
                 label.height() - 16.0, text_right);
    }
    if (mode != LabelCodeMode::Qr) {
        // The share of the label width is only an upper bound. On a small label with both codes 45
        // × 0.56 = 25.2 mm, but the texts have just 21 mm, so 21 is used; on a medium one 39.2
        // wins over 46.
        const double share = mode == LabelCodeMode::Both ? 0.56 : 0.90;
        add_barcode(layout, {barcode_value(data), geometry.bar_height, padding,
                             std::min(label.width() * share, text_right - left), TextStyle{false, 6.5}, 4.5,
                             26, text_right - left});
    }
    if (with_qr) {
        layout.items.push_back(
            qr_item(data.name, material_payload_of(data), geometry.qr_side, qr_left, label));
    }
    return layout;
}

LabelLayout location_label_layout(const LocationLabelData& data, const QRectF& label) {
    constexpr double padding = 3.0;
    constexpr double qr_side = 20.0;
    LabelLayout layout = framed_layout(label, 2.0);

    const double left = label.left() + padding;
    const double qr_left = label.right() - qr_side - padding;
    const double text_right = qr_left - CODE_GAP_MM;
    add_text(layout, data.path, 34, {true, 8.0}, left, label.height() - 8.0, text_right);
    add_text(layout, QStringLiteral("Código: ") + (data.code.isEmpty() ? QStringLiteral("—") : data.code), 28,
             {false, 7.5}, left, label.height() - 14.0, text_right);
    // This line is placed from the bottom edge, not from the top like the two above it. The label
    // has no barcode to make room for.
    add_text(layout, QStringLiteral("ID ubicación: ") + QString::number(data.id), 28, {false, 7.0}, left, 6.0,
             text_right);
    // Id and code are fixed parts of the payload; only the path is shortened when the QR code
    // would get too dense for its 20 mm square.
    const auto build = [id = data.id, code = data.code](const QString& path) {
        return location_payload(id, code, path);
    };
    layout.items.push_back(qr_item(data.path, build, qr_side, qr_left, label));
    return layout;
}

std::vector<QRectF> standard_sheet_positions() {
    std::vector<QRectF> positions;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 2; ++column) {
            // First the height of the label's lower edge above the page bottom, then turned into a
            // top edge in the next line. Row 0 gives 257 and a top of 8 mm, row 7 gives 12 and a
            // top of 253 mm. The columns start at 10 and 107 mm, 16 labels in all.
            const double bottom = PAGE_HEIGHT - 8.0 - 32.0 * (row + 1) - 3.0 * row;
            positions.emplace_back(10.0 + 97.0 * column, PAGE_HEIGHT - bottom - 32.0, 93.0, 32.0);
        }
    }
    return positions;
}

std::vector<QRectF> sized_sheet_positions(LabelSize size) {
    const SizedGeometry g = sized_geometry(size);
    // n labels need n widths and n - 1 gaps of 3 mm, so one gap is added to the usable width
    // before dividing by width plus gap. For the large size 197 / 98 gives 2 columns, and 2 × 95 +
    // 3 = 193 fits in the 194 mm between the margins.
    const int columns =
        std::max(1, static_cast<int>(std::floor((PAGE_WIDTH - 16.0 + 3.0) / (g.width + 3.0))));
    const int rows = std::max(1, static_cast<int>(std::floor((PAGE_HEIGHT - 16.0 + 3.0) / (g.height + 3.0))));
    std::vector<QRectF> positions;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const double bottom = PAGE_HEIGHT - 8.0 - g.height * (row + 1) - 3.0 * row;
            positions.emplace_back(8.0 + (g.width + 3.0) * column, PAGE_HEIGHT - bottom - g.height, g.width,
                                   g.height);
        }
    }
    return positions;
}

void write_material_label_sheet(const QString& destination, const std::vector<MaterialLabelData>& labels,
                                int copies) {
    ensure_gui_application();
    // The empty callback means that this sheet reports no progress and its caller cannot cancel
    // it. Capturing by reference is fine because write_sheet calls the layout function only while
    // it runs.
    write_sheet(destination, labels.size(),
                [&](std::size_t i, const QRectF& box) { return material_label_layout(labels[i], box); },
                copies, standard_sheet_positions(), {});
}

void write_sized_material_label_sheet(const QString& destination,
                                      const std::vector<MaterialLabelData>& labels, int copies,
                                      LabelSize size, LabelCodeMode mode, bool include_location,
                                      const ProgressCallback& progress) {
    ensure_gui_application();
    write_sheet(
        destination, labels.size(),
        [&](std::size_t i, const QRectF& box) {
            // The boxes come from sized_sheet_positions with the same `size`, so the layout's
            // geometry and the box it fills agree.
            return sized_material_label_layout(labels[i], box, size, mode, include_location);
        },
        copies, sized_sheet_positions(size), progress);
}

void write_location_label_sheet(const QString& destination, const std::vector<LocationLabelData>& labels,
                                int copies, const ProgressCallback& progress) {
    ensure_gui_application();
    write_sheet(
        destination, labels.size(),
        [&](std::size_t i, const QRectF& box) { return location_label_layout(labels[i], box); }, copies,
        standard_sheet_positions(), progress);
}

}  // namespace almacenario
