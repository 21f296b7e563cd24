/*
 * Turns the bytes of an image file into a PNG photo. normalized_photo first calls decode, which
 * checks the header, bounds the decoded size and reports through small_png whether the input is a
 * PNG that needs no shrinking. Such a file is returned as it came if it also fits the byte limit.
 * Otherwise the pixels are converted to a plain 8-bit format, shrunk to fit MAX_EDGE and encoded
 * in memory. A failed check ends in a ValidationError.
 */
#include "infrastructure/files/photo_normalizer.h"

#include "domain/errors.h"
#include "infrastructure/files/lanczos_resampler.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace almacenario {
namespace {

const QString NOT_AN_IMAGE = QStringLiteral("La fotografía debe ser PNG, JPG/JPEG, WEBP, BMP o AVIF válido.");
const QString NO_IMAGE = QStringLiteral("La fotografía no contiene una imagen válida.");
const QString TOO_LARGE = QStringLiteral("La fotografía procesada no puede superar 10 MB.");
constexpr int ALLOCATION_LIMIT_MB = 256;

// The size a decoded image is shrunk to so that its longest side is at most MAX_EDGE.
QSize fitted(QSize size) {
    if (std::max(size.width(), size.height()) <= MAX_EDGE) {
        return size;
    }
    // For example, 4000 × 3000 becomes 1400 × 1050. A 20000 × 5 strip would scale to 1400 × 0, so
    // expandedTo keeps at least one pixel each way.
    return size.scaled(MAX_EDGE, MAX_EDGE, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage decode(const QByteArray& data, bool& small_png) {
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(ALLOCATION_LIMIT_MB);
    // The pixel size comes from the header, before anything is decoded.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid()) {
        throw ValidationError(NOT_AN_IMAGE);
    }
    if (size.isEmpty()) {
        throw ValidationError(NO_IMAGE);
    }
    // One factor is widened before multiplying, so the product of two large int sides cannot
    // overflow.
    const qint64 pixels = static_cast<qint64>(size.width()) * size.height();
    small_png = has_png_signature(data) && std::max(size.width(), size.height()) <= MAX_EDGE;
    if (pixels > MAX_DECODED_PIXELS) {
        if (!reader.supportsOption(QImageIOHandler::ScaledSize)) {
            throw ValidationError(
                QStringLiteral("La fotografía tiene demasiados píxeles para procesarla (%1 × %2).")
                    .arg(size.width())
                    .arg(size.height()));
        }
        // The final reduction is left to lanczos_resize: 10000 × 5000 is read at 2800 × 1400 here
        // and ends as 1400 × 700.
        reader.setScaledSize(size.scaled(MAX_EDGE * 2, MAX_EDGE * 2, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        throw ValidationError(NOT_AN_IMAGE);
    }
    return image;
}

// Grey stays grey; any other image becomes 8-bit RGB, or RGBA when it has transparency.
QImage normalized_format(const QImage& image) {
    if (image.format() == QImage::Format_Grayscale8) {
        return image;
    }
    if (image.format() == QImage::Format_Grayscale16) {
        return image.convertToFormat(QImage::Format_Grayscale8);
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

}  // namespace

bool has_png_signature(const QByteArray& data) {
    return data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1a\n"));
}

Photo normalized_photo(const QByteArray& data) {
    if (data.isEmpty()) {
        throw ValidationError(QStringLiteral("La fotografía está vacía."));
    }
    bool small_png = false;
    QImage image = decode(data, small_png);
    // The decoded pixels are dropped here; decoding only proved that the file can be read. A PNG
    // with small sides but too many bytes goes on and is encoded again.
    if (small_png && data.size() <= MAX_PHOTO_BYTES) {
        return {data, PNG_MIME_TYPE};
    }
    if (image.width() == 0 || image.height() == 0) {
        throw ValidationError(NO_IMAGE);
    }
    // Converting comes before resizing because lanczos_resize keeps these three formats, so its
    // result needs no further conversion.
    image = normalized_format(image);
    const QSize target = fitted(image.size());
    if (target != image.size()) {
        image = lanczos_resize(image, target);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);  // smallest file
    if (!writer.write(image) || png.isEmpty() || png.size() > MAX_PHOTO_BYTES) {
        throw ValidationError(TOO_LARGE);
    }
    return {png, PNG_MIME_TYPE};
}

}  // namespace almacenario
