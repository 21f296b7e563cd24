/*
 * Drives the trade entry dialog through its fields and checks the prices it proposes, the lines it
 * collects and the documents it stores. Tests create articles, tariffs, suppliers and stock
 * through the services, open the dialog, change its fields and call its add, remove and confirm
 * actions directly. Changing the type, customer type or supplier refreshes the price, adding a
 * line copies the fields into the list, and confirming turns the list into a stored document.
 * Refusals appear in modal message boxes, so a closer has to be set up before the action that
 * causes one.
 */
#include "presentation/commercial/trade_entry_dialog.h"
#include "commercial_view_fixture.h"
#include "presentation/commercial/article_picker.h"
#include "presentation/components/money_pair_widget.h"

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace almacenario {
namespace {

using testing::choose_data;
using testing::choose_text;

// The views fixture is a base class, so its services exist before the member below creates an
// article with them. A new fixture per test means that article is the only one until a test adds
// more.
class TradeEntryTest : public ::testing::Test, protected testing::CommercialViews {
protected:
    Id article_id = article(QStringLiteral("A-1"));

    // Without a material the dialog opens with no article chosen; the session decides which rights
    // the services see.
    std::unique_ptr<TradeEntryDialog> open(std::optional<Id> material = std::nullopt,
                                           std::optional<AuthSession> session = std::nullopt) {
        return std::make_unique<TradeEntryDialog>(services(session), material);
    }

    static void choose_type(TradeEntryDialog& dialog, const char* code) {
        choose_data(dialog.type_field(), QString::fromLatin1(code));
    }

    // Returns the displayed text, so comparisons cover decimals and the currency sign as well as
    // the amount.
    static QString net_text(TradeEntryDialog& dialog) { return dialog.price_field()->net_field()->text(); }
};

// With no customer type chosen, a sale uses the "particular" tariff at 8.00 and no discount.
// Choosing the new type must replace price, VAT rate and discount together, since a price from one
// tariff with the VAT of another would give a wrong total.
TEST_F(TradeEntryTest, SalePricesComeFromTheCustomerTypesTariffAndDiscount) {
    commercial.save_tariff_price(article_id, QStringLiteral("particular"), net_price("8.00"));
    commercial.save_tariff_price(article_id, QStringLiteral("mayorista"), net_price("6.50", "10"));
    const CustomerType trade =
        commercial.save_customer_type(std::nullopt, {.name = QStringLiteral("Taller"),
                                                     .tariff_code = QStringLiteral("mayorista"),
                                                     .discount_percent = AmountInput("5")});

    auto dialog = open(article_id);
    choose_type(*dialog, "venta");
    EXPECT_EQ(net_text(*dialog), QStringLiteral("8.00 €"));
    EXPECT_EQ(dialog->discount_field()->text(), QStringLiteral("0.00 %"));

    choose_data(dialog->customer_type_field(), QVariant::fromValue<qlonglong>(trade.id));
    EXPECT_EQ(dialog->customer_type_field()->currentText(), QStringLiteral("Taller · 5.00%"));
    EXPECT_EQ(net_text(*dialog), QStringLiteral("6.50 €"));
    EXPECT_EQ(dialog->price_field()->vat_field()->currentText(), QStringLiteral("10"));
    EXPECT_EQ(dialog->discount_field()->text(), QStringLiteral("5.00 %"));
}

// Three suppliers cover the cases: the preferred one at 3.10, a linked one at 2.90 and one with
// neither link nor price. Choosing the last must fall back to 3.10 instead of keeping the 2.90 of
// the previous choice.
TEST_F(TradeEntryTest, PurchasePricesComeFromTheChosenOrElseThePreferredSupplier) {
    const Supplier usual = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    const Supplier other = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Sur")});
    const Supplier unlinked = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Este")});
    // The final argument marks this supplier as the preferred one; the second link below leaves it
    // out.
    commercial.set_material_supplier(article_id, usual.id, {}, true);
    commercial.add_supplier_price(article_id, usual.id, net_price("3.10"));
    commercial.set_material_supplier(article_id, other.id);
    commercial.add_supplier_price(article_id, other.id, net_price("2.90"));

    auto dialog = open(article_id);
    EXPECT_EQ(dialog->selected_type_code(), QStringLiteral("compra"));
    EXPECT_EQ(net_text(*dialog), QStringLiteral("3.10 €"));
    choose_data(dialog->supplier_field(), QVariant::fromValue<qlonglong>(other.id));
    EXPECT_EQ(net_text(*dialog), QStringLiteral("2.90 €"));
    choose_data(dialog->supplier_field(), QVariant::fromValue<qlonglong>(unlinked.id));
    EXPECT_EQ(net_text(*dialog), QStringLiteral("3.10 €"));
}

TEST_F(TradeEntryTest, ALossZeroesAndLocksThePriceUntilTheTypeChangesBack) {
    commercial.save_tariff_price(article_id, QStringLiteral("particular"), net_price("8.00"));
    auto dialog = open(article_id);
    choose_type(*dialog, "venta");
    // A discount that is not zero is set first, so that the zero found after switching to a loss
    // shows a reset and not just the initial value.
    dialog->discount_field()->setValue(10);

    choose_type(*dialog, "perdida");
    EXPECT_FALSE(dialog->price_field()->isEnabled());
    EXPECT_EQ(net_text(*dialog), QStringLiteral("0.00 €"));
    EXPECT_EQ(dialog->discount_field()->value(), 0.0);
    EXPECT_FALSE(dialog->supplier_field()->isEnabled());
    EXPECT_FALSE(dialog->customer_field()->isEnabled());

    // Coming back to a sale must both unlock the field and bring back the tariff price, or the
    // zero from the loss would be sold at.
    choose_type(*dialog, "venta");
    EXPECT_TRUE(dialog->price_field()->isEnabled());
    EXPECT_EQ(net_text(*dialog), QStringLiteral("8.00 €"));
}

// The preview is what the document records, cent for cent: 3 × 0.05 at 10 % off is 0.14.
TEST_F(TradeEntryTest, TheNetPreviewIsTheRecordedNet) {
    // Stock for the sale of three; without it the confirmation would be refused.
    inventory.register_entry(article_id, 10);
    auto dialog = open(article_id);
    EXPECT_EQ(dialog->total_label()->text(),
              QStringLiteral("Total neto: 0.00 €"));  // one separator throughout
    choose_type(*dialog, "venta");
    // Five with exponent -2 is 0.05. Three of them make 0.15, and 10 % off gives 0.135, rounded to
    // 0.14 at the end. Rounding the discounted unit price 0.045 first would give 0.12 or 0.15 for
    // the line, so the amount tells the two orders apart.
    dialog->price_field()->set_values(Money::from_int(5, -2), Money{}, default_vat());
    dialog->quantity_field()->setValue(3);
    dialog->discount_field()->setValue(10);
    dialog->add_line();
    ASSERT_EQ(dialog->lines().size(), 1u);
    // Column 6 is the line's net amount; it, the total label and the stored document must agree.
    EXPECT_EQ(dialog->lines_table()->model()->index(0, 6).data().toString(), QStringLiteral("0.14 €"));
    EXPECT_EQ(dialog->total_label()->text(), QStringLiteral("Total neto: 0.14 €"));

    dialog->confirm();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const std::vector<TradeDocument> documents = commercial.list_trade_documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0].total_net.to_string(), QStringLiteral("0.14"));
}

// The supplier is picked while the dialog is still a purchase, so its field holds a value when the
// type changes. The stored sale must carry the customer and drop that leftover choice.
TEST_F(TradeEntryTest, ASaleAfterChoosingASupplierIsStoredWithoutIt) {
    const Supplier supplier = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    inventory.register_entry(article_id, 5);
    auto dialog = open(article_id);
    choose_data(dialog->supplier_field(), QVariant::fromValue<qlonglong>(supplier.id));
    choose_type(*dialog, "venta");
    dialog->customer_field()->setText(QStringLiteral("Ana"));
    dialog->add_line();
    dialog->confirm();
    const std::vector<TradeDocument> documents = commercial.list_trade_documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_FALSE(documents[0].supplier_id.has_value());
    EXPECT_EQ(documents[0].customer_name, QStringLiteral("Ana"));
}

TEST_F(TradeEntryTest, ARefusedConfirmationKeepsTheDialogAndItsLines) {
    auto dialog = open(article_id);

    // First refusal: no lines at all, which the dialog reports with its own text.
    testing::SeenMessage empty;
    testing::close_next_message_box(&empty);
    dialog->confirm();
    EXPECT_EQ(empty.text, QStringLiteral("Añade al menos una línea."));
    EXPECT_EQ(empty.title, QStringLiteral("Almacenario"));

    choose_type(*dialog, "venta");  // nothing in stock
    dialog->add_line();
    // Second refusal: the line is accepted into the list, but confirming it fails for lack of
    // stock. One message appears, the line stays for correction, and neither a document nor a
    // stock change remains in the database.
    testing::SeenMessage refused;
    testing::close_next_message_box(&refused);
    dialog->confirm();
    EXPECT_EQ(refused.count, 1);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->lines().size(), 1u);
    EXPECT_EQ(count(QStringLiteral("trade_documents")), 0);
    EXPECT_EQ(stock(article_id), 0.0);
}

TEST_F(TradeEntryTest, AnUnreadableVatAddsNoLineAndRemovingTakesTheSelectedOne) {
    const Id second = article(QStringLiteral("B-2"));
    auto dialog = open(article_id);
    // The VAT box is editable, so text that is no number can reach the add action. The line has to
    // be rejected as a whole, leaving the list empty.
    dialog->price_field()->vat_field()->setEditText(QStringLiteral("x"));
    testing::SeenMessage seen;
    testing::close_next_message_box(&seen);
    dialog->add_line();
    EXPECT_EQ(seen.text, QStringLiteral("El IVA no es válido."));
    EXPECT_TRUE(dialog->lines().empty());

    dialog->price_field()->vat_field()->setEditText(QStringLiteral("21"));
    dialog->add_line();
    dialog->article_field()->set_current(second);
    dialog->add_line();
    ASSERT_EQ(dialog->lines().size(), 2u);
    // Selecting the first of two rows tells removal by selection apart from removing the last one
    // added: the second article must remain.
    dialog->lines_table()->selectRow(0);
    dialog->remove_line();
    ASSERT_EQ(dialog->lines().size(), 1u);
    EXPECT_EQ(dialog->lines()[0].material_id, second);
    // Column 5 is the location. The article was created without one, so the cell shows the default
    // wording rather than staying blank.
    EXPECT_EQ(dialog->lines_table()->model()->index(0, 5).data().toString(),
              QStringLiteral("Predeterminada"));
}

TEST_F(TradeEntryTest, ChoosingAnArticleSetsItsUnitDecimalsAndUsualLocation) {
    const Id shelf = location(QStringLiteral("Estante"));
    // This article has both a usual shelf and a unit that allows fractions, so the quantity field
    // must go to three decimals and the location must follow. Choosing the plain article
    // afterwards takes the decimals back to zero.
    const Id cable = article(QStringLiteral("C-1"), shelf, decimal_unit());
    auto dialog = open();
    EXPECT_FALSE(dialog->article_field()->current_id().has_value());
    dialog->article_field()->set_current(cable);
    EXPECT_EQ(dialog->quantity_field()->decimals(), 3);
    EXPECT_EQ(dialog->location_field()->currentText(), QStringLiteral("Estante"));
    dialog->article_field()->set_current(article_id);
    EXPECT_EQ(dialog->quantity_field()->decimals(), 0);
    // With no decimals 0.2 rounds to 0, which is below the minimum, so the field settles on 1.
    dialog->quantity_field()->setValue(0.2);
    EXPECT_EQ(dialog->quantity_field()->value(), 1.0);  // never a zero quantity shown as a whole unit
}

// The article choice filters by code and by name, whatever the case, without widget items.
TEST_F(TradeEntryTest, TypingFiltersTheArticlesByCodeAndName) {
    article(QStringLiteral("TOR-8"));
    article(QStringLiteral("TUE-9"));
    auto dialog = open();
    ArticlePicker* picker = dialog->article_field();
    // Lower-case "tor" matches one code, while "artículo" matches the names of three articles: the
    // two made here and the fixture's own.
    picker->filter(QStringLiteral("tor"));
    EXPECT_EQ(picker->match_count(), 1);
    picker->filter(QStringLiteral("artículo"));
    EXPECT_EQ(picker->match_count(), 3);

    picker->text_field()->setFocus();
    picker->text_field()->setText(QStringLiteral("tue"));
    // Setting text from code does not count as typing for a line edit, so the filter is called by
    // hand, and the signal below stands for leaving the field. The single match must then become
    // the current article.
    picker->filter(QStringLiteral("tue"));
    emit picker->text_field()->editingFinished();
    ASSERT_TRUE(picker->current() != nullptr);
    EXPECT_EQ(picker->current()->sku, QStringLiteral("TUE-9"));
}

// The dialog may be opened with a viewing right alone, but the confirm button is disabled and its
// tooltip names the missing permission. The second dialog shows that this one permission is enough
// to enable it.
TEST_F(TradeEntryTest, ConfirmingIsDisabledWithoutTheCommercialRight) {
    auto dialog = open(article_id, session_with({PERM_INVENTORY_VIEW}));
    EXPECT_FALSE(dialog->confirm_button()->isEnabled());
    EXPECT_TRUE(dialog->confirm_button()->toolTip().contains(PERM_COMMERCIAL_MANAGE));
    auto allowed = open(article_id, session_with({PERM_COMMERCIAL_MANAGE}));
    EXPECT_TRUE(allowed->confirm_button()->isEnabled());
}

}  // namespace
}  // namespace almacenario
