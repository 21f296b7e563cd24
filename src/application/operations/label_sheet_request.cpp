/*
 * A request made of codes is turned into a list of ids and passed to the matching export call.
 * Given codes are resolved one by one through the scan lookup, and an empty code list is replaced
 * by the records the inventory or catalog service lists. The first code that fails ends the
 * request before any sheet is written.
 */
#include "application/operations/label_sheet_request.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/operations/inventory_operations_api.h"
#include "domain/errors.h"

namespace almacenario {
namespace {

// Ids come back in the order of the codes, and two codes for the same record give its id twice;
// removing repeats is left to the export call.
std::vector<Id> resolved_ids(InventoryOperationsApi& operations, const QStringList& codes,
                             const QString& kind, const QString& mismatch) {
    std::vector<Id> ids;
    ids.reserve(static_cast<std::size_t>(codes.size()));
    for (const QString& code : codes) {
        const ScanMatch match = operations.resolve_scan(code);
        if (match.kind != kind) {
            // `mismatch` carries a %1 that receives the code, trimmed for the message only; the
            // lookup above gets it as written.
            throw ValidationError(mismatch.arg(code.trimmed()));
        }
        ids.push_back(match.entity_id);
    }
    return ids;
}

}  // namespace

QString write_label_sheet(InventoryOperationsApi& operations, InventoryApi& inventory, CatalogApi& catalog,
                          const LabelSheetRequest& request) {
    std::vector<Id> ids;
    if (request.subject == LabelSheetRequest::Subject::Materials) {
        if (request.codes.isEmpty()) {
            for (const Material& material : inventory.list_materials({})) {
                ids.push_back(material.id);
            }
        } else {
            ids = resolved_ids(operations, request.codes, SCAN_MATERIAL,
                               QStringLiteral("El código «%1» no corresponde a un artículo."));
        }
        // No progress callback is passed, so the export runs with the empty default.
        return operations.export_material_labels_custom(ids, request.destination, request.copies,
                                                        request.size, request.code_mode,
                                                        request.include_location);
    }
    if (request.codes.isEmpty()) {
        for (const Location& location : catalog.list_locations(false)) {
            ids.push_back(location.id);
        }
    } else {
        ids = resolved_ids(operations, request.codes, SCAN_LOCATION,
                           QStringLiteral("El código «%1» no corresponde a una ubicación."));
    }
    // Size, code mode and the location flag are not used on this path.
    return operations.export_location_labels(ids, request.destination, request.copies);
}

}  // namespace almacenario
