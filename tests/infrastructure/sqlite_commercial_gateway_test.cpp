/*
 * Exercises the trading side of the store: suppliers and their prices, tariffs, customer types,
 * tags, stock by location, transfers and trade documents. The tests mostly call the commercial
 * service, and use the inventory and catalog services to prepare articles, stock and locations;
 * they then compare results with stored rows, stock and the running cost. A repeated theme is that
 * a refused operation leaves documents, stock and cost as they were. Two tests reach below the
 * service, one to act as a second program on the same database and one to inspect the query plan.
 */
#include "domain/errors.h"
#include "support/commercial_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace almacenario {
namespace {

using testing::error_message;

// Protected inheritance is enough here, because each TEST_F body is a member of a class derived
// from this one and can use the fixture's services and helpers directly.
class CommercialStore : public ::testing::Test, protected testing::CommercialFixture {};

// Shows a missing amount as "-", so that an absent cost or result gives a readable mismatch
// instead of a dereference of an empty optional.
QString money(const std::optional<Money>& amount) {
    return amount ? amount->to_string() : QStringLiteral("-");
}

// Case is ignored for the letters A to Z only, as SQLite does by default. "SUMINISTROS NORTE" is
// therefore a duplicate, while "Óptica Sur" and "óptica Sur" are two different suppliers.
TEST_F(CommercialStore, SupplierNamesAreUniqueIgnoringAsciiCaseOnly) {
    commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Suministros Norte")});
    EXPECT_EQ(error_message<DuplicateError>([&] {
                  commercial.save_supplier(std::nullopt, {.name = QStringLiteral("SUMINISTROS NORTE")});
              }),
              QStringLiteral("Ya existe un registro con esos datos."));
    commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Óptica Sur")});
    // Saved as inactive so that the two counts below differ: 2 without it, 3 with it.
    commercial.save_supplier(std::nullopt, {.name = QStringLiteral("óptica Sur"), .active = false});
    EXPECT_EQ(commercial.list_suppliers().size(), 2u);
    EXPECT_EQ(commercial.list_suppliers({.include_inactive = true}).size(), 3u);
    // The search text is bound, never spliced into the statement.
    EXPECT_TRUE(commercial.list_suppliers({.search = QStringLiteral("' OR 1=1 --")}).empty());
    EXPECT_EQ(commercial.list_suppliers({.search = QStringLiteral("norte")}).size(), 1u);
    // Passing an id means update, so an unknown id is an error and does not create a supplier
    // under that number.
    EXPECT_EQ(
        error_message<NotFoundError>([&] { commercial.save_supplier(999, {.name = QStringLiteral("X")}); }),
        QStringLiteral("El proveedor indicado no existe."));
}

// An article has at most one preferred supplier. Follows two links of one article through prices,
// removal and deactivation, so the steps depend on each other and their order matters.
TEST_F(CommercialStore, PreferredLinkDemotesTheOtherAndHistoryBlocksRemoval) {
    const Id article_id = article(QStringLiteral("A1"));
    const Id a = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Alfa")}).id;
    const Id b = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Beta")}).id;
    commercial.set_material_supplier(article_id, a, QStringLiteral("REF-A"), true);
    // Marks Beta as preferred without touching Alfa, which must lose the mark by itself.
    commercial.set_material_supplier(article_id, b, {}, true);
    std::vector<MaterialSupplier> links = commercial.list_material_suppliers(article_id);
    ASSERT_EQ(links.size(), 2u);
    // Sorting by name would put Alfa first; Beta leads because the preferred link comes first.
    EXPECT_EQ(links[0].supplier_name, QStringLiteral("Beta"));
    EXPECT_TRUE(links[0].preferred);
    EXPECT_FALSE(links[1].preferred);
    EXPECT_EQ(links[1].supplier_reference, QStringLiteral("REF-A"));

    // Takes a decimal comma, while the next price uses a point. This older price is there so that
    // the latest one has something to win against.
    commercial.add_supplier_price(article_id, a, {.net = "2,50"}, QStringLiteral("tarifa 2026"));
    const SupplierPrice newest =
        commercial.add_supplier_price(article_id, a, {.gross = "3.63", .input_mode = "gross"});
    // The gross price is turned into net with 21 percent VAT: 3.63 / 1.21 = 3.00.
    EXPECT_EQ(newest.net.to_string(), QStringLiteral("3.00"));
    links = commercial.list_material_suppliers(article_id);
    // Stops the test if there is no price, since the next line dereferences it.
    ASSERT_TRUE(links[1].latest_price);
    EXPECT_EQ(links[1].latest_price->id, newest.id);
    EXPECT_EQ(commercial.list_supplier_prices(article_id, a, 0).size(), 1u);  // a limit below 1 counts as 1
    EXPECT_EQ(
        error_message<ConflictError>([&] { commercial.remove_material_supplier(article_id, a); }),
        QStringLiteral("No se puede quitar esta relación porque tiene histórico de precios. Desactiva el "
                       "proveedor si ya no se utiliza."));
    // Beta has no recorded prices, so its link may go, unlike Alfa's just above.
    commercial.remove_material_supplier(article_id, b);
    const Id c = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Gamma")}).id;
    commercial.remove_material_supplier(article_id, c);  // not linked: nothing to do
    commercial.save_supplier(a, {.name = QStringLiteral("Alfa"), .active = false});
    // Deactivating a supplier hides its links from the normal listing but does not remove them;
    // asking for inactive ones brings the link back, marked as not active.
    EXPECT_TRUE(commercial.list_material_suppliers(article_id).empty());
    links = commercial.list_material_suppliers(article_id, true);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_FALSE(links[0].active);
}

// Removing a link is refused while it has prices, but deleting the supplier clears links and price
// history along with it. Trade documents are kept and only lose the reference to the supplier.
TEST_F(CommercialStore, DeletingASupplierKeepsItsDocumentsWithoutIt) {
    const Id article_id = article(QStringLiteral("A1"));
    const Id supplier = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Alfa")}).id;
    commercial.add_supplier_price(article_id, supplier, {.net = 1});
    const TradeDocument purchase = commercial.record_trade_document(
        {.document_type = "compra",
         .lines = {{.material_id = article_id, .quantity = 2, .unit_net = "1.50"}},
         .supplier_id = supplier});
    EXPECT_EQ(purchase.supplier_name, QStringLiteral("Alfa"));
    commercial.delete_supplier(supplier);
    EXPECT_EQ(count("supplier_price_history"), 0);
    EXPECT_EQ(count("material_suppliers"), 0);
    const TradeDocument kept = commercial.list_trade_documents().at(0);
    EXPECT_FALSE(kept.supplier_id);
    EXPECT_FALSE(kept.supplier_name);
    // The amounts belong to the document itself, 2 x 1.50 = 3.00, and do not change when the
    // supplier goes.
    EXPECT_EQ(kept.total_net.to_string(), QStringLiteral("3.00"));
    EXPECT_EQ(error_message<NotFoundError>([&] { commercial.delete_supplier(supplier); }),
              QStringLiteral("El proveedor indicado no existe."));
}

TEST_F(CommercialStore, TariffPricesAndCustomerTypes) {
    const Id article_id = article(QStringLiteral("A1"));
    std::vector<TariffPrice> prices = commercial.list_tariff_prices(article_id);
    // Nothing has been saved for this article yet. The listing still has a row for each tariff,
    // with zero amounts and 21 percent VAT as defaults.
    ASSERT_EQ(prices.size(), 3u);
    EXPECT_EQ(prices[0].tariff_name + prices[1].tariff_name + prices[2].tariff_name,
              QStringLiteral("MayoristaMinoristaParticular"));
    EXPECT_EQ(prices[2].net.to_string() + prices[2].gross.to_string() + prices[2].vat_percent.to_string() +
                  prices[2].input_mode,
              QStringLiteral("0.000.0021.00net"));
    commercial.save_tariff_price(article_id, QStringLiteral(" Mayorista "), {.net = 10});
    // Surrounding blanks and case are ignored in the code, so this replaces the price saved just
    // before. Both have a net of 10.00 (12.10 / 1.21), which leaves the input mode as the visible
    // sign of the replacement.
    const TariffPrice saved = commercial.save_tariff_price(article_id, QStringLiteral("mayorista"),
                                                           {.gross = "12.10", .input_mode = "gross"});
    EXPECT_EQ(saved.tariff_code, QStringLiteral("mayorista"));
    EXPECT_EQ(saved.net.to_string(), QStringLiteral("10.00"));
    EXPECT_EQ(saved.input_mode, QStringLiteral("gross"));
    EXPECT_EQ(count("material_sales_prices"), 1);

    // An unknown or inactive tariff is refused inside the transaction and nothing is written.
    temp.db().write([](Connection& c) {
        c.execute_script(QStringLiteral("UPDATE sales_tariffs SET active = 0 WHERE code = 'particular'"));
    });
    // A tariff that was switched off gets the same answer as one that never existed.
    for (const char* code : {"particular", "desconocida"}) {
        EXPECT_EQ(error_message<NotFoundError>([&] {
                      commercial.save_tariff_price(article_id, QString::fromLatin1(code), {.net = 1});
                  }),
                  QStringLiteral("La tarifa indicada no existe."));
    }
    EXPECT_EQ(count("material_sales_prices"), 1);

    // The tariff is found regardless of case and reported under its stored name; the discount
    // "7,5" is read with a decimal comma and kept with two decimals.
    const CustomerType type =
        commercial.save_customer_type(std::nullopt, {.name = QStringLiteral("Taller"),
                                                     .tariff_code = QStringLiteral("MINORISTA"),
                                                     .discount_percent = "7,5"});
    EXPECT_EQ(type.tariff_name, QStringLiteral("Minorista"));
    EXPECT_EQ(type.discount_percent.to_string(), QStringLiteral("7.50"));
    EXPECT_EQ(error_message<DuplicateError>([&] {
                  commercial.save_customer_type(std::nullopt, {.name = "taller", .tariff_code = "minorista"});
              }),
              QStringLiteral("Ya existe un registro con esos datos."));
    // Unlike a price, a customer type with an unknown tariff is reported as a conflict with
    // related data, not as a missing tariff.
    EXPECT_EQ(error_message<ConflictError>([&] {
                  commercial.save_customer_type(std::nullopt, {.name = "Otro", .tariff_code = "nada"});
              }),
              QStringLiteral("La operación entra en conflicto con datos relacionados."));
    // The sale below takes one unit out, so the article needs stock first.
    inventory.register_entry(article_id, 1);
    const TradeDocument sale = commercial.record_trade_document(
        {.document_type = "venta",
         .lines = {{.material_id = article_id, .quantity = 1, .unit_net = 0}},
         .customer_type_id = type.id});
    EXPECT_EQ(sale.customer_type_name, QStringLiteral("Taller"));
    commercial.delete_customer_type(type.id);
    // The sale outlives the customer type and simply no longer points to one.
    EXPECT_FALSE(commercial.list_trade_documents().at(0).customer_type_id);
    EXPECT_EQ(error_message<NotFoundError>([&] { commercial.delete_customer_type(type.id); }),
              QStringLiteral("El tipo de cliente indicado no existe."));
}

// Setting tags replaces the article's whole set. A tag no longer in use stays in the table:
// "rápido" is dropped from the article, yet the count is 3 with "inox" and "1/4".
TEST_F(CommercialStore, TagsReplaceAndKeepUnusedOnes) {
    const Id article_id = article(QStringLiteral("A1"));
    commercial.set_tags(article_id, QStringLiteral("inox, rápido"));
    // "INOX" matches the existing tag and comes back in the spelling stored first, so no fourth
    // tag appears.
    EXPECT_EQ(commercial.set_tags(article_id, QStringList{"1/4", "INOX"}), (QStringList{"1/4", "inox"}));
    EXPECT_EQ(count("tags"), 3);
    EXPECT_TRUE(commercial.set_tags(article_id, QStringList{}).isEmpty());
}

// Stock that belongs to no location is shown as an extra row, computed as total minus located: 10
// - 6 = 4. The row is absent when that difference is zero.
TEST_F(CommercialStore, BalancesListTheUnlocatedRemainder) {
    const Id a = location(QStringLiteral("Almacén"));
    const Id shelf = location(QStringLiteral("Estante 1"), a);
    const Id article_id = article(QStringLiteral("A1"));
    inventory.register_entry(article_id, 6, {.location_id = shelf});
    inventory.register_entry(article_id, 4);  // no usual location: only the total changes
    std::vector<LocationBalance> balances = commercial.list_location_balances(article_id);
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].location_id, shelf);
    EXPECT_EQ(balances[0].location_path, QStringLiteral("Almacén > Estante 1"));
    EXPECT_EQ(balances[0].quantity, 6);
    EXPECT_FALSE(balances[1].location_id);
    EXPECT_EQ(balances[1].location_path, QStringLiteral("Sin ubicación"));
    EXPECT_EQ(balances[1].quantity, 4);

    const Id other = article(QStringLiteral("A2"));
    // Everything is placed in one location, so there is no remainder and just one row is expected.
    inventory.register_entry(other, 10, {.location_id = a});
    balances = commercial.list_location_balances(other);
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances[0].location_path, QStringLiteral("Almacén"));
    // An article that never had stock gives an empty list, not a row with zero.
    EXPECT_TRUE(commercial.list_location_balances(article(QStringLiteral("A3"))).empty());
}

// By default a location's contents include those of its descendants at any depth, each with the
// full path of where the stock really is. The second argument limits the listing to the location
// itself.
TEST_F(CommercialStore, ContentsOfALocationWithAndWithoutItsChildren) {
    const Id root = location(QStringLiteral("Almacén"));
    const Id child = location(QStringLiteral("Estante"), root);
    const Id grandchild = location(QStringLiteral("Nivel 2"), child);
    const Id in_root = article(QStringLiteral("R1"));
    const Id deep = article(QStringLiteral("G1"));
    inventory.register_entry(in_root, 3, {.location_id = root});
    inventory.register_entry(deep, 2, {.location_id = grandchild});
    std::vector<LocationContent> all = commercial.list_location_contents(root);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].location_path, QStringLiteral("Almacén"));
    EXPECT_EQ(all[1].location_path, QStringLiteral("Almacén > Estante > Nivel 2"));
    EXPECT_EQ(all[1].sku, QStringLiteral("G1"));
    EXPECT_EQ(all[1].unit_symbol, QStringLiteral("ud"));
    EXPECT_EQ(all[1].location_id, grandchild);
    ASSERT_EQ(commercial.list_location_contents(root, false).size(), 1u);
    // The shelf itself is empty; the one row comes from the level below it.
    EXPECT_EQ(commercial.list_location_contents(child).size(), 1u);
    // An unknown location is an error rather than an empty list. The kind of error is left open
    // here.
    EXPECT_ANY_THROW(commercial.list_location_contents(9999));
}

// A transfer shifts stock between locations and is recorded on its own. It leaves the article's
// total at 4 and adds no movement row.
TEST_F(CommercialStore, TransfersMoveLocationStockOnly) {
    const Id a = location(QStringLiteral("A"));
    const Id b = location(QStringLiteral("B"));
    const Id article_id = article(QStringLiteral("T1"));
    inventory.register_entry(article_id, 4, {.location_id = a});
    // Taken after the entry, which is itself a movement, so that the later comparison covers the
    // transfers alone.
    const std::int64_t movements = movement_count();
    EXPECT_EQ(
        error_message<InsufficientStockError>([&] {
            commercial.transfer_stock(
                {.material_id = article_id, .source_location_id = a, .target_location_id = b, .quantity = 5});
        }),
        QStringLiteral("La ubicación seleccionada no tiene stock suficiente."));
    // The refused transfer of 5 took nothing from the source.
    EXPECT_EQ(location_balance(article_id, a), 4);
    const StockTransfer moved = commercial.transfer_stock({.material_id = article_id,
                                                           .source_location_id = a,
                                                           .target_location_id = b,
                                                           .quantity = 3,
                                                           .reference = QStringLiteral(" TR-1 ")});
    EXPECT_EQ(moved.source_path + "→" + moved.target_path, QStringLiteral("A→B"));
    // Blanks around the reference are removed before it is stored.
    EXPECT_EQ(moved.reference, QStringLiteral("TR-1"));
    EXPECT_EQ(location_balance(article_id, a), 1);
    EXPECT_EQ(location_balance(article_id, b), 3);
    EXPECT_EQ(stock(article_id), 4);
    EXPECT_EQ(movement_count(), movements);
    EXPECT_EQ(commercial.list_transfers(article_id).at(0).id, moved.id);
}

// Follows one article through two purchases, a split sale and a loss. The figures build on each
// other, because each line leaving stock is valued at the average cost that remains at that
// moment.
TEST_F(CommercialStore, DocumentTotalsCostAndMovements) {
    const Id shelf = location(QStringLiteral("Estante"));
    const Id metre = decimal_unit();
    // The sale below uses quantities of 1.5, so the unit must allow decimals. The shelf is the
    // usual location, which lines without a location fall back to.
    const Id article_id = article(QStringLiteral("M1"), shelf, metre);
    const TradeDocument purchase =
        trade("compra", {{.material_id = article_id, .quantity = 10, .unit_net = "0.10", .vat_percent = 21}},
              QStringLiteral("ALB-7"));
    EXPECT_EQ(purchase.total_net.to_string() + " " + purchase.total_vat.to_string() + " " +
                  purchase.total_gross.to_string(),
              QStringLiteral("1.00 0.21 1.21"));
    // A purchase sets the cost instead of consuming it, so it has no cost basis.
    EXPECT_FALSE(purchase.cost_basis_net);
    EXPECT_EQ(purchase.occurred_at, QStringLiteral("2026-03-01 10:00:00"));  // the service's local clock
    trade("compra", {{.material_id = article_id, .quantity = 5, .unit_net = "0.13"}});
    // Quantity over value in cents: 10 at 0.10 and 5 at 0.13 make 100 + 65 = 165 cents for 15, an
    // average of 11 cents.
    EXPECT_EQ(cost_state(article_id), QStringLiteral("15/165"));
    // The first line costs 1.5 x 11 = 16.5 cents, rounded to 17, which leaves 148 cents for 13.5.
    // The second costs 1.5 x 148 / 13.5 = 16.4, rounded to 16. Together that is 0.33, and 1.20 -
    // 0.33 leaves 0.87. Using one average for both lines would give 0.34.
    const TradeDocument sale =
        trade("venta", {{.material_id = article_id, .quantity = 1.5, .unit_net = "0.40"},
                        {.material_id = article_id, .quantity = 1.5, .unit_net = "0.40"}});
    EXPECT_EQ(money(sale.total_net) + " " + money(sale.cost_basis_net) + " " + money(sale.result_net),
              QStringLiteral("1.20 0.33 0.87"));  // 0.17, then 0.16 at the average the first line left
    const std::vector<TradeLine> lines = commercial.get_trade_lines(sale.id);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].net_total.to_string(), QStringLiteral("0.60"));
    EXPECT_EQ(lines[1].location_path, QStringLiteral("Estante"));
    EXPECT_EQ(stock(article_id), 12);
    EXPECT_EQ(location_balance(article_id, shelf), 12);
    // Reads the newest movement, written by the second line of the sale. Its note starts with the
    // document type, and nothing follows the colon as the sale was made without a reference.
    const QString notes = temp.db().read([](Connection& c) {
        return c.query_text(QStringLiteral("SELECT notes FROM movements ORDER BY id DESC LIMIT 1"))
            .value_or("");
    });
    EXPECT_EQ(notes, QStringLiteral("venta:"));

    const TradeDocument loss = trade("perdida", {{.material_id = article_id, .quantity = 1, .unit_net = 0}});
    // After the sale 132 cents remain for 12, so the average is 11 cents again. A loss brings in
    // nothing, so its result is the full cost as a negative amount.
    EXPECT_EQ(money(loss.result_net), QStringLiteral("-0.11"));
    const EconomicSummary summary = commercial.economic_summary();
    EXPECT_EQ(summary.purchases_net.to_string(), QStringLiteral("1.65"));
    EXPECT_EQ(summary.sales_net.to_string(), QStringLiteral("1.20"));
    EXPECT_EQ(summary.cost_of_sales_net.to_string(), QStringLiteral("0.33"));
    // The loss is included: 0.87 from the sale minus 0.11. Cost of sales leaves it out and it has
    // a figure of its own.
    EXPECT_EQ(summary.result_net.to_string(), QStringLiteral("0.76"));
    EXPECT_EQ(summary.losses_net.to_string(), QStringLiteral("0.11"));
    // Asking for the lines of an unknown document gives an empty list, not an error.
    EXPECT_EQ(commercial.get_trade_lines(9999).size(), 0u);
}

// A document is written as a whole or not at all. In each refused document at least one line
// concerns the well-stocked article, so a partial write would show up in its stock or cost.
TEST_F(CommercialStore, AFailingLineWritesNothingAtAll) {
    const Id article_id = article(QStringLiteral("A1"));
    const Id scarce = article(QStringLiteral("A2"));
    trade("compra", {{.material_id = article_id, .quantity = 5, .unit_net = 1}});
    const std::int64_t movements = movement_count();
    // The first line could be sold from the 5 in stock; the second asks for an article that has
    // none.
    EXPECT_EQ(error_message<InsufficientStockError>([&] {
                  trade("venta", {{.material_id = article_id, .quantity = 2, .unit_net = 3},
                                  {.material_id = scarce, .quantity = 1, .unit_net = 3}});
              }),
              QStringLiteral("La operación dejaría el stock total en negativo."));
    EXPECT_EQ(count("trade_documents"), 1);
    EXPECT_EQ(count("trade_lines"), 1);
    EXPECT_EQ(movement_count(), movements);
    EXPECT_EQ(stock(article_id), 5);
    EXPECT_EQ(cost_state(article_id), QStringLiteral("5/500"));

    // Totals that no longer fit a 64-bit count of cents are refused the same way.
    EXPECT_EQ(error_message<ValidationError>([&] {
                  // One line has a net of 9,000,000,000,000,000,000 cents, just below the 64-bit
                  // limit of about 9.22 x 10^18. The two nets together are twice that.
                  trade("compra",
                        {{.material_id = article_id, .quantity = 1, .unit_net = "90000000000000000"},
                         {.material_id = article_id, .quantity = 1, .unit_net = "90000000000000000"}});
              }),
              AMOUNT_TOO_LARGE);
    // Still the one purchase from the start, with its 5 units worth 500 cents.
    EXPECT_EQ(count("trade_documents"), 1);
    EXPECT_EQ(cost_state(article_id), QStringLiteral("5/500"));

    // An inactive article passes the service's check and is refused by the store, with nothing written.
    Material inactive = inventory.get_material(scarce);
    inactive.active = false;
    inventory.update_material(inactive);
    EXPECT_EQ(error_message<NotFoundError>([&] {
                  trade("compra", {{.material_id = article_id, .quantity = 1, .unit_net = 1},
                                   {.material_id = scarce, .quantity = 1, .unit_net = 1}});
              }),
              QStringLiteral("Uno de los materiales no existe o está inactivo."));
    EXPECT_EQ(count("trade_documents"), 1);
    EXPECT_EQ(stock(article_id), 5);
}

// Stock can be neither taken from nor added to a location that has been switched off, and each
// direction has its own message. A location that does not exist is reported as a conflict with
// related data.
TEST_F(CommercialStore, LineLocationsMustBeActive) {
    const Id closed = location(QStringLiteral("Cerrado"));
    const Id article_id = article(QStringLiteral("A1"));
    // Must happen while the location is still active. With 5 units in place, the sale below can
    // only be refused because of the location, not for lack of stock.
    inventory.register_entry(article_id, 5, {.location_id = closed});
    Location archived = catalog.get_location(closed);
    archived.active = false;
    catalog.update_location(archived);
    EXPECT_EQ(error_message<ConflictError>([&] {
                  trade("venta",
                        {{.material_id = article_id, .quantity = 1, .unit_net = 1, .location_id = closed}});
              }),
              QStringLiteral("No se puede retirar stock de una ubicación inactiva."));
    EXPECT_EQ(error_message<ConflictError>([&] {
                  trade("compra",
                        {{.material_id = article_id, .quantity = 1, .unit_net = 1, .location_id = closed}});
              }),
              QStringLiteral("No se puede registrar stock en una ubicación inactiva."));
    EXPECT_EQ(error_message<ConflictError>([&] {
                  trade("compra",
                        {{.material_id = article_id, .quantity = 1, .unit_net = 1, .location_id = 999}});
              }),
              QStringLiteral("La operación entra en conflicto con datos relacionados."));
    // Neither the refused sale nor the refused purchases left a document.
    EXPECT_EQ(count("trade_documents"), 0);
}

// A reversal is a new document of the opposite kind that points back to the original. The original
// can be reversed once, whichever connection asks and whether or not the normal route is used.
TEST_F(CommercialStore, ReversalIsRecordedOnceEvenFromTwoConnections) {
    const Id article_id = article(QStringLiteral("A1"));
    const TradeDocument purchase =
        trade("compra", {{.material_id = article_id, .quantity = 4, .unit_net = 1}}, QStringLiteral("ALB-7"));
    // A second program on the same file.
    Database second_process(temp.path());
    // Wraps the local database in a shared_ptr that owns nothing, so nothing tries to delete an
    // object on the stack. The database is declared first and therefore outlives the gateway that
    // uses it.
    SQLiteCommercialGateway other(std::shared_ptr<Database>(std::shared_ptr<Database>{}, &second_process));

    const TradeDocument reversal = commercial.reverse_trade_document(purchase.id);
    EXPECT_EQ(reversal.document_type, DocumentType::DevolucionCompra);
    // The new reference names the reversed document and keeps the original reference after it.
    EXPECT_EQ(reversal.reference, QStringLiteral("ANULA #%1 / ALB-7").arg(purchase.id));
    EXPECT_EQ(reversal.notes, QStringLiteral("Anulación de operación #%1.").arg(purchase.id));
    EXPECT_EQ(reversal.reversal_of_id, purchase.id);
    EXPECT_EQ(reversal.occurred_at, QStringLiteral("2026-03-01 10:00:00"));
    // The goods leave at their purchase value, 4 x 1.00, and the stock returns to 0.
    EXPECT_EQ(money(reversal.cost_basis_net), QStringLiteral("4.00"));
    EXPECT_EQ(stock(article_id), 0);

    const QString already = QStringLiteral("Esta operación ya fue anulada o rectificada.");
    EXPECT_EQ(error_message<ConflictError>([&] { commercial.reverse_trade_document(purchase.id); }), already);
    EXPECT_EQ(error_message<ConflictError>([&] {
                  // The gateway has no clock of its own in this call, so the date is passed in;
                  // the service call above supplies it by itself.
                  other.reverse_trade_document(purchase.id, QStringLiteral("2026-03-02 09:00:00"), {});
              }),
              already);
    // The schema refuses a second reversal even when the check is bypassed.
    EXPECT_EQ(error_message<ConflictError>([&] {
                  // Writes a return directly with the link to the original, skipping the reversal
                  // call. Stock is already 0, so expecting this message also pins that the
                  // repeated reversal is noticed before the shortage.
                  other.record_trade_document({.document_type = DocumentType::DevolucionCompra,
                                               .lines = {{.material_id = article_id, .quantity = 1}},
                                               .reversal_of_id = purchase.id});
              }),
              already);
    EXPECT_EQ(count("trade_documents"), 2);
    // A reversal can itself be reversed, once; an unknown document is reported as such.
    commercial.reverse_trade_document(reversal.id, QStringLiteral("2026-03-03 08:00:00"),
                                      QStringLiteral("error"));
    // Undoing the return puts the 4 purchased units back.
    EXPECT_EQ(stock(article_id), 4);
    EXPECT_EQ(error_message<NotFoundError>([&] { commercial.reverse_trade_document(9999); }),
              QStringLiteral("La operación económica indicada no existe."));
}

// Uses fixed ids and dates so that searching by number, searching by text and ordering by date
// each give a different, known answer.
TEST_F(CommercialStore, ListingFiltersAndSearch) {
    const Id a = article(QStringLiteral("A1"));
    const Id b = article(QStringLiteral("B1"));
    const TradeDocument first = trade("compra", {{.material_id = a, .quantity = 5, .unit_net = 1}}, "REF-12");
    // Creates documents 2 to 12. The last of them has the number searched for below, while
    // document 1 carries that number only in its reference.
    for (int i = 0; i < 11; ++i) {
        trade("compra", {{.material_id = b, .quantity = 1, .unit_net = 1}});
    }
    const TradeDocument twelfth = trade("compra", {{.material_id = b, .quantity = 1, .unit_net = 1}});
    // The searches below rely on these exact ids, so the test stops here if the numbering is not
    // as expected.
    ASSERT_EQ(twelfth.id, 13);
    const TradeDocument mixed =
        commercial.record_trade_document({.document_type = "venta",
                                          .lines = {{.material_id = a, .quantity = 1, .unit_net = 2},
                                                    {.material_id = b, .quantity = 1, .unit_net = 3}},
                                          .occurred_at = QStringLiteral("2026-02-01 12:00:00")});

    // With a leading # the text is an exact document number; without it only the text is searched,
    // so "12" finds "REF-12" and not document 12.
    std::vector<TradeDocument> found = commercial.list_trade_documents({.search = QStringLiteral("#12")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, 12);
    found = commercial.list_trade_documents({.search = QStringLiteral("12")});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].id, first.id);
    // A number too large for any id finds nothing and must not raise an error or turn into another
    // value.
    EXPECT_TRUE(
        commercial.list_trade_documents({.search = QStringLiteral("#99999999999999999999999")}).empty());
    found = commercial.list_trade_documents({.material_id = a});
    ASSERT_EQ(found.size(), 2u);
    // The sale was recorded last but is dated a month earlier, so it comes second.
    EXPECT_EQ(found[1].id, mixed.id);  // ordered by occurred_at, newest first
    // The filter asks for one article, yet the total still adds the line of the other: 2.00 +
    // 3.00.
    EXPECT_EQ(found[1].total_net.to_string(), QStringLiteral("5.00"));  // totals cover every line
    EXPECT_EQ(commercial.list_trade_documents({.document_type = QStringLiteral("venta")}).size(), 1u);
    // An unknown type matches no documents; it is not treated as if there were no filter.
    EXPECT_TRUE(commercial.list_trade_documents({.document_type = QStringLiteral("otro")}).empty());
    // A limit below 1 is raised to 1, as with supplier prices.
    EXPECT_EQ(commercial.list_trade_documents({.limit = 0}).size(), 1u);

    // Date bounds are bound parameters; a bare upper date includes that whole day.
    EXPECT_EQ(commercial.economic_summary(QStringLiteral("2026-02-01"), QStringLiteral("2026-02-01"))
                  .sales_net.to_string(),
              QStringLiteral("5.00"));
    // Ends the day before the sale, so nothing is counted.
    EXPECT_EQ(commercial.economic_summary(std::nullopt, QStringLiteral("2026-01-31")).sales_net.to_string(),
              QStringLiteral("0.00"));
    // As a bound value this is just text starting with 9, which sorts after every date here, so no
    // purchase qualifies. Had it become part of the statement, the condition would be true for all
    // purchases.
    EXPECT_EQ(
        commercial.economic_summary(QStringLiteral("9' OR 1=1 --"), std::nullopt).purchases_net.to_string(),
        QStringLiteral("0.00"));
}

// The page of documents should be chosen through the date index before any lines are added up, so
// that the cost of a listing does not grow with the whole history. The test reads SQLite's plan
// instead of measuring time.
TEST_F(CommercialStore, PagingPicksIdsBeforeAggregating) {
    const QString plan = temp.db().read([](Connection& c) {
        Statement rows = c.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") +
                                   SQLiteCommercialGateway::trade_documents_query({}));
        QString text;
        while (rows.step()) {
            // Column 3 of a plan row holds its description. The line break after it lets the last
            // check match a bare "SCAN d" and not a scan that goes on to name an index.
            text += rows.text(3) + QLatin1Char('\n');
        }
        return text;
    });
    EXPECT_TRUE(plan.contains(QLatin1String("idx_trade_documents_date"))) << plan.toStdString();
    EXPECT_FALSE(plan.contains(QLatin1String("SCAN d\n"))) << plan.toStdString();  // never every document
}

}  // namespace
}  // namespace almacenario
