/*
 * Feeds photos to the asset service as files and as bytes, and checks what is stored, what is
 * rescaled and what is refused. The helpers build the input in memory: real pictures through Qt's
 * encoders, and hand-made JPEG, PNG and BMP headers for cases an encoder would not produce. Each
 * test of the fixture gets its own database with one article to hang the photo on. The last test
 * calls the resampler alone, without service or database.
 */
#include "application/assets/material_asset_service.h"

#include "domain/errors.h"
#include "infrastructure/files/lanczos_resampler.h"
#include "infrastructure/files/photo_normalizer.h"
#include "infrastructure/sqlite/sqlite_material_asset_gateway.h"
#include "application/sqlite_services.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace almacenario {
namespace {

// Shared by the refusals where the data is there but cannot be read as a picture.
const QString NOT_AN_IMAGE = QStringLiteral("La fotografía debe ser PNG, JPG/JPEG, WEBP, BMP o AVIF válido.");

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// Gives a null image when the bytes cannot be decoded, so the size checks of the callers then
// fail.
QImage decoded(const QByteArray& bytes) {
    return QImage::fromData(bytes);
}

// A JPEG as a camera held on its side writes it: the pixels lie sideways and the EXIF orientation
// tag (6: rotate 90° clockwise) says how to show them.
QByteArray sideways_jpeg(const QImage& image) {
    QByteArray jpeg = encoded(image, "JPEG");
    const QByteArray tiff = QByteArray::fromHex(
        "49492a0008000000"
        "0100"
        "120103000100000006000000"
        "00000000");
    QByteArray app1 = QByteArray::fromHex("ffe1");
    // The length counts its own 2 bytes, the 6 of the Exif prefix and the TIFF block, but not the
    // marker before it: 2 + 6 + 26 = 34. It is written high byte first, as JPEG requires.
    const quint16 length = static_cast<quint16>(2 + 6 + tiff.size());
    app1.append(static_cast<char>(length >> 8)).append(static_cast<char>(length & 0xff));
    // The explicit 6 keeps the two zero bytes, at which a plain C string would end.
    app1.append("Exif\0\0", 6).append(tiff);
    // Offset 2 is just behind the start marker of the JPEG, so the orientation comes before the
    // picture data.
    return jpeg.insert(2, app1);
}

// The checksum PNG uses, one bit at a time. The subtraction makes a mask: a low bit of 1 gives all
// ones and applies the polynomial, a low bit of 0 gives zero and leaves only the shift.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xffffffffu;
    for (const char byte : data) {
        crc ^= static_cast<quint8>(byte);
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

// The length covers the data alone, while the checksum covers type and data. Valid checksums
// matter here: a decoder could otherwise reject the chunk before it looks at the announced size.
QByteArray png_chunk(const QByteArray& type, const QByteArray& data) {
    char length[4];
    qToBigEndian(static_cast<quint32>(data.size()), length);
    char crc[4];
    qToBigEndian(crc32(type + data), crc);
    return QByteArray(length, 4) + type + data + QByteArray(crc, 4);
}

// A PNG whose header announces width × height pixels, with almost no image data behind it.
QByteArray png_header_only(quint32 width, quint32 height) {
    char size[8];
    qToBigEndian(width, size);
    qToBigEndian(height, size + 4);
    return QByteArray::fromHex("89504e470d0a1a0a") +
           png_chunk("IHDR", QByteArray(size, 8) + QByteArray::fromHex("0802000000")) +
           png_chunk("IDAT", QByteArray::fromHex("789c030000000001")) + png_chunk("IEND", {});
}

// A BMP whose header announces width × height pixels of 24 bits, with no pixels behind it.
QByteArray bmp_header_only(quint32 width, quint32 height) {
    // Bytes not written below stay zero through the initializer. The casts decide how many bytes
    // each call writes: 4 for quint32, 2 for quint16.
    char header[54] = {'B', 'M'};
    qToLittleEndian(static_cast<quint32>(54), header + 10);
    qToLittleEndian(static_cast<quint32>(40), header + 14);
    qToLittleEndian(width, header + 18);
    qToLittleEndian(height, header + 22);
    qToLittleEndian(static_cast<quint16>(1), header + 26);
    qToLittleEndian(static_cast<quint16>(24), header + 28);
    return QByteArray(header, 54);
}

class PhotoTest : public ::testing::Test {
protected:
    // The order of the members counts: the service and the article are both built from this
    // database.
    testing::SqliteServices sqlite;
    MaterialAssetService service{sqlite.material_store,
                                 std::make_shared<SQLiteMaterialAssetGateway>(sqlite.temp.shared())};
    Material article = sqlite.inventory.create_material(
        {.sku = QStringLiteral("F-1"), .name = QStringLiteral("Foto"), .unit_id = 1});

    // Writes into the folder of the test database. The file is closed when the function returns,
    // so its content is complete before the path is used.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = sqlite.temp.folder() + QStringLiteral("/") + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
};

TEST_F(PhotoTest, ASidewaysCameraJpegIsStoredUprightAsAPngOf1400Pixels) {
    QImage source(2000, 1500, QImage::Format_RGB32);
    source.fill(Qt::blue);
    // The temporary painter ends with this statement, before the image is encoded.
    QPainter(&source).fillRect(0, 0, 1000, 1500, Qt::red);  // left half red
    const Material stored =
        service.set_photo(article.id, file(QStringLiteral("camara.jpg"), sideways_jpeg(source)));
    EXPECT_TRUE(stored.has_photo);

    const std::optional<Photo> photo = service.photo_data(article.id);
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->mime_type, QStringLiteral("image/png"));
    EXPECT_TRUE(has_png_signature(photo->data));
    const QImage upright = decoded(photo->data);
    // Rotated, the picture is 1500 × 2000; the longer side comes down to 1400, a factor of 0.7,
    // and 1500 × 0.7 = 1050.
    EXPECT_EQ(upright.size(), QSize(1050, 1400));
    // Turned clockwise, the left half of the sensor is the top of the picture.
    EXPECT_GT(qRed(upright.pixel(525, 200)), 200);
    // Row 200 lies above the colour border at 700 and row 1200 below it. The limit is 200 and not
    // 255 because JPEG does not keep colours exactly.
    EXPECT_GT(qBlue(upright.pixel(525, 1200)), 200);
    EXPECT_FALSE(upright.hasAlphaChannel());
}

TEST_F(PhotoTest, SmallPngsAreKeptByteForByteAndLargeOnesAreNormalised) {
    QImage small(200, 200, QImage::Format_ARGB32);
    small.fill(QColor(10, 20, 30, 128));
    const QByteArray small_png = encoded(small, "PNG");
    service.set_photo_data(article.id, small_png);
    // Equal bytes, not just equal pixels: the picture was not encoded again.
    EXPECT_EQ(service.photo_data(article.id)->data, small_png);

    // Few bytes, many pixels: within the byte limit, but still brought to 1400 pixels.
    QImage wide(3000, 60, QImage::Format_Grayscale8);
    wide.fill(90);
    const QByteArray wide_png = encoded(wide, "PNG");
    ASSERT_LT(wide_png.size(), 100000);
    // Takes no article, so the result is checked without being stored. 1400 / 3000 of 60 rows
    // gives 28.
    const Photo prepared = service.prepare_photo(file(QStringLiteral("ancha.png"), wide_png));
    const QImage normalised = decoded(prepared.data);
    EXPECT_EQ(normalised.size(), QSize(1400, 28));
    EXPECT_EQ(normalised.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(qGray(normalised.pixel(700, 14)), 90);
}

TEST_F(PhotoTest, DataThatIsNotAnImageIsRefusedAndTheStoredPhotoStays) {
    QImage picture(100, 80, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QByteArray kept = encoded(picture, "PNG");
    // The photo that has to survive the refusals below.
    service.set_photo_data(article.id, kept);

    QFile big(sqlite.temp.folder() + QStringLiteral("/grande.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One MiB over the 20 of the limit; the content does not matter, since the message is about
    // size.
    ASSERT_TRUE(big.resize(21 * 1024 * 1024));
    big.close();
    // Cut to 40 bytes, the PNG keeps its signature (8) and header chunk (25) but no complete chunk
    // of picture data.
    const struct {
        const char* name;
        std::function<void()> call;
        QString message;
    } refused[] = {
        {"missing file",
         [&] { service.set_photo(article.id, sqlite.temp.folder() + QStringLiteral("/no.jpg")); },
         QStringLiteral("El archivo de fotografía no existe.")},
        {"empty file",
         [&] { service.set_photo(article.id, file(QStringLiteral("vacia.png"), QByteArray())); },
         QStringLiteral("La fotografía está vacía.")},
        {"21 MiB", [&] { service.set_photo(article.id, big.fileName()); },
         QStringLiteral("La fotografía original no puede superar 20 MB.")},
        {"text named jpg", [&] { service.set_photo(article.id, file(QStringLiteral("nota.jpg"), "hola\n")); },
         NOT_AN_IMAGE},
        {"undecodable data",
         [&] { service.set_photo_data(article.id, "basura", QStringLiteral("image/jpeg")); }, NOT_AN_IMAGE},
        {"png signature only", [&] { service.set_photo_data(article.id, kept.left(40)); }, NOT_AN_IMAGE},
        // Decoded at a reduced size, which needs little memory, and found to hold no pixels.
        {"huge png without data", [&] { service.set_photo_data(article.id, png_header_only(20000, 20000)); },
         NOT_AN_IMAGE},
        // A format that cannot be decoded at a reduced size is refused from its header alone.
        {"huge bmp",
         [&] {
             service.set_photo_data(article.id, bmp_header_only(12000, 12000), QStringLiteral("image/bmp"));
         },
         QStringLiteral("La fotografía tiene demasiados píxeles para procesarla (12000 × 12000).")},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(testing::error_message<ValidationError>(r.call).toStdString(), r.message.toStdString()) << r.name;
    }
    // Checked once after all cases, so a single one that overwrote or removed the photo is enough
    // to fail.
    EXPECT_EQ(service.photo_data(article.id)->data, kept);
    EXPECT_THROW(service.set_photo_data(9999, kept), NotFoundError);
}

TEST_F(PhotoTest, ClearingRemovesThePhotoAndIsHarmlessWithoutOne) {
    // There is no photo yet: clearing still succeeds and returns the article.
    EXPECT_FALSE(service.clear_photo(article.id).has_photo);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::white);
    EXPECT_TRUE(service.set_photo_data(article.id, encoded(picture, "PNG")).has_photo);
    EXPECT_FALSE(service.clear_photo(article.id).has_photo);
    EXPECT_EQ(service.photo_data(article.id), std::nullopt);
}

TEST(LanczosResize, KeepsFlatAreasExactAndAveragesFineDetail) {
    QImage flat(900, 700, QImage::Format_ARGB32);
    flat.fill(QColor(200, 40, 90, 255));
    // 700 / 3 is no whole number, so the rows do not line up with the source. Weights that do not
    // add up to one would shift the flat colour, and the corners test this where the filter
    // reaches past the border.
    const QImage small = lanczos_resize(flat, QSize(300, 233));
    for (const QPoint p : {QPoint(0, 0), QPoint(150, 116), QPoint(299, 232)}) {
        EXPECT_EQ(small.pixel(p), qRgba(200, 40, 90, 255));
    }
    // One-pixel stripes of black and white shrink to an even grey, not to aliased stripes.
    QImage stripes(1000, 10, QImage::Format_Grayscale8);
    for (int x = 0; x < 1000; ++x) {
        for (int y = 0; y < 10; ++y) {
            stripes.scanLine(y)[x] = x % 2 ? 255 : 0;
        }
    }
    const QImage grey = lanczos_resize(stripes, QSize(100, 1));
    // Ten columns, five black and five white, fall on each grey pixel: 255 / 2 = 127.5. Five
    // pixels at each end are left out, where the filter lacks neighbours.
    for (int x = 5; x < 95; ++x) {
        EXPECT_NEAR(qGray(grey.pixel(x, 0)), 128, 3) << x;
    }
    // Transparent pixels do not bleed their colour.
    QImage half(400, 400, QImage::Format_ARGB32);
    half.fill(QColor(255, 0, 0, 0));
    QPainter(&half).fillRect(200, 0, 200, 400, QColor(0, 0, 255));
    const QImage mixed = lanczos_resize(half, QSize(100, 100));
    // Column 60 comes from about column 240 of the source, inside the opaque blue half. Red above
    // 0 would come from the invisible half.
    EXPECT_EQ(qRed(mixed.pixel(60, 50)), 0);
    EXPECT_EQ(qAlpha(mixed.pixel(10, 50)), 0);
}

}  // namespace
}  // namespace almacenario
