/*
 * Checks how scanned text is sorted into an article code, a location id, a location code or a
 * plain code, and how quantities are printed. Some cases feed the output of the payload builders
 * back into the parser, so the written and the read format are held together.
 */
#include "application/operations/scan_payload.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

using Kind = ScanTarget::Kind;

TEST(ScanPayload, TheOpeningMarkerDecidesWhatAScannedTextAsksFor) {
    // A location is sought by id first: an empty "ID=" falls back to CODIGO, and "XID=4" is not
    // taken for an ID field. With neither field usable, the whole text comes back as a plain code.
    const struct {
        QString text;
        Kind kind;
        QString code;
        Id id;
    } cases[] = {
        {material_payload(QStringLiteral("MAT-1"), QStringLiteral("Tornillo")), Kind::MaterialCode,
         QStringLiteral("MAT-1"), 0},
        {location_payload(12, QStringLiteral("B-1"), QStringLiteral("Almacén > Balda")),
         Kind::LocationId,
         {},
         12},
        {QStringLiteral("kestrova-ubicacion\r\nid = 7"), Kind::LocationId, {}, 7},
        {QStringLiteral("KESTROVA-UBICACION|ID=|CODIGO= B-1 |RUTA=x"), Kind::LocationCode,
         QStringLiteral("B-1"), 0},
        {QStringLiteral("KESTROVA-UBICACION|XID=4;codigo=C9"), Kind::LocationCode, QStringLiteral("C9"), 0},
        // A marker or field inside a value never changes the kind or the code.
        {material_payload(QStringLiteral("MAT-1"), QStringLiteral("KESTROVA-UBICACION|ID=3")),
         Kind::MaterialCode, QStringLiteral("MAT-1"), 0},
        {material_payload(QStringLiteral("MAT-1"), QStringLiteral("x|CODIGO=OTRO")), Kind::MaterialCode,
         QStringLiteral("MAT-1"), 0},
        {QStringLiteral("CAJA KESTROVA-UBICACION|ID=3"), Kind::PlainCode,
         QStringLiteral("CAJA KESTROVA-UBICACION|ID=3"), 0},
        {QStringLiteral("KESTROVA-UBICACIONES"), Kind::PlainCode, QStringLiteral("KESTROVA-UBICACIONES"), 0},
        {QStringLiteral("KESTROVA-UBICACION|RUTA=x"), Kind::PlainCode,
         QStringLiteral("KESTROVA-UBICACION|RUTA=x"), 0},
        {QStringLiteral("8412345678905"), Kind::PlainCode, QStringLiteral("8412345678905"), 0},
    };
    for (const auto& c : cases) {
        // The marker is matched without regard to case, and a line break separates fields as well
        // as "|" does: "kestrova-ubicacion\r\nid = 7" gives location 7 with an empty code.
        const ScanTarget target = parse_scan_text(c.text);
        EXPECT_EQ(target.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(target.code, c.code) << c.text.toStdString();
        EXPECT_EQ(target.location_id, c.id) << c.text.toStdString();
    }
}

TEST(ScanPayload, QuantitiesPrintInTheGeneralNumberFormat) {
    const struct {
        double value;
        const char* text;
    } cases[] = {{3.0, "3"}, {12.5, "12.5"}, {0.125, "0.125"}, {-1.0, "-1"}, {1234567.0, "1.23457e+06"},
                 {0.0, "0"}};
    for (const auto& c : cases) {
        // Six significant digits are kept, so 1234567 becomes 1.23457e+06 and loses its last
        // digit, while 12.5 prints without trailing zeros.
        EXPECT_EQ(general_number(c.value), QString::fromLatin1(c.text));
    }
}

}  // namespace
}  // namespace almacenario
