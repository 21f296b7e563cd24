#pragma once

#include "application/reports/report_ports.h"

namespace almacenario {

// Writes report tables: CSV (UTF-8 with byte order mark, ";", CRLF, text cells that a spreadsheet
// would run as a formula get a leading apostrophe) or a landscape A4 PDF drawn page by page with the
// header row repeated on every page and the page number at the foot. Files are written to a
// temporary file beside the destination and renamed, so a failure never destroys an earlier file.
class CsvPdfReportExporter final : public ReportExportPort {
public:
    QString export_csv(const QString& destination, const QStringList& headers,
                       const std::vector<ReportRow>& rows) override;
    QString export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                       const QStringList& headers, const std::vector<ReportRow>& rows,
                       const QStringList& footer_lines = {}) override;
};

// The destination with the expected extension ("informe.txt" -> "informe.csv"; an extension that
// already matches, in any case, is kept).
QString with_report_extension(const QString& destination, const QString& extension);

// The text a CSV cell holds: an invalid value is empty; text that begins with "=", "+", "-", "@",
// a tab or a carriage return gets a leading apostrophe unless it is a plain number or amount.
QString csv_cell_text(const ReportCell& cell);

}  // namespace almacenario
