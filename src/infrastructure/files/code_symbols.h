#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

class QFont;
class QPainter;
class QPainterPath;

namespace almacenario {

// The human-readable line that belongs to a symbol (the text under a barcode).
struct SymbolText {
    QString text;
    QPointF baseline_centre;  // horizontally centred on this point, standing on its baseline
    double font_size = 0.0;   // em height
};

// A QR code or a barcode as dark rectangles, measured in modules (one module = 1.0), with the origin
// at the top left and y growing downwards. The size includes the quiet zones, so a symbol placed
// on a white area needs no further margin.
struct CodeSymbol {
    QSizeF size;
    std::vector<QRectF> bars;
    std::vector<SymbolText> texts;
    // Width of the encoded symbol without quiet zones (for a QR code, the modules of one side).
    int symbol_modules = 0;

    // Every bar in one path, so a renderer draws the symbol as one filled shape.
    QPainterPath path() const;
};

// QR code of `text` at error correction level M with its quiet zone of 4 modules. Text outside
// ASCII is encoded as UTF-8 and announced with ECI 26, so readers never guess another character
// set. Absent when the text fits in no QR code.
std::optional<CodeSymbol> encode_qr_code(const QString& text);

// Code 128 of `text` with quiet zones of 10 modules on both sides and bars `bar_height` modules
// high, followed by the human-readable text when `with_text` is set. Absent when the text cannot
// be encoded: empty, too long, or with characters outside Latin-1 (Code 128 has no others).
std::optional<CodeSymbol> encode_code128(const QString& text, double bar_height, bool with_text = true);

// Paints `symbol` in black with its top left corner at `origin` and one module `module` device
// units wide, all bars in one fill. The human-readable text uses `text_font` at the symbol's own size.
void paint_code_symbol(QPainter& painter, const CodeSymbol& symbol, QPointF origin, double module,
                       const QFont& text_font);

}  // namespace almacenario
