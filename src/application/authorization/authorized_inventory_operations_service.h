/*
 * Declares an implementation of InventoryOperationsApi that callers can use in place of the
 * service it wraps. It stores just that service and the guard made from the session, and leaves
 * all count, scan and label state to the service. Being an InventoryOperationsApi itself, it lets
 * calling code stay unaware of the permission check.
 */
#pragma once

#include "application/authorization/permission_table.h"
#include "application/operations/inventory_operations_api.h"

#include <memory>

namespace almacenario {

// Counts, scans and label sheets as the user interface sees them: each operation first checks the
// session's permission for it, then forwards. The wrapped service is not reachable through this object.
class AuthorizedInventoryOperationsService final : public InventoryOperationsApi {
public:
    // The session is taken by value and moved into the guard. A null service raises
    // std::invalid_argument.
    AuthorizedInventoryOperationsService(std::shared_ptr<InventoryOperationsApi> service,
                                         AuthSession session);

    // Default arguments of virtual functions are chosen by the static type at the call. They
    // should equal those in InventoryOperationsApi, or the same call would mean different things
    // through the base and through this class.
    StockCountSession start_count(std::optional<Id> scope_location_id = std::nullopt,
                                  const QString& notes = {}) override;
    std::vector<StockCountSession> list_count_sessions(int limit = 100) override;
    StockCountSession get_count_session(Id session_id) override;
    std::vector<StockCountLine> list_count_lines(Id session_id) override;
    StockCountLine set_counted_quantity(Id line_id, double quantity) override;
    int fill_pending_with_expected(Id session_id) override;
    StockCountLine ensure_count_line_from_scan(Id session_id, const QString& scan_value) override;
    StockCountSession finalize_count(Id session_id) override;
    StockCountSession cancel_count(Id session_id) override;

    ScanMatch resolve_scan(const QString& value) override;

    QString export_material_labels(const std::vector<Id>& material_ids, const QString& destination,
                                   int copies = 1) override;
    QString export_material_labels_custom(const std::vector<Id>& material_ids, const QString& destination,
                                          int copies = 1, const QString& size = QStringLiteral("medium"),
                                          const QString& code_mode = QStringLiteral("both"),
                                          bool include_location = true,
                                          const ProgressCallback& progress = {}) override;
    QString export_location_labels(const std::vector<Id>& location_ids, const QString& destination,
                                   int copies = 1, const ProgressCallback& progress = {}) override;

private:
    // Shared ownership keeps the wrapped service alive for as long as this object exists.
    std::shared_ptr<InventoryOperationsApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
