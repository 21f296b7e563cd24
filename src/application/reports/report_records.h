#pragma once

#include "application/commercial/commercial_records.h"
#include "domain/records.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <vector>

namespace almacenario {

// Filter words of the inventory report's status and of the "all" choice of every type filter.
inline const QString REPORT_ALL = QStringLiteral("all");
inline const QString REPORT_STATUS_OK = QStringLiteral("ok");
inline const QString REPORT_STATUS_LOW = QStringLiteral("low");
inline const QString REPORT_STATUS_OUT = QStringLiteral("out");

inline constexpr int REPORT_ROW_LIMIT = 5000;

struct InventoryReportQuery {
    QString search{};
    std::optional<Id> category_id{};
    std::optional<Id> location_id{};
    QString status = REPORT_ALL;  // all, ok, low, out
    bool include_inactive = false;
};

struct InventoryReportSummary {
    std::int64_t total_materials = 0;
    std::int64_t ok_materials = 0;
    std::int64_t low_stock_materials = 0;
    std::int64_t out_of_stock_materials = 0;
    std::int64_t without_location = 0;
};

struct InventoryReport {
    InventoryReportSummary summary{};
    std::vector<Material> rows{};
};

// Dates are local calendar days "AAAA-MM-DD"; both bounds are inclusive, a bare end includes that
// whole day.
struct MovementReportQuery {
    std::optional<QString> date_from{};
    std::optional<QString> date_to{};
    QString movement_type = REPORT_ALL;  // all, entrada, salida, ajuste
    QString search{};
    int limit = REPORT_ROW_LIMIT;  // 1 to 5000
};

struct MovementReportSummary {
    std::int64_t total_movements = 0;  // rows in the report
    std::int64_t entries = 0;
    std::int64_t exits = 0;
    std::int64_t adjustments = 0;
    std::int64_t other = 0;
    std::int64_t matching_movements = 0;  // rows the filters select before the limit
};

struct MovementReport {
    MovementReportSummary summary{};
    std::vector<Movement> rows{};  // newest first
};

struct CommercialReportQuery {
    std::optional<QString> date_from{};
    std::optional<QString> date_to{};
    QString document_type = REPORT_ALL;  // all or one of the five document codes
    QString search{};                    // "#12" selects document 12
    int limit = REPORT_ROW_LIMIT;
};

struct CommercialReport {
    EconomicSummary summary{};               // added up from the documents in the report
    std::vector<TradeDocument> documents{};  // newest first
    std::int64_t matching_documents = 0;     // documents the filters select before the limit
};

// One cell of an exported table: text or a number; an invalid value is an empty cell.
using ReportCell = QVariant;
using ReportRow = std::vector<ReportCell>;

}  // namespace almacenario
