/*
 * Callers reach counts, scans and label sheets through InventoryOperationsApi, and this
 * implementation places argument rules between them and the gateway. It holds three shared
 * collaborators and no other data, so the calls depend on one another only through what the
 * gateway has stored.
 */
#pragma once

#include "application/operations/inventory_operations_api.h"

#include <memory>

namespace almacenario {

// Forward declarations are enough because this header only names these types inside shared_ptr;
// the source file includes the full definitions.
class CatalogApi;
class InventoryApi;
class InventoryOperationsGateway;

// Checks and normalises the arguments of counts, scans and label sheets before the store runs
// them. Nothing is written when a check fails.
class InventoryOperationsService final : public InventoryOperationsApi {
public:
    // Throws std::invalid_argument when any of the three is null, which lets the methods use them
    // without further tests.
    InventoryOperationsService(std::shared_ptr<InventoryOperationsGateway> gateway,
                               std::shared_ptr<InventoryApi> inventory, std::shared_ptr<CatalogApi> catalog);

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
    // The defaults repeat those of the interface. C++ picks default arguments by the static type
    // of the call, so differing values would make the same call behave differently through the
    // base class.
    QString export_material_labels_custom(const std::vector<Id>& material_ids, const QString& destination,
                                          int copies = 1, const QString& size = QStringLiteral("medium"),
                                          const QString& code_mode = QStringLiteral("both"),
                                          bool include_location = true,
                                          const ProgressCallback& progress = {}) override;
    QString export_location_labels(const std::vector<Id>& location_ids, const QString& destination,
                                   int copies = 1, const ProgressCallback& progress = {}) override;

private:
    // Shared first step of both article exports. Callers must print the returned list, not their
    // own argument, since the gateway expects distinct ids.
    std::vector<Id> checked_materials(const std::vector<Id>& material_ids, int copies);

    std::shared_ptr<InventoryOperationsGateway> gateway_;
    std::shared_ptr<InventoryApi> inventory_;
    std::shared_ptr<CatalogApi> catalog_;
};

}  // namespace almacenario
