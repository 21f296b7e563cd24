#pragma once

#include "application/reports/report_api.h"
#include "application/reports/report_ports.h"

#include <QDate>
#include <memory>
#include <optional>

namespace almacenario {

class CommercialApi;
class InventoryApi;

// A validated period: local calendar days, both inclusive.
struct ReportPeriod {
    std::optional<QDate> from{};
    std::optional<QDate> to{};
};

// Checks both bounds ("AAAA-MM-DD", a real date from the year 2000 on, start not after end) and
// raises ValidationError with the message of the first bound that fails.
ReportPeriod clean_report_period(const std::optional<QString>& date_from,
                                 const std::optional<QString>& date_to);

// The first instant of a local day and of the day after, as stored time stamps (UTC).
QString stored_start_of_local_day(const QDate& day);

class ReportService final : public ReportApi {
public:
    // `commercial` may be absent: the commercial report then refuses.
    ReportService(std::shared_ptr<InventoryApi> inventory, std::shared_ptr<ReportGateway> gateway,
                  std::shared_ptr<ReportExportPort> exporter,
                  std::shared_ptr<CommercialApi> commercial = nullptr);

    InventoryReport inventory_report(const InventoryReportQuery& query = {}) override;
    MovementReport movement_report(const MovementReportQuery& query = {}) override;
    CommercialReport commercial_report(const CommercialReportQuery& query = {}) override;

    QString export_csv(const QString& destination, const QStringList& headers,
                       const std::vector<ReportRow>& rows) override;
    QString export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                       const QStringList& headers, const std::vector<ReportRow>& rows,
                       const QStringList& footer_lines = {}) override;

private:
    std::shared_ptr<InventoryApi> inventory_;
    std::shared_ptr<ReportGateway> gateway_;
    std::shared_ptr<ReportExportPort> exporter_;
    std::shared_ptr<CommercialApi> commercial_;
};

}  // namespace almacenario
