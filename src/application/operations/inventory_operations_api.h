#pragma once

#include "application/maintenance/progress.h"
#include "application/operations/inventory_operations_records.h"

#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// Physical counts, scan resolution and label sheets.
//
// A count freezes what the system expects to find per article and location; closing it turns
// every difference against the stock at closing time into an adjustment movement. Only one count
// is open at a time. Label sheets are written as PDF files and return the written path.
class InventoryOperationsApi {
public:
    virtual ~InventoryOperationsApi() = default;

    virtual StockCountSession start_count(std::optional<Id> scope_location_id = std::nullopt,
                                          const QString& notes = {}) = 0;
    virtual std::vector<StockCountSession> list_count_sessions(int limit = 100) = 0;
    virtual StockCountSession get_count_session(Id session_id) = 0;
    virtual std::vector<StockCountLine> list_count_lines(Id session_id) = 0;
    virtual StockCountLine set_counted_quantity(Id line_id, double quantity) = 0;
    // Counts every uncounted line at its expected quantity; returns how many were filled.
    virtual int fill_pending_with_expected(Id session_id) = 0;
    virtual StockCountLine ensure_count_line_from_scan(Id session_id, const QString& scan_value) = 0;
    virtual StockCountSession finalize_count(Id session_id) = 0;
    virtual StockCountSession cancel_count(Id session_id) = 0;

    virtual ScanMatch resolve_scan(const QString& value) = 0;

    virtual QString export_material_labels(const std::vector<Id>& material_ids, const QString& destination,
                                           int copies = 1) = 0;
    // size: "small", "medium" or "large"; code_mode: "qr", "both" or "barcode".
    virtual QString export_material_labels_custom(const std::vector<Id>& material_ids,
                                                  const QString& destination, int copies = 1,
                                                  const QString& size = QStringLiteral("medium"),
                                                  const QString& code_mode = QStringLiteral("both"),
                                                  bool include_location = true,
                                                  const ProgressCallback& progress = {}) = 0;
    virtual QString export_location_labels(const std::vector<Id>& location_ids, const QString& destination,
                                           int copies = 1, const ProgressCallback& progress = {}) = 0;
};

}  // namespace almacenario
