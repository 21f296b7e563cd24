#pragma once

#include "application/maintenance/progress.h"
#include "application/operations/inventory_operations_records.h"

#include <QString>
#include <optional>
#include <vector>

namespace almacenario {

// Store of counts, scan lookups and label sheets. Every write runs in one transaction; database
// rule failures come back as business errors. Sessions and lines are returned freshly read.
class InventoryOperationsGateway {
public:
    virtual ~InventoryOperationsGateway() = default;

    virtual StockCountSession start_count(std::optional<Id> scope_location_id, const QString& notes) = 0;
    virtual std::vector<StockCountSession> list_count_sessions(int limit) = 0;
    virtual StockCountSession get_count_session(Id session_id) = 0;
    virtual std::vector<StockCountLine> list_count_lines(Id session_id) = 0;
    // The unit of the line's article; NotFoundError when the line does not exist.
    virtual Unit count_line_unit(Id line_id) = 0;
    virtual StockCountLine set_counted_quantity(Id line_id, double quantity) = 0;
    virtual int fill_pending_with_expected(Id session_id) = 0;
    virtual StockCountLine ensure_count_line(Id session_id, Id material_id) = 0;
    virtual StockCountSession finalize_count(Id session_id) = 0;
    virtual StockCountSession cancel_count(Id session_id) = 0;

    // `value` is trimmed and not empty.
    virtual ScanMatch resolve_scan(const QString& value) = 0;

    // The first of `material_ids` (in their order) that names no article, found with one query.
    virtual std::optional<Id> first_missing_material(const std::vector<Id>& material_ids) = 0;
    // Ids are distinct; copies lie between 1 and 100.
    virtual QString export_material_labels(const std::vector<Id>& material_ids, const QString& destination,
                                           int copies) = 0;
    virtual QString export_material_labels_custom(const std::vector<Id>& material_ids,
                                                  const QString& destination, int copies, LabelSize size,
                                                  LabelCodeMode code_mode, bool include_location,
                                                  const ProgressCallback& progress) = 0;
    virtual QString export_location_labels(const std::vector<Id>& location_ids, const QString& destination,
                                           int copies, const ProgressCallback& progress) = 0;
};

}  // namespace almacenario
