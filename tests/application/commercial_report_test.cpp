/*
 * Checks the commercial report: its totals, its filters and what it refuses. Trade documents are
 * recorded through the commercial service with fixed dates, and the report service then reads them
 * back from the same temporary database through the SQLite gateway. The tests compare the listed
 * documents, the count of matching ones and the summary amounts, and finish with a report service
 * that was given no commercial service.
 */
#include "application/reports/report_service.h"

#include "domain/errors.h"
#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "infrastructure/sqlite/sqlite_report_gateway.h"
#include "support/commercial_fixture.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

using testing::error_message;

class CommercialReportTest : public ::testing::Test {
protected:
    // Must stay the first member: the two below take pointers and services from it, and it has to
    // outlive them.
    testing::CommercialFixture data;
    // The aliasing constructor with an empty owner gives a shared pointer that never deletes,
    // since the service belongs to the fixture.
    std::shared_ptr<CommercialService> commercial{std::shared_ptr<CommercialService>{}, &data.commercial};
    ReportService reports{data.inventory_ptr, std::make_shared<SQLiteReportGateway>(data.temp.shared()),
                          std::make_shared<CsvPdfReportExporter>(), commercial};

    // VAT is fixed at 0, so a document's net amount is simply quantity times unit price.
    TradeDocument trade(const QString& type, Id article, double quantity, const char* unit_net,
                        const char* occurred_at, const QString& reference = {}) {
        return data.commercial.record_trade_document({.document_type = type,
                                                      .lines = {{.material_id = article,
                                                                 .quantity = quantity,
                                                                 .unit_net = QString::fromLatin1(unit_net),
                                                                 .vat_percent = QStringLiteral("0")}},
                                                      .reference = reference,
                                                      .occurred_at = QString::fromLatin1(occurred_at)});
    }
};

TEST_F(CommercialReportTest, ALossCountsAsItsAbsoluteValueAndInTheResult) {
    const Id article = data.article(QStringLiteral("A-1"));
    trade(QStringLiteral("compra"), article, 10, "1.10", "2026-05-01 09:00:00");
    // The loss is sent with a unit price of 0 but is reported at 1.10, the price paid in the
    // purchase above.
    trade(QStringLiteral("perdida"), article, 1, "0", "2026-05-02 09:00:00");
    // The filter is written in capitals to show that letter case does not matter.
    const CommercialReport losses = reports.commercial_report({.document_type = QStringLiteral("PERDIDA")});
    ASSERT_EQ(losses.documents.size(), 1u);
    EXPECT_EQ(losses.summary.losses_net.to_string(), QStringLiteral("1.10"));
    // The filter leaves the purchase out, so the result is 0 minus the loss of 1.10.
    EXPECT_EQ(losses.summary.result_net.to_string(), QStringLiteral("-1.10"));
    EXPECT_EQ(losses.summary.purchases_net.to_string(), QStringLiteral("0"));

    const CommercialReport all = reports.commercial_report({});
    EXPECT_EQ(all.summary.purchases_net.to_string(), QStringLiteral("11.00"));
    EXPECT_EQ(all.documents.size(), 2u);
}

TEST_F(CommercialReportTest, ThePeriodSelectsBeforeTheLimitAndTheCountSaysWhatWasLeftOut) {
    const Id article = data.article(QStringLiteral("A-1"));
    // This is the last second of May, so the final date of the period has to cover its whole day.
    trade(QStringLiteral("compra"), article, 5, "2", "2024-05-31 23:59:59", QStringLiteral("mayo"));
    for (int i = 0; i < 6; ++i) {
        trade(QStringLiteral("compra"), article, 1, "2", "2026-01-10 10:00:00", QStringLiteral("nuevo"));
    }
    // The six newer documents outnumber the limit of 2; cutting before filtering by date could
    // leave the May document out.
    const CommercialReport may = reports.commercial_report(
        {.date_from = QStringLiteral("2024-05-01"), .date_to = QStringLiteral("2024-05-31"), .limit = 2});
    ASSERT_EQ(may.documents.size(), 1u);
    EXPECT_EQ(may.documents[0].reference, QStringLiteral("mayo"));
    EXPECT_EQ(may.matching_documents, 1);

    const CommercialReport cut = reports.commercial_report({.search = QStringLiteral("nuevo"), .limit = 4});
    EXPECT_EQ(cut.documents.size(), 4u);
    EXPECT_EQ(cut.matching_documents, 6);
    // Four listed documents of 1 × 2 make 8.00, while all six matching ones would make 12.00.
    EXPECT_EQ(cut.summary.purchases_net.to_string(), QStringLiteral("8.00"));  // what the report holds
}

TEST_F(CommercialReportTest, RefusalsComeBeforeAnyRead) {
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { reports.commercial_report({.document_type = QStringLiteral("regalo")}); }),
              QStringLiteral("El tipo de documento seleccionado no es válido."));
    // February has no day 30, so text in the right form is still refused.
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { reports.commercial_report({.date_from = QStringLiteral("2024-02-30")}); }),
              QStringLiteral("La fecha inicial no es válida."));
    // The last constructor argument is left out, which gives a report service without the
    // commercial part.
    ReportService without{data.inventory_ptr, std::make_shared<SQLiteReportGateway>(data.temp.shared()),
                          std::make_shared<CsvPdfReportExporter>()};
    EXPECT_EQ(error_message<ValidationError>([&] { without.commercial_report({}); }),
              QStringLiteral("El módulo comercial no está disponible."));
    // The stock reports do not depend on the commercial service and must keep working without it.
    EXPECT_NO_THROW(without.inventory_report({}));
    EXPECT_NO_THROW(without.movement_report({}));
}

}  // namespace
}  // namespace almacenario
