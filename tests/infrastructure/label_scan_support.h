#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <vector>

namespace almacenario::testing {

// Every page of `pdf` rendered in grey at `dpi` by pdftoppm.
std::vector<QImage> render_pdf_pages(const QString& pdf, int dpi);

// Texts of the codes of `format` ("qr" or "code128") that zxing-cpp finds inside `area_mm`
// (millimetres from the page's top left) of a page rendered at `dpi`.
QStringList decode_codes(const QImage& page, const QRectF& area_mm, int dpi, const char* format);

}  // namespace almacenario::testing
