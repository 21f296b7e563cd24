/*
 * Draws an article's QR code and barcode as SVG, turns the SVG into pixels with Qt and reads the
 * pixels back with zxing-cpp, so the tests judge what a scanner would see and not the SVG text
 * alone. The fixture creates the articles in its own database and the service finds them by id.
 * Text read from a QR code also goes through parse_scan_text, which closes the loop from article
 * to scan and back to its SKU.
 */
#include "application/assets/material_asset_service.h"

#include "application/operations/scan_payload.h"
#include "application/sqlite_services.h"
#include "domain/errors.h"
#include "infrastructure/sqlite/sqlite_material_asset_gateway.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <string>

namespace almacenario {
namespace {

// Rendering the human-readable text needs the font database of a GUI application.
void ensure_gui_application() {
    // Qt allows one application object per process, so an existing one is reused. argc and argv
    // are static because QGuiApplication refers to them for as long as it lives, and the object is
    // not deleted here.
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "almacenario_infrastructure_tests";
        static char* argv[] = {name, nullptr};
        static auto* application = new QGuiApplication(argc, argv);
        (void)application;
    }
}

// The document drawn by Qt's SVG renderer on white, `scale` pixels per drawing unit, in grey.
QImage rendered(const QByteArray& svg, double scale) {
    ensure_gui_application();
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid()) << svg.toStdString();
    // The SVG's own size times the scale gives the pixels: 180 × 180 at 2.0 becomes 360 × 360.
    QImage image((QSizeF(renderer.defaultSize()) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    // Painting has to end before the pixels are read for the conversion.
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// What zxing-cpp reads in the whole image.
QStringList scanned(const QImage& image, ZXing::BarcodeFormat format) {
    // QImage pads its rows to 4 bytes, so the real row length is passed along; without it, a width
    // that is no multiple of 4 would be read skewed. The view only points into the image, which
    // must outlive it.
    const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(image.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    hints.setTryHarder(true);
    QStringList texts;
    for (const ZXing::Result& result : ZXing::ReadBarcodes(view, hints)) {
        if (result.isValid()) {
            texts.append(QString::fromStdString(result.text()));
        }
    }
    return texts;
}

class MaterialCodeTest : public ::testing::Test {
protected:
    // Must stay above the service, whose initializer already uses the store and the database.
    testing::SqliteServices sqlite;
    MaterialAssetService service{sqlite.material_store,
                                 std::make_shared<SQLiteMaterialAssetGateway>(sqlite.temp.shared())};

    Material article(const QString& sku, const QString& name, std::optional<QString> barcode = {}) {
        return sqlite.inventory.create_material(
            {.sku = sku, .name = name, .unit_id = 1, .barcode = std::move(barcode)});
    }
};

TEST_F(MaterialCodeTest, TheQrCodeScansAsTheArticlePayloadTheScannerRecognises) {
    const struct {
        Material material;
        QString payload;
    } cases[] = {
        {article(QStringLiteral("MAT-000001"), QStringLiteral("Tornillo")),
         QStringLiteral("KESTROVA-ALMACENARIO\nCODIGO=MAT-000001\nMATERIAL=Tornillo")},
        {article(QStringLiteral("MAT-000002"), QStringLiteral("Arandela Ø4 <acero & zinc>"),
                 QStringLiteral("8412345678905")),
         QStringLiteral("KESTROVA-ALMACENARIO\nCODIGO=MAT-000002\nMATERIAL=Arandela Ø4 <acero & zinc>\n"
                        "BARRAS=8412345678905")},
    };
    for (const auto& c : cases) {
        const QByteArray svg = service.qr_svg(c.material.id);
        QSvgRenderer renderer(svg);
        EXPECT_EQ(renderer.defaultSize(), QSize(180, 180));
        const QStringList texts = scanned(rendered(svg, 2.0), ZXing::BarcodeFormat::QRCode);
        // One exact match: no second code and no changed letter. It is an ASSERT because front()
        // below needs an element.
        ASSERT_EQ(texts, QStringList{c.payload});
        const ScanTarget target = parse_scan_text(texts.front());
        EXPECT_EQ(target.kind, ScanTarget::Kind::MaterialCode);
        EXPECT_EQ(target.code, c.material.sku);
    }
}

TEST_F(MaterialCodeTest, TheBarcodeScansAsTheArticleBarcodeOrItsSkuWithTheTextUnderTheBars) {
    const struct {
        Material material;
        QString expected;
    } cases[] = {
        {article(QStringLiteral("MAT-000010"), QStringLiteral("Sin barras")), QStringLiteral("MAT-000010")},
        {article(QStringLiteral("MAT-000011"), QStringLiteral("Con barras"), QStringLiteral("A&B<7>")),
         QStringLiteral("A&B<7>")},
    };
    for (const auto& c : cases) {
        const QByteArray svg = service.barcode_svg(c.material.id);
        // The text is compared in its escaped form and up to the closing tag, so an unescaped & or
        // < in the SVG fails here.
        EXPECT_TRUE(svg.contains(">" + c.expected.toHtmlEscaped().toUtf8() + "</text>")) << svg.toStdString();
        // 42 pt bars plus the text line and the quiet zones of 10 modules of 0.8 pt on each side.
        const QSize size = QSvgRenderer(svg).defaultSize();
        EXPECT_GT(size.height(), 42);
        EXPECT_LT(size.height(), 70);
        // At 4 pixels per unit a module of 0.8 pt is 3.2 pixels wide; at the 2.0 used for the QR
        // code it would be only 1.6.
        EXPECT_EQ(scanned(rendered(svg, 4.0), ZXing::BarcodeFormat::Code128), QStringList{c.expected});
    }
}

TEST_F(MaterialCodeTest, BlankTextsUnknownArticlesAndTextsCode128CannotHoldAreRefused) {
    SQLiteMaterialAssetGateway gateway(sqlite.temp.shared());
    // The texts go straight to the gateway, since the service takes article ids. The 8000 letters
    // exceed the largest QR code, which holds 2953 bytes.
    const struct {
        const char* what;
        std::function<void()> call;
        QString message;  // empty: only the kind of error is checked
    } cases[] = {
        {"blank QR", [&] { gateway.qr_svg(QStringLiteral("  \n")); },
         QStringLiteral("No hay contenido para generar el QR.")},
        {"blank barcode", [&] { gateway.barcode_svg(QStringLiteral(" ")); },
         QStringLiteral("No hay contenido para generar el código de barras.")},
        {"outside Latin-1", [&] { gateway.barcode_svg(QStringLiteral("Ωmega")); }, QString()},
        {"QR too long", [&] { gateway.qr_svg(QString(8000, u'x')); }, QString()},
    };
    for (const auto& c : cases) {
        try {
            // A call that returns is recorded as a failure and the loop goes on; an exception of
            // another type leaves the test.
            c.call();
            ADD_FAILURE() << c.what;
        } catch (const ValidationError& error) {
            if (!c.message.isEmpty()) {
                EXPECT_EQ(error.message(), c.message) << c.what;
            }
        }
    }
    EXPECT_THROW(service.qr_svg(999), NotFoundError);
    EXPECT_THROW(service.barcode_svg(999), NotFoundError);
}

}  // namespace
}  // namespace almacenario
