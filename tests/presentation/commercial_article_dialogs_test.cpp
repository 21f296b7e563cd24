/*
 * Drives the article's commercial dialogs and the productivity panel through their own widgets,
 * then checks what they show and what the services stored. The fixture gives each test a new
 * article, A-1, and the dialogs are opened on it or on further records the test adds. The usual
 * path is to fill fields, call the action, and compare its return value, the message shown and the
 * stored rows. Where an action is expected to raise a message box, close_next_message_box has to
 * be armed first, since the box opens inside the call under test.
 */
#include "commercial_view_fixture.h"
#include "presentation/commercial/material_productivity_widget.h"
#include "presentation/commercial/material_suppliers_dialog.h"
#include "presentation/commercial/productivity_panel.h"
#include "presentation/commercial/stock_locations_dialog.h"
#include "presentation/commercial/tariff_prices_dialog.h"
#include "presentation/components/money_pair_widget.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace almacenario {
namespace {

using testing::choose_data;

class CommercialArticleDialogs : public ::testing::Test, protected testing::CommercialViews {
protected:
    // This initializer runs once the base classes are built, so `inventory` is ready by then.
    // GoogleTest makes a new fixture object for each test, so the article is created anew each
    // time.
    Id article_id = article(QStringLiteral("A-1"));
    // Read from the service on each call and not cached, so a dialog gets the article as it is
    // stored at that moment.
    Material material() { return inventory.get_material(article_id); }

    static QString cell(QTableView* table, int row, int column) {
        return table->model()->index(row, column).data().toString();
    }
    // Fixes the variant's type to qlonglong whatever integer type Id is, so the ids given to
    // choose_data all have the same type.
    static QVariant id_value(Id id) { return QVariant::fromValue<qlonglong>(id); }
};

TEST_F(CommercialArticleDialogs, TariffsWithABadValueSaveNothingAndZerosSaveAllThree) {
    TariffPricesDialog dialog(services(), material());
    // 500 with exponent -2 is 5.00. This valid price sits beside an unreadable VAT in another
    // tariff, so the zero count further down shows that a good row is not stored on its own.
    dialog.editor(QStringLiteral("mayorista"))->set_values(Money::from_int(500, -2), Money{}, default_vat());
    dialog.editor(QStringLiteral("particular"))->vat_field()->setEditText(QStringLiteral("abc"));
    testing::SeenMessage refused;
    testing::close_next_message_box(&refused);
    EXPECT_FALSE(dialog.save());
    EXPECT_EQ(refused.text, QStringLiteral("El IVA no es válido."));
    EXPECT_EQ(count(QStringLiteral("material_sales_prices")), 0);

    // A second dialog, left untouched, has only zeros. Zero is a valid price, so saving writes one
    // row for each of the three tariffs.
    TariffPricesDialog zeros(services(), material());
    testing::SeenMessage done;
    testing::close_next_message_box(&done);
    EXPECT_TRUE(zeros.save());
    EXPECT_EQ(done.text, QStringLiteral("Tarifas guardadas."));
    EXPECT_EQ(count(QStringLiteral("material_sales_prices")), 3);

    // Only the gross amount is given. The dialog must show its net part, 12.10 / 1.21 = 10.00 at
    // 21 % VAT, and must remember that the price was entered as gross.
    commercial.save_tariff_price(article_id, QStringLiteral("minorista"),
                                 {.gross = AmountInput("12.10"), .input_mode = INPUT_MODE_GROSS});
    TariffPricesDialog loaded(services(), material());
    EXPECT_EQ(loaded.editor(QStringLiteral("minorista"))->net_field()->text(), QStringLiteral("10.00 €"));
    EXPECT_EQ(loaded.editor(QStringLiteral("minorista"))->input_mode(), INPUT_MODE_GROSS);
}

TEST_F(CommercialArticleDialogs, RecordingAPriceLinksTheSupplierAndMovesThePreference) {
    const Supplier north = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    const Supplier south = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Sur")});
    // Norte starts as the preferred supplier without any price, so the test can see both the flag
    // move away and the dash in its price column.
    commercial.set_material_supplier(article_id, north.id, {}, true);

    MaterialSuppliersDialog dialog(services(), material());
    choose_data(dialog.supplier_field(), id_value(south.id));
    // Sur has no link to the article yet, so choosing it must leave the reference empty.
    EXPECT_TRUE(dialog.reference_field()->text().isEmpty());
    dialog.reference_field()->setText(QStringLiteral("S-9"));
    dialog.preferred_field()->setChecked(true);
    // 2.00 net becomes 2.42 with 21 % VAT, the amount expected in the links table below.
    dialog.price_field()->set_values(Money::from_int(200, -2), Money{}, default_vat());
    ASSERT_TRUE(dialog.record_price());

    // save_link is not called in this test, so the second link can only come from recording the
    // price.
    ASSERT_EQ(dialog.links().size(), 2u);
    QTableView* links = dialog.links_table();
    // Rows are told apart by supplier name and not by position, so the order of the table does not
    // matter.
    for (int row = 0; row < 2; ++row) {
        const bool is_south = cell(links, row, 0) == QStringLiteral("Sur");
        EXPECT_EQ(cell(links, row, 2), is_south ? QStringLiteral("Sí") : QString());
        EXPECT_EQ(cell(links, row, 4), is_south ? QStringLiteral("2.42 €") : QStringLiteral("—"));
    }
    // Recording refreshes the dialog but must keep Sur chosen, because the history table is read
    // for that supplier: one price, marked as entered without VAT.
    EXPECT_EQ(dialog.chosen_supplier(), south.id);
    EXPECT_EQ(dialog.history_table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(dialog.history_table(), 0, 4), QStringLiteral("Sin IVA"));
}

// A price that cannot be read stores neither the link nor the preference.
TEST_F(CommercialArticleDialogs, ARefusedPriceKeepsThePreferredSupplier) {
    const Supplier north = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")});
    const Supplier south = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Sur")});
    commercial.set_material_supplier(article_id, north.id, {}, true);
    MaterialSuppliersDialog dialog(services(), material());
    choose_data(dialog.supplier_field(), id_value(south.id));
    dialog.preferred_field()->setChecked(true);
    dialog.price_field()->vat_field()->setEditText(QStringLiteral("x"));
    testing::SeenMessage refused;
    testing::close_next_message_box(&refused);
    EXPECT_FALSE(dialog.record_price());
    EXPECT_EQ(refused.text, QStringLiteral("El IVA no es válido."));
    // Asks the service and not the dialog. A single link that is still preferred means that Sur
    // was not added and Norte lost nothing.
    const std::vector<MaterialSupplier> links = commercial.list_material_suppliers(article_id, true);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_TRUE(links[0].preferred);
    EXPECT_TRUE(dialog.preferred_field()->isChecked());  // the form keeps what was typed
}

TEST_F(CommercialArticleDialogs, WithoutASupplierNothingIsSaved) {
    MaterialSuppliersDialog dialog(services(), material());
    EXPECT_FALSE(dialog.chosen_supplier().has_value());
    // Pointers to members let both actions share one check. Each pass arms its own handler, since
    // one handler closes only the next box.
    for (auto action : {&MaterialSuppliersDialog::save_link, &MaterialSuppliersDialog::record_price}) {
        testing::SeenMessage seen;
        testing::close_next_message_box(&seen);
        EXPECT_FALSE((dialog.*action)());
        EXPECT_EQ(seen.text, QStringLiteral("Selecciona un proveedor."));
    }
    // No handler is armed here: with nothing chosen, removal is expected to return false without
    // opening a box.
    EXPECT_FALSE(dialog.remove_link());
    EXPECT_EQ(count(QStringLiteral("material_suppliers")), 0);
}

TEST_F(CommercialArticleDialogs, StockPerLocationOffersOnlyLocatedSourcesAndChecksTheTransfer) {
    const Id shelf = location(QStringLiteral("Estantería A"));
    const Id bin = location(QStringLiteral("Caja B"));
    // 12 units go to the shelf and 3 have no location. The table lists both balances, but only the
    // shelf can be the source of a transfer.
    inventory.register_entry(article_id, 12, {.location_id = shelf});
    inventory.register_entry(article_id, 3);

    StockLocationsDialog dialog(services(), material());
    EXPECT_EQ(dialog.table()->model()->rowCount(), 2);
    EXPECT_EQ(dialog.source_field()->count(), 1);
    EXPECT_EQ(dialog.source_field()->itemText(0), QStringLiteral("Estantería A (12)"));
    EXPECT_EQ(dialog.quantity_field()->decimals(), 0);

    // The shelf is the only source on offer, so choosing it as target makes both ends equal.
    choose_data(dialog.target_field(), id_value(shelf));
    testing::SeenMessage same;
    testing::close_next_message_box(&same);
    EXPECT_FALSE(dialog.transfer());
    EXPECT_EQ(same.text, QStringLiteral("El origen y el destino deben ser distintos."));

    choose_data(dialog.target_field(), id_value(bin));
    dialog.quantity_field()->setValue(5);
    dialog.reference_field()->setText(QStringLiteral("T-1"));
    // Moving 5 of the 12 leaves 7 on the shelf. A successful transfer clears the reference and
    // reloads the combo boxes, yet both must keep their selection.
    ASSERT_TRUE(dialog.transfer());
    EXPECT_TRUE(dialog.reference_field()->text().isEmpty());
    EXPECT_EQ(location_balance(article_id, bin), 5.0);
    EXPECT_EQ(dialog.source_field()->currentText(), QStringLiteral("Estantería A (7)"));
    EXPECT_EQ(dialog.target_field()->currentText(), QStringLiteral("Caja B"));

    // An article without stock has no located balance, so the source box stays empty and the
    // transfer is refused.
    const Id empty_article = article(QStringLiteral("E-1"));
    StockLocationsDialog nothing(services(), inventory.get_material(empty_article));
    testing::SeenMessage missing;
    testing::close_next_message_box(&missing);
    EXPECT_FALSE(nothing.transfer());
    EXPECT_EQ(missing.text, QStringLiteral("Selecciona origen y destino."));
}

TEST_F(CommercialArticleDialogs, WritingButtonsAreDisabledWithoutTheCommercialRight) {
    const AuthSession viewer = session_with({PERM_INVENTORY_VIEW});
    MaterialSuppliersDialog suppliers(services(viewer), material());
    TariffPricesDialog tariffs(services(viewer), material());
    StockLocationsDialog stock(services(viewer), material());
    // Each blocked button must also name the missing permission in its tooltip, so the user can
    // tell why it is off.
    for (QPushButton* button :
         {suppliers.save_link_button(), suppliers.record_price_button(), suppliers.remove_link_button(),
          tariffs.save_button(), stock.transfer_button()}) {
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        EXPECT_TRUE(button->toolTip().contains(PERM_COMMERCIAL_MANAGE)) << button->toolTip().toStdString();
    }
}

TEST_F(CommercialArticleDialogs, TheProductivityPanelEditsTagsOfTheCurrentArticle) {
    // Stored with a semicolon, shown with a comma: the panel builds its text from the separate
    // tags and not from the string typed first.
    commercial.set_tags(article_id, QStringLiteral("inox; neumática"));
    MaterialProductivityWidget panel(services());
    EXPECT_FALSE(panel.trade_button()->isEnabled());
    panel.load_material(material());
    EXPECT_EQ(panel.tags_field()->text(), QStringLiteral("inox, neumática"));
    EXPECT_TRUE(panel.suppliers_button()->isEnabled());

    panel.tags_field()->setText(QStringLiteral("alta presión, 1/4"));
    panel.persist_after_save(material());
    // Saving replaces the old tags, so inox and neumática are gone. The expected list follows the
    // service's order, with 1/4 first although it was typed second.
    EXPECT_EQ(commercial.list_tags(article_id),
              (QStringList{QStringLiteral("1/4"), QStringLiteral("alta presión")}));

    panel.new_record();
    EXPECT_TRUE(panel.tags_field()->text().isEmpty());
    EXPECT_FALSE(panel.stock_button()->isEnabled());

    // Default services hold no commercial service, so the buttons stay off even with an article
    // loaded.
    MaterialProductivityWidget without(AuthorizedServices{});
    without.load_material(material());
    EXPECT_FALSE(without.tariffs_button()->isEnabled());
}

// In the article manager a copy keeps the source's tags and stores them for the new article.
TEST_F(CommercialArticleDialogs, TheManagersPanelCopiesTagsAndReportsPendingEdits) {
    commercial.set_tags(article_id, QStringLiteral("inox"));
    MaterialManagerDialog manager(services(), article_id);
    install_productivity_panel(manager, services());
    auto* panel = manager.findChild<ProductivityPanel*>();
    // The pointer is used right below, so a missing panel has to end the test here.
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->widget()->tags_field()->text(), QStringLiteral("inox"));
    EXPECT_FALSE(panel->has_unsaved_changes());
    panel->widget()->tags_field()->setText(QStringLiteral("inox, rosca"));
    EXPECT_TRUE(panel->has_unsaved_changes());

    // The copy starts from the stored tags, so the unsaved "rosca" is dropped. No article is
    // current until persist_after_save names the new one.
    panel->prepare_copy(material());
    EXPECT_EQ(panel->widget()->tags_field()->text(), QStringLiteral("inox"));
    EXPECT_FALSE(panel->widget()->current().has_value());
    const Id copy = article(QStringLiteral("A-2"));
    panel->persist_after_save(inventory.get_material(copy));
    EXPECT_EQ(commercial.list_tags(copy), QStringList{QStringLiteral("inox")});
    EXPECT_FALSE(panel->has_unsaved_changes());
}

}  // namespace
}  // namespace almacenario
