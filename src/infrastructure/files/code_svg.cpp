/*
 * Turns text into a standalone SVG document holding a QR code or a Code 128 barcode. Both public
 * functions refuse blank text, obtain a symbol laid out in modules and pass it to document(). That
 * function writes the module size as the viewBox and the wanted size as width and height, which
 * leaves the scaling to the SVG viewer.
 */
#include "infrastructure/files/code_svg.h"

#include "domain/errors.h"
#include "infrastructure/files/code_symbols.h"

namespace almacenario {
namespace {

constexpr double QR_SIDE = 180.0;
constexpr double BAR_MODULE_PT = 0.8;
constexpr double BAR_HEIGHT_PT = 42.0;

// Four decimals with the tail removed: 2.5000 becomes "2.5" and 180.0000 becomes "180". The zeros
// stop at the point, so those of the whole part survive.
QString number(double value) {
    QString text = QString::number(value, 'f', 4);
    while (text.endsWith(u'0')) {
        text.chop(1);
    }
    if (text.endsWith(u'.')) {
        text.chop(1);
    }
    return text;
}

QString escaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The document: a white background and the bars as one path, in module units scaled to the
// given width and height (in `unit`, empty for user units).
QByteArray document(const CodeSymbol& symbol, double width, double height, const QString& unit) {
    QString path;
    // Each bar is a closed subpath: one at (10, 0), 2 wide and 52.5 high, gives "M10
    // 0h2v52.5h-2z".
    for (const QRectF& bar : symbol.bars) {
        path += QStringLiteral("M%1 %2h%3v%4h-%3z")
                    .arg(number(bar.x()), number(bar.y()), number(bar.width()), number(bar.height()));
    }
    QString svg = QStringLiteral(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%1%3\" "
                      "height=\"%2%3\" viewBox=\"0 0 %4 %5\">\n"
                      "<rect width=\"%4\" height=\"%5\" fill=\"#ffffff\"/>\n"
                      "<path fill=\"#000000\" d=\"%6\"/>\n")
                      .arg(number(width), number(height), unit, number(symbol.size.width()),
                           number(symbol.size.height()), path);
    for (const SymbolText& text : symbol.texts) {
        // The values go into a single arg() call, which substitutes them in one pass, so a "%1"
        // inside the text is not taken for a placeholder.
        svg += QStringLiteral(
                   "<text x=\"%1\" y=\"%2\" font-family=\"sans-serif\" font-size=\"%3\" "
                   "text-anchor=\"middle\" fill=\"#000000\">%4</text>\n")
                   .arg(number(text.baseline_centre.x()), number(text.baseline_centre.y()),
                        number(text.font_size), escaped(text.text));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

}  // namespace

QByteArray qr_code_svg(const QString& text) {
    const QString content = text.trimmed();
    if (content.isEmpty()) {
        throw ValidationError(QStringLiteral("No hay contenido para generar el QR."));
    }
    const std::optional<CodeSymbol> symbol = encode_qr_code(content);
    if (!symbol) {
        throw ValidationError(QStringLiteral("El contenido es demasiado largo para un código QR."));
    }
    // The side is fixed, so modules shrink as the content grows: a symbol 29 modules wide gets
    // about 6.2 units for each.
    return document(*symbol, QR_SIDE, QR_SIDE, {});
}

QByteArray code128_svg(const QString& text) {
    const QString content = text.trimmed();
    if (content.isEmpty()) {
        throw ValidationError(QStringLiteral("No hay contenido para generar el código de barras."));
    }
    // The encoder takes the height in modules: 42 / 0.8 = 52.5, which the scaling below turns back
    // into 42 pt.
    const std::optional<CodeSymbol> symbol = encode_code128(content, BAR_HEIGHT_PT / BAR_MODULE_PT);
    if (!symbol) {
        throw ValidationError(
            QStringLiteral("El código de barras Code 128 no admite este contenido: %1.").arg(content));
    }
    return document(*symbol, symbol->size.width() * BAR_MODULE_PT, symbol->size.height() * BAR_MODULE_PT,
                    QStringLiteral("pt"));
}

}  // namespace almacenario
