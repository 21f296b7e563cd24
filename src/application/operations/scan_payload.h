#pragma once

#include "domain/records.h"

#include <QString>

namespace almacenario {

// The texts printed in label QR codes and read back by scanners:
//   article:  "KESTROVA-ALMACENARIO|CODIGO=<sku>|MATERIAL=<name>"
//   location: "KESTROVA-UBICACION|ID=<id>|CODIGO=<code>|RUTA=<full path>"
inline const QString MATERIAL_PAYLOAD_MARKER = QStringLiteral("KESTROVA-ALMACENARIO");
inline const QString LOCATION_PAYLOAD_MARKER = QStringLiteral("KESTROVA-UBICACION");

QString material_payload(const QString& sku, const QString& name);
QString location_payload(Id location_id, const QString& code, const QString& path);

// What a scanned text asks for.
struct ScanTarget {
    enum class Kind { LocationId, LocationCode, MaterialCode, PlainCode };
    Kind kind = Kind::PlainCode;
    QString code;        // every kind but LocationId
    Id location_id = 0;  // LocationId only
};

// Reads a trimmed scanned text. The marker that opens the text decides the payload kind (a marker
// word inside a name or code never does); a payload yields its id or code field, anything else is
// a plain code. A field stands at the start of the text or after a carriage return, line feed,
// ";" or "|"; its name is matched in any letter case and "=" may be surrounded by blanks.
ScanTarget parse_scan_text(const QString& text);

// A quantity as C's "%g" prints it: at most 6 significant digits, no trailing zeros.
QString general_number(double value);

}  // namespace almacenario
