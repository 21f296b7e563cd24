/*
 * Runs the trade history and detail windows over a commercial service filled by each test, then
 * compares their rows, cards, buttons and messages with what was stored. The fixture creates two
 * articles, the tests record trades on them, and a dialog opened afterwards reads those documents.
 * Where the number of reads matters, a counting service replaces the ordinary one on the same
 * gateway. Message boxes are modal, so their answers must be arranged before the call that opens
 * them.
 */
#include "presentation/commercial/trade_history_dialog.h"
#include "commercial_view_fixture.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace almacenario {
namespace {

using testing::choose_data;

// Counts the summaries the history reads.
class CountingCommercial : public CommercialService {
public:
    using CommercialService::CommercialService;
    EconomicSummary economic_summary(const std::optional<QString>& from,
                                     const std::optional<QString>& to) override {
        ++summaries;
        return CommercialService::economic_summary(from, to);
    }
    int summaries = 0;
};

class TradeHistoryTest : public ::testing::Test, protected testing::CommercialViews {
protected:
    // Built on the fixture's own gateway, so it sees the documents that trade() records. The clock
    // is fixed.
    std::shared_ptr<CountingCommercial> counting = std::make_shared<CountingCommercial>(
        gateway, inventory_ptr, catalog_ptr, [] { return QStringLiteral("2026-03-01 10:00:00"); });
    Id bolt = article(QStringLiteral("B-1"));
    Id nut = article(QStringLiteral("N-1"));

    AuthorizedServices counted_services() {
        AuthorizedServices result = services();
        result.commercial = counting;
        return result;
    }

    // The net price stays decimal text until AmountInput takes it, so no binary rounding enters
    // the expected amounts.
    TradeLineInput line(Id material, double quantity, const char* net) {
        return {.material_id = material, .quantity = quantity, .unit_net = AmountInput(net)};
    }

    static QString cell(const TradeHistoryDialog& dialog, int row, int column) {
        return dialog.table()->model()->index(row, column).data().toString();
    }
};

// Purchases add up to 10 × 2.00 + 1 × 1.00 = 21.00 and sales to 4 × 5.00 = 20.00. The result is
// 12.00 because only the cost of the four bolts sold, 4 × 2.00, is taken from the sales, not all
// purchases.
TEST_F(TradeHistoryTest, ListsDocumentsWithTheirFiguresAndFiltersByTypeAndArticle) {
    trade(QStringLiteral("compra"), {line(bolt, 10, "2.00")}, QStringLiteral("F-1"));
    trade(QStringLiteral("venta"), {line(bolt, 4, "5.00")}, QStringLiteral("T-1"));
    trade(QStringLiteral("compra"), {line(nut, 1, "1.00")});

    TradeHistoryDialog all(services());
    ASSERT_EQ(all.documents().size(), 3u);
    // The sale was recorded second of three, so it is the middle row whichever end the list starts
    // from.
    const int sale_row = 1;
    EXPECT_EQ(cell(all, sale_row, 2), QStringLiteral("Venta"));
    EXPECT_EQ(cell(all, sale_row, 3), QStringLiteral("—"));
    EXPECT_EQ(cell(all, sale_row, 5), QStringLiteral("20.00 €"));
    EXPECT_EQ(cell(all, sale_row, 7), QStringLiteral("12.00 €"));
    // The id travels in the user role of column 0, and table rows must stay parallel to
    // documents().
    EXPECT_EQ(all.table()->model()->index(sale_row, 0).data(Qt::UserRole).toLongLong(),
              all.documents()[sale_row].id);
    EXPECT_EQ(all.purchases_card()->text(), QStringLiteral("COMPRAS NETAS\n21.00 €"));
    EXPECT_EQ(all.sales_card()->text(), QStringLiteral("VENTAS NETAS\n20.00 €"));
    EXPECT_EQ(all.result_card()->text(), QStringLiteral("RESULTADO\n12.00 €"));

    choose_data(all.type_field(), QStringLiteral("compra"));
    EXPECT_EQ(all.documents().size(), 2u);
    // The type filter narrows the list to the two purchases, yet the sales card keeps its 20.00.
    EXPECT_EQ(all.sales_card()->text(), QStringLiteral("VENTAS NETAS\n20.00 €"));

    TradeHistoryDialog nut_only(services(), nut);
    EXPECT_EQ(nut_only.documents().size(), 1u);
}

// Typing reads the list once, 150 ms after the last key; the figures are not read again.
TEST_F(TradeHistoryTest, SearchWaitsForTypingToStopAndLeavesTheFiguresAlone) {
    trade(QStringLiteral("compra"), {line(bolt, 1, "1.00")}, QStringLiteral("F-77"));
    trade(QStringLiteral("compra"), {line(bolt, 1, "1.00")}, QStringLiteral("G-1"));
    TradeHistoryDialog dialog(counted_services());
    EXPECT_EQ(counting->summaries, 1);

    testing::type_text(dialog.search_field(), QStringLiteral("F-7"));
    // Both documents are still listed straight after typing, which shows that the search did not
    // run on the keystroke itself.
    EXPECT_EQ(dialog.documents().size(), 2u);
    ASSERT_TRUE(testing::wait_until([&] { return dialog.documents().size() == 1u; }));
    EXPECT_EQ(cell(dialog, 0, 4), QStringLiteral("F-77"));
    EXPECT_EQ(counting->summaries, 1);
}

TEST_F(TradeHistoryTest, ReversingRefreshesTheFiguresAndASecondReversalIsRefused) {
    trade(QStringLiteral("compra"), {line(bolt, 2, "3.00")});
    TradeHistoryDialog dialog(counted_services());
    dialog.table()->selectRow(0);

    testing::SeenMessage question;
    // Armed first, because reverse_selected() does not return until its question is answered.
    testing::close_next_message_box(&question, QMessageBox::Yes);
    dialog.reverse_selected();
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("¿Anular/rectificar la operación #")));
    EXPECT_EQ(dialog.documents().size(), 2u);
    // One read came from opening the dialog and the second from the reversal.
    EXPECT_EQ(counting->summaries, 2);
    EXPECT_EQ(stock(bolt), 0.0);

    // The reversal is listed ahead of the purchase it cancels, so the last entry is the original.
    const Id original = dialog.documents().back().id;
    dialog.table()->selectRow(static_cast<int>(dialog.documents().size()) - 1);
    ASSERT_EQ(dialog.selected_id(), original);
    testing::SeenMessage refusal;
    // Two boxes appear within one call. The callback arms the second closer once the question has
    // been answered, so the refusal is the box it records.
    testing::close_next_message_box(nullptr, QMessageBox::Yes,
                                    [&] { testing::close_next_message_box(&refusal); });
    dialog.reverse_selected();
    EXPECT_EQ(refusal.count, 1);
    EXPECT_EQ(dialog.documents().size(), 2u);

    // No answers No: nothing is reversed.
    testing::close_next_message_box(nullptr, QMessageBox::No);
    dialog.table()->selectRow(0);
    dialog.reverse_selected();
    EXPECT_EQ(count(QStringLiteral("trade_documents")), 2);
}

TEST_F(TradeHistoryTest, TheDetailShowsTheStoredCodeAndEscapesUserText) {
    // A plain stock entry covers the sale without creating a trade document, so the sale is the
    // only one and index 0 finds it.
    inventory.register_entry(bolt, 5);
    trade(QStringLiteral("venta"), {line(bolt, 2, "4.00")}, QStringLiteral("<b>x</b>"));
    const TradeDocument document = commercial.list_trade_documents()[0];
    TradeDetailDialog detail(document, commercial.get_trade_lines(document.id));
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("Detalle operación #%1").arg(document.id));
    EXPECT_TRUE(detail.heading()->text().contains(QStringLiteral(" · venta</b>")));
    EXPECT_TRUE(detail.heading()->text().contains(QStringLiteral("Referencia: &lt;b&gt;x&lt;/b&gt;")));
    EXPECT_TRUE(detail.heading()->text().contains(QStringLiteral("Neto: 8.00 €")));
    EXPECT_EQ(detail.table()->model()->index(0, 0).data().toString(), QStringLiteral("B-1"));
    EXPECT_EQ(detail.table()->model()->index(0, 4).data().toString(), QStringLiteral("21.00 %"));
}

// Viewing the detail only reads, so that button stays enabled for a session that may not write.
TEST_F(TradeHistoryTest, WritingActionsAreDisabledWithoutTheCommercialRight) {
    TradeHistoryDialog dialog(services(session_with({PERM_INVENTORY_VIEW})));
    EXPECT_FALSE(dialog.new_button()->isEnabled());
    EXPECT_FALSE(dialog.reverse_button()->isEnabled());
    EXPECT_TRUE(dialog.detail_button()->isEnabled());
    EXPECT_TRUE(dialog.reverse_button()->toolTip().contains(PERM_COMMERCIAL_MANAGE));
}

}  // namespace
}  // namespace almacenario
