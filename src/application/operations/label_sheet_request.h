#pragma once

#include <QString>
#include <QStringList>

namespace almacenario {

class CatalogApi;
class InventoryApi;
class InventoryOperationsApi;

// A label sheet asked for by records' codes rather than ids, as scripts and the command line do.
struct LabelSheetRequest {
    enum class Subject { Materials, Locations };
    Subject subject = Subject::Materials;
    QString destination{};
    // Article sheets only: "small", "medium" or "large"; "qr", "both" or "barcode". Locations have
    // one sheet.
    QString size = QStringLiteral("medium");
    QString code_mode = QStringLiteral("both");
    bool include_location = true;
    // Anything a scanner may read: SKUs, barcodes, location codes, QR payloads. Empty: every
    // active article or location.
    QStringList codes{};
    int copies = 1;
};

// Resolves the codes and writes the sheet through `operations`; returns the written path. A code
// that finds nothing fails with the scan's own error, one that finds the other kind of record with
// a ValidationError naming it.
QString write_label_sheet(InventoryOperationsApi& operations, InventoryApi& inventory, CatalogApi& catalog,
                          const LabelSheetRequest& request);

}  // namespace almacenario
