/*
 * Guards stock counts, scans and label exports by asking guard_ about the operation name before
 * calling the same method on service_. A count passes through several separate calls, from
 * start_count to finalize_count or cancel_count, and each one is checked afresh; no state of the
 * count is held here. The outcome of check is not examined, so it has to throw to prevent the call
 * that follows.
 */
#include "application/authorization/authorized_inventory_operations_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedInventoryOperationsService::AuthorizedInventoryOperationsService(
    std::shared_ptr<InventoryOperationsApi> service, AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_OPERATIONS) {
    // service has already been moved into service_, so testing the parameter would reject valid
    // services as well. The guard is also built by now, but a throw here destroys both members
    // again.
    if (!service_) {
        throw std::invalid_argument("AuthorizedInventoryOperationsService needs a service");
    }
}

StockCountSession AuthorizedInventoryOperationsService::start_count(std::optional<Id> scope_location_id,
                                                                    const QString& notes) {
    guard_.check("start_count");
    return service_->start_count(scope_location_id, notes);
}

std::vector<StockCountSession> AuthorizedInventoryOperationsService::list_count_sessions(int limit) {
    guard_.check("list_count_sessions");
    return service_->list_count_sessions(limit);
}

StockCountSession AuthorizedInventoryOperationsService::get_count_session(Id session_id) {
    guard_.check("get_count_session");
    return service_->get_count_session(session_id);
}

std::vector<StockCountLine> AuthorizedInventoryOperationsService::list_count_lines(Id session_id) {
    guard_.check("list_count_lines");
    return service_->list_count_lines(session_id);
}

// Only the line id is known at this point, so the guard cannot tell which count session the line
// belongs to.
StockCountLine AuthorizedInventoryOperationsService::set_counted_quantity(Id line_id, double quantity) {
    guard_.check("set_counted_quantity");
    return service_->set_counted_quantity(line_id, quantity);
}

// Has a name of its own, so filling in a whole session can be permitted separately from setting
// single quantities.
int AuthorizedInventoryOperationsService::fill_pending_with_expected(Id session_id) {
    guard_.check("fill_pending_with_expected");
    return service_->fill_pending_with_expected(session_id);
}

// Goes straight to the service without passing through the guarded resolve_scan, so a session
// needs no permission for "resolve_scan" to reach this operation.
StockCountLine AuthorizedInventoryOperationsService::ensure_count_line_from_scan(Id session_id,
                                                                                 const QString& scan_value) {
    guard_.check("ensure_count_line_from_scan");
    return service_->ensure_count_line_from_scan(session_id, scan_value);
}

StockCountSession AuthorizedInventoryOperationsService::finalize_count(Id session_id) {
    guard_.check("finalize_count");
    return service_->finalize_count(session_id);
}

StockCountSession AuthorizedInventoryOperationsService::cancel_count(Id session_id) {
    guard_.check("cancel_count");
    return service_->cancel_count(session_id);
}

ScanMatch AuthorizedInventoryOperationsService::resolve_scan(const QString& value) {
    guard_.check("resolve_scan");
    return service_->resolve_scan(value);
}

// Calls the service's plain export, not the custom one with default options. Which options apply
// is thus decided by the service, and the check for the custom export is not involved.
QString AuthorizedInventoryOperationsService::export_material_labels(const std::vector<Id>& material_ids,
                                                                     const QString& destination, int copies) {
    guard_.check("export_material_labels");
    return service_->export_material_labels(material_ids, destination, copies);
}

// The progress callback is handed on by reference and is not called or tested for being empty
// here.
QString AuthorizedInventoryOperationsService::export_material_labels_custom(
    const std::vector<Id>& material_ids, const QString& destination, int copies, const QString& size,
    const QString& code_mode, bool include_location, const ProgressCallback& progress) {
    guard_.check("export_material_labels_custom");
    return service_->export_material_labels_custom(material_ids, destination, copies, size, code_mode,
                                                   include_location, progress);
}

QString AuthorizedInventoryOperationsService::export_location_labels(const std::vector<Id>& location_ids,
                                                                     const QString& destination, int copies,
                                                                     const ProgressCallback& progress) {
    guard_.check("export_location_labels");
    return service_->export_location_labels(location_ids, destination, copies, progress);
}

}  // namespace almacenario
