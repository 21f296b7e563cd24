/*
 * Turns a PDF back into the texts of its codes in two steps. render_pdf_pages lets pdftoppm write
 * the pages as images into a temporary folder and loads them, and decode_codes crops one area of
 * such a page and reads it with ZXing. Both must be given the same dpi, since the crop is computed
 * from it.
 */
#include "infrastructure/label_scan_support.h"

#include <ZXing/ReadBarcode.h>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

namespace almacenario::testing {

std::vector<QImage> render_pdf_pages(const QString& pdf, int dpi) {
    QTemporaryDir folder;
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdf,
                    folder.filePath(QStringLiteral("page"))});
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0) {
        throw std::runtime_error("pdftoppm failed: " + pdftoppm.readAllStandardError().toStdString());
    }
    std::vector<QImage> pages;
    // pdftoppm pads page numbers with zeros to equal width, so name order is page order.
    const QStringList files =
        QDir(folder.path()).entryList({QStringLiteral("page*.pgm")}, QDir::Files, QDir::Name);
    for (const QString& file : files) {
        pages.push_back(QImage(folder.filePath(file)).convertToFormat(QImage::Format_Grayscale8));
    }
    return pages;
}

QStringList decode_codes(const QImage& page, const QRectF& area_mm, int dpi, const char* format) {
    const double px = dpi / 25.4;
    // 18 mm at 300 dpi is 18 * 300 / 25.4 = 212.6 pixels, rounded outwards so no edge is cut.
    // Clipping to the page matters because QImage::copy fills what lies outside with zero, which
    // is black in grey.
    const QRect area =
        QRectF(area_mm.left() * px, area_mm.top() * px, area_mm.width() * px, area_mm.height() * px)
            .toAlignedRect()
            .intersected(page.rect());
    const QImage crop = page.copy(area);
    // The view borrows the pixels of crop, which must outlive it. Image rows are padded to 4
    // bytes, hence the explicit stride: 213 pixels take 216 bytes.
    const ZXing::ImageView view(crop.constBits(), crop.width(), crop.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(crop.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(std::string(format) == "qr" ? ZXing::BarcodeFormat::QRCode
                                                 : ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    hints.setTryRotate(false);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) {
            texts.append(QString::fromStdString(result.text()));
        }
    }
    return texts;
}

}  // namespace almacenario::testing
