#pragma once

#include "application/authorization/permission_table.h"
#include "application/reports/report_api.h"

#include <memory>

namespace almacenario {

// The report service as the user interface sees it: building a report needs no right beyond the
// login, writing a report file needs "maintenance.export".
class AuthorizedReportService final : public ReportApi {
public:
    AuthorizedReportService(std::shared_ptr<ReportApi> service, AuthSession session);

    InventoryReport inventory_report(const InventoryReportQuery& query = {}) override;
    MovementReport movement_report(const MovementReportQuery& query = {}) override;
    CommercialReport commercial_report(const CommercialReportQuery& query = {}) override;
    QString export_csv(const QString& destination, const QStringList& headers,
                       const std::vector<ReportRow>& rows) override;
    QString export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                       const QStringList& headers, const std::vector<ReportRow>& rows,
                       const QStringList& footer_lines = {}) override;

private:
    std::shared_ptr<ReportApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
