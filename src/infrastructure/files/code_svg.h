#pragma once

#include <QByteArray>
#include <QString>

namespace almacenario {

// The QR code (error correction M) of `text`, trimmed, as an SVG document of 180 × 180 units:
// all dark modules in one path over a white background. ValidationError when the text is blank
// or too long for a QR code.
QByteArray qr_code_svg(const QString& text);

// The Code 128 barcode of `text`, trimmed, as an SVG document measured in points: bars 42 pt high
// with the narrowest 0.8 pt wide, in one path, and the text under them. ValidationError when the
// text is blank or cannot be written in Code 128 (too long, or outside Latin-1).
QByteArray code128_svg(const QString& text);

}  // namespace almacenario
