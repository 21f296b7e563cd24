/*
 * Encodes text as a QR code or Code 128 through zint and paints the result with QPainter. The two
 * public encoders configure a zint symbol, then encode() runs it and copies the vector output into
 * a CodeSymbol measured in modules. The copy must be complete before the handle frees the zint
 * symbol, which owns the lists being read. Real sizes come in only when painting, through the
 * origin and the module size.
 */
#include "infrastructure/files/code_symbols.h"

#include <zint.h>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <memory>

namespace almacenario {
namespace {

constexpr int QR_ECC_LEVEL_M = 2;
constexpr int ECI_UTF8 = 26;
constexpr int CODE128_QUIET_MODULES = 10;

struct SymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};
using SymbolHandle = std::unique_ptr<zint_symbol, SymbolDeleter>;

SymbolHandle new_symbol(int symbology) {
    SymbolHandle symbol(ZBarcode_Create());
    if (!symbol) {
        throw std::bad_alloc();
    }
    symbol->symbology = symbology;
    // zint reads the input as UTF-8 in this mode, which is what both encoders pass.
    symbol->input_mode = UNICODE_MODE;
    // Warnings (an ECI zint would insert on its own, a non-standard option) become failures.
    symbol->warn_level = WARN_FAIL_ALL;
    return symbol;
}

bool is_ascii(const QByteArray& utf8) {
    for (const char c : utf8) {
        // The cast matters where char is signed: the byte 0xC3 would be -61 there and pass for
        // ASCII.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Encodes and lays out `symbol` as vectors; absent when zint refuses the data.
std::optional<CodeSymbol> encode(zint_symbol& symbol, const QByteArray& utf8) {
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        &symbol, reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()), 0);
    // Codes below ZINT_ERROR are success or mere warnings.
    if (result >= ZINT_ERROR || symbol.vector == nullptr) {
        return std::nullopt;
    }
    // zint's vector units are two per module at scale 1.
    const double unit = 1.0 / (2.0 * static_cast<double>(symbol.scale));
    CodeSymbol out;
    // At scale 1 the unit is 0.5, so a rectangle 4 vector units wide becomes 2 modules. This size
    // includes the quiet zones, unlike symbol_modules below.
    out.size = QSizeF(symbol.vector->width * unit, symbol.vector->height * unit);
    out.symbol_modules = symbol.width;
    for (const zint_vector_rect* r = symbol.vector->rectangles; r != nullptr; r = r->next) {
        out.bars.emplace_back(r->x * unit, r->y * unit, r->width * unit, r->height * unit);
    }
    for (const zint_vector_string* s = symbol.vector->strings; s != nullptr; s = s->next) {
        out.texts.push_back({QString::fromUtf8(reinterpret_cast<const char*>(s->text)),
                             QPointF(s->x * unit, s->y * unit), s->fsize * unit});
    }
    return out;
}

}  // namespace

QPainterPath CodeSymbol::path() const {
    QPainterPath path;
    for (const QRectF& bar : bars) {
        path.addRect(bar);
    }
    return path;
}

std::optional<CodeSymbol> encode_qr_code(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty()) {
        return std::nullopt;
    }
    SymbolHandle symbol = new_symbol(BARCODE_QRCODE);
    symbol->option_1 = QR_ECC_LEVEL_M;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    // Marks the content as UTF-8 only when it has other than ASCII characters, such as "é"; plain
    // ASCII reads the same without the marker and stays shorter.
    if (!is_ascii(utf8)) {
        symbol->eci = ECI_UTF8;
    }
    return encode(*symbol, utf8);
}

std::optional<CodeSymbol> encode_code128(const QString& text, double bar_height, bool with_text) {
    const QByteArray utf8 = text.toUtf8();
    if (utf8.isEmpty()) {
        return std::nullopt;
    }
    SymbolHandle symbol = new_symbol(BARCODE_CODE128);
    // Clear space on the left and right of the bars, counted in modules.
    symbol->whitespace_width = CODE128_QUIET_MODULES;
    symbol->height = static_cast<float>(bar_height);
    // Without the readable text zint returns no strings, so texts stays empty and
    // paint_code_symbol() draws bars alone.
    symbol->show_hrt = with_text ? 1 : 0;
    return encode(*symbol, utf8);
}

void paint_code_symbol(QPainter& painter, const CodeSymbol& symbol, QPointF origin, double module,
                       const QFont& text_font) {
    // The scaling covers the bars only. It is undone before the texts, which are placed in the
    // caller's coordinates with a font size computed for them.
    painter.save();
    painter.translate(origin);
    painter.scale(module, module);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // One call for all bars: a PDF gets them as rectangles in module units under one matrix, filled
    // by a single operator.
    painter.drawRects(symbol.bars.data(), static_cast<int>(symbol.bars.size()));
    painter.restore();

    if (symbol.texts.empty()) {
        return;
    }
    painter.save();
    painter.setPen(Qt::black);
    // Converts the em height from painter units to points: 10 modules at 0.8 units each are 8
    // units, and at 96 dpi 8 * 72 / 96 = 6 pt. Without a device, 72 dpi makes units and points
    // equal.
    const double dpi = painter.device() != nullptr ? painter.device()->logicalDpiY() : 72.0;
    for (const SymbolText& text : symbol.texts) {
        QFont font = text_font;
        // zint's font size is the em height; Qt's point size is the same measure.
        font.setPointSizeF(text.font_size * module * 72.0 / dpi);
        painter.setFont(font);
        // Measured for the same device that is painted on, so that the width used for centring
        // fits the drawn text.
        const QFontMetricsF metrics(font, painter.device());
        const double width = metrics.horizontalAdvance(text.text);
        const QPointF baseline = origin + text.baseline_centre * module;
        // drawText() takes the left end of the baseline while the symbol gives its centre: a text
        // 30 wide centred at 50 starts at 35.
        painter.drawText(QPointF(baseline.x() - width / 2.0, baseline.y()), text.text);
    }
    painter.restore();
}

}  // namespace almacenario
