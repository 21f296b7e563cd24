/*
 * Separates looking at reports from writing them to files. The three report builders pass for
 * every bound session, whereas both exports need PERM_EXPORT. The exports receive finished rows
 * and texts from the caller instead of a query, so the right to export is tested apart from the
 * call that produced the data.
 */
#include "application/authorization/authorized_report_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedReportService::AuthorizedReportService(std::shared_ptr<ReportApi> service, AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_REPORTS) {
    // Throwing here means that no proxy without a service can exist, which is why the methods
    // below never test the pointer.
    if (!service_) {
        throw std::invalid_argument("AuthorizedReportService needs a service");
    }
}

InventoryReport AuthorizedReportService::inventory_report(const InventoryReportQuery& query) {
    guard_.check("inventory_report");
    return service_->inventory_report(query);
}

MovementReport AuthorizedReportService::movement_report(const MovementReportQuery& query) {
    guard_.check("movement_report");
    return service_->movement_report(query);
}

CommercialReport AuthorizedReportService::commercial_report(const CommercialReportQuery& query) {
    guard_.check("commercial_report");
    return service_->commercial_report(query);
}

QString AuthorizedReportService::export_csv(const QString& destination, const QStringList& headers,
                                            const std::vector<ReportRow>& rows) {
    // A session without PERM_EXPORT leaves through PermissionDeniedError here, so the destination
    // is not passed on.
    guard_.check("export_csv");
    return service_->export_csv(destination, headers, rows);
}

QString AuthorizedReportService::export_pdf(const QString& destination, const QString& title,
                                            const QString& subtitle, const QStringList& headers,
                                            const std::vector<ReportRow>& rows,
                                            const QStringList& footer_lines) {
    guard_.check("export_pdf");
    return service_->export_pdf(destination, title, subtitle, headers, rows, footer_lines);
}

}  // namespace almacenario
