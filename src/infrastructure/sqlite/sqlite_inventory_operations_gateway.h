/*
 * Declares the SQLite-backed form of the operations gateway interface; apart from the constructor,
 * every public method overrides one of its virtual functions. Calls fall into three groups: stock
 * counts addressed by session and line ids, the lookup of a scanned text, and label exports that
 * take a destination and a number of copies. The only member is the shared database handle, so a
 * count in progress is carried from call to call by its ids, not by this object.
 */
#pragma once

#include "application/operations/inventory_operations_gateway.h"

#include <memory>

namespace almacenario {

// A forward declaration is enough here because the header names Database only inside a shared_ptr.
class Database;

// Counts, scans and label sheets over the SQLite file. Reads `materials`, `units`, `locations`,
// `stock_balances` and `material_location_balances`; writes `stock_count_sessions`,
// `stock_count_lines` and, when a count closes, adjustment `movements` in the same transaction.
class SQLiteInventoryOperationsGateway final : public InventoryOperationsGateway {
public:
    explicit SQLiteInventoryOperationsGateway(std::shared_ptr<Database> database);

    StockCountSession start_count(std::optional<Id> scope_location_id, const QString& notes) override;
    std::vector<StockCountSession> list_count_sessions(int limit) override;
    StockCountSession get_count_session(Id session_id) override;
    std::vector<StockCountLine> list_count_lines(Id session_id) override;
    Unit count_line_unit(Id line_id) override;
    StockCountLine set_counted_quantity(Id line_id, double quantity) override;
    int fill_pending_with_expected(Id session_id) override;
    StockCountLine ensure_count_line(Id session_id, Id material_id) override;
    StockCountSession finalize_count(Id session_id) override;
    StockCountSession cancel_count(Id session_id) override;

    ScanMatch resolve_scan(const QString& value) override;

    std::optional<Id> first_missing_material(const std::vector<Id>& material_ids) override;
    QString export_material_labels(const std::vector<Id>& material_ids, const QString& destination,
                                   int copies) override;
    QString export_material_labels_custom(const std::vector<Id>& material_ids, const QString& destination,
                                          int copies, LabelSize size, LabelCodeMode code_mode,
                                          bool include_location, const ProgressCallback& progress) override;
    QString export_location_labels(const std::vector<Id>& location_ids, const QString& destination,
                                   int copies, const ProgressCallback& progress) override;

private:
    // Shared ownership keeps the database alive for as long as this gateway exists.
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
