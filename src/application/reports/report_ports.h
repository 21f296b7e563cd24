#pragma once

#include "application/reports/report_records.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace almacenario {

// What the movement report asks of the store. Bounds are stored time stamps (UTC
// "yyyy-MM-dd HH:mm:ss"); the start is inclusive and the end exclusive.
struct MovementReportFilter {
    std::optional<QString> created_from{};
    std::optional<QString> created_before{};
    std::optional<MovementType> movement_type{};
    QString search{};  // case-folded; empty for none
    int limit = REPORT_ROW_LIMIT;
};

struct MovementReportPage {
    std::vector<Movement> rows{};  // newest first, at most the filter's limit
    std::int64_t matching = 0;     // every row the filter selects
};

// Filtered reads for reports, applied in the query before the limit.
class ReportGateway {
public:
    virtual ~ReportGateway() = default;
    virtual MovementReportPage movements(const MovementReportFilter& filter) = 0;
};

// Writes one table as a file and returns the path written (the extension may have been corrected).
class ReportExportPort {
public:
    virtual ~ReportExportPort() = default;
    virtual QString export_csv(const QString& destination, const QStringList& headers,
                               const std::vector<ReportRow>& rows) = 0;
    virtual QString export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                               const QStringList& headers, const std::vector<ReportRow>& rows,
                               const QStringList& footer_lines = {}) = 0;
};

}  // namespace almacenario
