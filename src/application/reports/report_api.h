#pragma once

#include "application/reports/report_records.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace almacenario {

// The reports of the report center and their export as CSV or PDF files.
class ReportApi {
public:
    virtual ~ReportApi() = default;

    virtual InventoryReport inventory_report(const InventoryReportQuery& query = {}) = 0;
    virtual MovementReport movement_report(const MovementReportQuery& query = {}) = 0;
    // ValidationError "El módulo comercial no está disponible." without the commercial service.
    virtual CommercialReport commercial_report(const CommercialReportQuery& query = {}) = 0;

    virtual QString export_csv(const QString& destination, const QStringList& headers,
                               const std::vector<ReportRow>& rows) = 0;
    virtual QString export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                               const QStringList& headers, const std::vector<ReportRow>& rows,
                               const QStringList& footer_lines = {}) = 0;
};

}  // namespace almacenario
