/*
 * Builds the inventory, movement and commercial reports, each as a list of rows plus a summary,
 * and passes tables to be exported to the writer. A report checks its filter words and dates
 * before it asks for data, so a bad filter raises ValidationError without a query. The summary is
 * then added up from the rows that came back, after filtering, so it agrees with the list beside
 * it; the counts of matching rows can be larger when the limit cut the list. Movements and
 * documents share the same checked period but turn it into bounds differently, because movements
 * are stored in UTC and documents carry local time.
 */
#include "application/reports/report_service.h"

#include "application/commercial/commercial_api.h"
#include "application/inventory/inventory_api.h"
#include "domain/errors.h"
#include "domain/stock_status.h"
#include "domain/text_folding.h"

#include <QDateTime>
#include <QTime>
#include <stdexcept>
#include <utility>

namespace almacenario {
namespace {

// The two texts for one bound, so that clean_date can check either date and the message still
// tells the user which one to correct.
struct BoundMessages {
    QString format;
    QString invalid;
};

const BoundMessages START_MESSAGES{QStringLiteral("La fecha inicial debe tener formato AAAA-MM-DD."),
                                   QStringLiteral("La fecha inicial no es válida.")};
const BoundMessages END_MESSAGES{QStringLiteral("La fecha final debe tener formato AAAA-MM-DD."),
                                 QStringLiteral("La fecha final no es válida.")};

// An absent or empty value means no bound on that side. The shape is tested before the date
// itself, so "2024/02/01" gets the format message, while "2024-02-30" and "1999-12-31" have the
// right shape and get the invalid one. Text of blanks only is not empty here: it is trimmed
// afterwards and fails as a bad format.
std::optional<QDate> clean_date(const std::optional<QString>& value, const BoundMessages& messages) {
    if (!value || value->isEmpty()) {
        return std::nullopt;
    }
    const QString text = value->trimmed();
    // The length test must come first: it keeps positions 4 and 7 within the text.
    if (text.size() != 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-')) {
        throw ValidationError(messages.format);
    }
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid() || date.year() < 2000) {
        throw ValidationError(messages.invalid);
    }
    return date;
}

QString folded_word(const QString& value) {
    return fold_case(value.trimmed());
}

// An absent result means "do not filter"; an unknown word throws instead, so a mistyped status
// cannot pass for a full report. A null string counts as "all". The word is trimmed and folded
// before it is compared, and the REPORT_ constants must therefore stay in folded form.
std::optional<StockStatus> status_filter(const QString& value) {
    const QString word = folded_word(value.isNull() ? REPORT_ALL : value);
    if (word == REPORT_ALL) {
        return std::nullopt;
    }
    if (word == REPORT_STATUS_OK) {
        return StockStatus::Ok;
    }
    if (word == REPORT_STATUS_LOW) {
        return StockStatus::Low;
    }
    if (word == REPORT_STATUS_OUT) {
        return StockStatus::Out;
    }
    throw ValidationError(QStringLiteral("El estado de almacenario seleccionado no es válido."));
}

// Same convention as status_filter: absent means every type, an unknown word throws.
std::optional<MovementType> movement_type_filter(const QString& value) {
    const QString word = folded_word(value.isNull() ? REPORT_ALL : value);
    if (word == REPORT_ALL) {
        return std::nullopt;
    }
    if (const auto type = movement_type_from_word(word)) {
        return type;
    }
    throw ValidationError(QStringLiteral("El tipo de movimiento seleccionado no es válido."));
}

}  // namespace

ReportPeriod clean_report_period(const std::optional<QString>& date_from,
                                 const std::optional<QString>& date_to) {
    ReportPeriod period;
    period.from = clean_date(date_from, START_MESSAGES);
    period.to = clean_date(date_to, END_MESSAGES);
    // Equal dates pass and give a period of one day.
    if (period.from && period.to && *period.from > *period.to) {
        throw ValidationError(QStringLiteral("La fecha inicial no puede ser posterior a la fecha final."));
    }
    return period;
}

// Takes local midnight and writes it in UTC, so the result can fall on the previous date: where
// local time is two hours ahead, 2024-07-01 gives "2024-06-30 22:00:00". The fixed width, from
// year down to second, makes text order the same as time order.
QString stored_start_of_local_day(const QDate& day) {
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

ReportService::ReportService(std::shared_ptr<InventoryApi> inventory, std::shared_ptr<ReportGateway> gateway,
                             std::shared_ptr<ReportExportPort> exporter,
                             std::shared_ptr<CommercialApi> commercial)
    : inventory_(std::move(inventory)),
      gateway_(std::move(gateway)),
      exporter_(std::move(exporter)),
      commercial_(std::move(commercial)) {
    // The commercial service is left out of this test because it is optional; commercial_report
    // checks for it on each call.
    if (!inventory_ || !gateway_ || !exporter_) {
        throw std::invalid_argument("ReportService needs the inventory service, its store and a writer");
    }
}

InventoryReport ReportService::inventory_report(const InventoryReportQuery& query) {
    const std::optional<StockStatus> wanted = status_filter(query.status);
    InventoryReport report;
    report.rows = inventory_->list_materials({.search = query.search.trimmed(),
                                              .category_id = query.category_id,
                                              .location_id = query.location_id,
                                              .include_inactive = query.include_inactive});
    // The status is applied to the returned rows, and this has to happen before the counting
    // below. With "low" selected, total_materials equals low_stock_materials and the ok and out
    // counts stay at zero.
    if (wanted) {
        std::erase_if(report.rows,
                      [&](const Material& material) { return material.stock_status != *wanted; });
    }
    InventoryReportSummary& summary = report.summary;
    summary.total_materials = static_cast<std::int64_t>(report.rows.size());
    for (const Material& material : report.rows) {
        switch (material.stock_status) {
            case StockStatus::Ok:
                ++summary.ok_materials;
                break;
            case StockStatus::Low:
                ++summary.low_stock_materials;
                break;
            case StockStatus::Out:
                ++summary.out_of_stock_materials;
                break;
        }
        // A material counts as unplaced only when it has neither a location id nor a path text;
        // either one is enough to leave it out of this count.
        if (!material.location_id && material.location_path.value_or(QString()).isEmpty()) {
            ++summary.without_location;
        }
    }
    return report;
}

MovementReport ReportService::movement_report(const MovementReportQuery& query) {
    const ReportPeriod period = clean_report_period(query.date_from, query.date_to);
    const std::optional<MovementType> type = movement_type_filter(query.movement_type);
    if (query.limit < 1 || query.limit > REPORT_ROW_LIMIT) {
        throw ValidationError(QStringLiteral("El límite de movimientos debe estar entre 1 y 5000."));
    }
    MovementReportFilter filter;
    if (period.from) {
        filter.created_from = stored_start_of_local_day(*period.from);
    }
    if (period.to) {
        // The upper bound is exclusive: it is the start of the day after the last one, so a period
        // of 2024-05-10 to 2024-05-10 runs from local midnight on the 10th up to midnight on the
        // 11th. Adding a calendar day before the conversion, not 24 hours after it, keeps days of
        // 23 or 25 hours whole.
        filter.created_before = stored_start_of_local_day(period.to->addDays(1));
    }
    filter.movement_type = type;
    // The search text is folded as well as trimmed here, while the other two reports pass theirs
    // on only trimmed.
    filter.search = fold_case(query.search.trimmed());
    filter.limit = query.limit;

    MovementReportPage page = gateway_->movements(filter);
    MovementReport report;
    report.rows = std::move(page.rows);
    MovementReportSummary& summary = report.summary;
    summary.total_movements = static_cast<std::int64_t>(report.rows.size());
    // Taken from the gateway and not from the rows: with 7200 matches and a limit of 5000, the
    // total above is 5000 and this is 7200.
    summary.matching_movements = page.matching;
    for (const Movement& movement : report.rows) {
        switch (movement.movement_type) {
            case MovementType::Entry:
                ++summary.entries;
                break;
            case MovementType::Exit:
                ++summary.exits;
                break;
            case MovementType::Adjustment:
                ++summary.adjustments;
                break;
        }
    }
    return report;
}

CommercialReport ReportService::commercial_report(const CommercialReportQuery& query) {
    if (!commercial_) {
        throw ValidationError(QStringLiteral("El módulo comercial no está disponible."));
    }
    const ReportPeriod period = clean_report_period(query.date_from, query.date_to);
    // The type stays a code word because the document query takes it in that form;
    // document_type_from_code serves here only to refuse unknown codes.
    const QString type = folded_word(query.document_type.isNull() ? REPORT_ALL : query.document_type);
    if (type != REPORT_ALL && !document_type_from_code(type)) {
        throw ValidationError(QStringLiteral("El tipo de documento seleccionado no es válido."));
    }
    TradeDocumentQuery documents;
    if (type != REPORT_ALL) {
        documents.document_type = type;
    }
    documents.search = query.search.trimmed();
    // A limit below 1 is raised to 1 here, where the movement report refuses it.
    documents.limit = std::max(query.limit, 1);
    // Documents carry the local date and time they happened, so local days compare as they are.
    if (period.from) {
        documents.occurred_from = period.from->toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (period.to) {
        // The day after the last one, as an exclusive bound: an end of 2024-05-10 gives
        // "2024-05-11", so documents from late on the 10th are still included.
        documents.occurred_before = period.to->addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    CommercialReport report;
    report.documents = commercial_->list_trade_documents(documents);
    // Fewer documents than the limit means that nothing was cut off, so their number is the full
    // count and a second query is saved. With a limit of 100, 40 documents give 40, but exactly
    // 100 may hide more and the service is asked to count.
    report.matching_documents = static_cast<std::int64_t>(report.documents.size()) < documents.limit
                                    ? static_cast<std::int64_t>(report.documents.size())
                                    : commercial_->count_trade_documents(documents);
    EconomicSummary& summary = report.summary;
    for (const TradeDocument& document : report.documents) {
        switch (document.document_type) {
            case DocumentType::Compra:
                summary.purchases_net = summary.purchases_net + document.total_net;
                break;
            case DocumentType::Venta:
                summary.sales_net = summary.sales_net + document.total_net;
                // A sale without a known cost adds zero to the cost, while its net total still
                // counts in full.
                summary.cost_of_sales_net =
                    summary.cost_of_sales_net + document.cost_basis_net.value_or(Money());
                break;
            case DocumentType::DevolucionCompra:
            case DocumentType::DevolucionVenta:
                // Returns to suppliers and from customers are added into one figure; they are not
                // taken off purchases_net or sales_net.
                summary.returns_net = summary.returns_net + document.total_net;
                break;
            case DocumentType::Perdida:
                // Losses are added up by size, whatever the sign of the result: a result of -30
                // adds 30 to losses_net, while the step after the switch adds -30 to result_net.
                if (document.result_net) {
                    summary.losses_net =
                        summary.losses_net +
                        (*document.result_net < Money() ? -*document.result_net : *document.result_net);
                }
                break;
        }
        // Applies to documents of each type; one without a result leaves the sum as it is.
        if (document.result_net) {
            summary.result_net = summary.result_net + *document.result_net;
        }
    }
    return report;
}

// Both exports hand their arguments to the writer unchanged and return its answer; whatever it
// throws reaches the caller.
QString ReportService::export_csv(const QString& destination, const QStringList& headers,
                                  const std::vector<ReportRow>& rows) {
    return exporter_->export_csv(destination, headers, rows);
}

QString ReportService::export_pdf(const QString& destination, const QString& title, const QString& subtitle,
                                  const QStringList& headers, const std::vector<ReportRow>& rows,
                                  const QStringList& footer_lines) {
    return exporter_->export_pdf(destination, title, subtitle, headers, rows, footer_lines);
}

}  // namespace almacenario
