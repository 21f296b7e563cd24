/*
 * Checks that commercial price calls which write several things at once either write all of them
 * or none. The fixture supplies the commercial service and row counts by table name; the test
 * class adds one article and two suppliers. Each test makes a combined call and then reads the
 * outcome back through listings or row counts, because a thrown error alone would not show that an
 * earlier part of the batch had stayed out of the tables.
 */
#include "domain/errors.h"
#include "support/commercial_fixture.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

class CommercialPriceBatches : public ::testing::Test, protected testing::CommercialFixture {
protected:
    // Members are initialised in declaration order once the fixture base exists, so each test
    // starts with an article and two suppliers that are not yet linked to it.
    Id article_id = article(QStringLiteral("A-1"));
    Id usual = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Norte")}).id;
    Id other = commercial.save_supplier(std::nullopt, {.name = QStringLiteral("Sur")}).id;

    // Prices are passed as text, so a row can carry a value that does not parse, such as "abc".
    static PriceInput net(const char* amount, const char* vat = "21") {
        return {.net = AmountInput(amount), .vat_percent = AmountInput(vat)};
    }

    // Returns an empty string when no link is preferred, which differs from both supplier names.
    QString preferred_name() {
        for (const MaterialSupplier& link : commercial.list_material_suppliers(article_id, true)) {
            if (link.preferred) {
                return link.supplier_name;
            }
        }
        return {};
    }
};

TEST_F(CommercialPriceBatches, ASupplierPriceSavesTheLinkAndTheEntryTogether) {
    // Norte starts as the preferred supplier, so finding Sur afterwards proves that the price call
    // moved the preference as well.
    commercial.set_material_supplier(article_id, usual, QStringLiteral("N-1"), true);

    const SupplierPrice price =
        commercial.record_supplier_price(article_id, other, QStringLiteral("S-9"), true, net("2.00"));
    // 2.00 net plus 21 % VAT gives 2.42.
    EXPECT_EQ(price.gross.to_string(), QStringLiteral("2.42"));
    EXPECT_EQ(preferred_name(), QStringLiteral("Sur"));
    const std::vector<SupplierPrice> history = commercial.list_supplier_prices(article_id, other);
    ASSERT_EQ(history.size(), 1u);
    for (const MaterialSupplier& link : commercial.list_material_suppliers(article_id, true)) {
        if (link.supplier_id == other) {
            EXPECT_EQ(link.supplier_reference, QStringLiteral("S-9"));
        }
    }
}

// A refused price changes nothing: no new link, the preferred supplier stays, no history entry.
TEST_F(CommercialPriceBatches, ARefusedSupplierPriceWritesNothing) {
    commercial.set_material_supplier(article_id, usual, {}, true);
    // The rows hold a VAT that is not a number, a VAT of 150 and a negative net price.
    const struct { PriceInput price; } refused[] = {{net("1.00", "abc")}, {net("1.00", "150")}, {net("-1")}};
    for (const auto& row : refused) {
        EXPECT_THROW(
            commercial.record_supplier_price(article_id, other, QStringLiteral("S-9"), true, row.price),
            ValidationError);
    }
    EXPECT_EQ(preferred_name(), QStringLiteral("Norte"));
    EXPECT_EQ(commercial.list_material_suppliers(article_id, true).size(), 1u);
    EXPECT_EQ(count(QStringLiteral("supplier_price_history")), 0);
}

TEST_F(CommercialPriceBatches, TariffPricesAreAllSavedOrNoneIs) {
    // The bad VAT is in the second row, so writing row by row would leave the first tariff behind.
    EXPECT_THROW(commercial.save_tariff_prices(article_id, {{QStringLiteral("mayorista"), net("5.00")},
                                                            {QStringLiteral("minorista"), net("6.00", "x")},
                                                            {QStringLiteral("particular"), net("7.00")}}),
                 ValidationError);
    // Here the valid first row is followed by a tariff code that does not exist.
    EXPECT_THROW(commercial.save_tariff_prices(article_id, {{QStringLiteral("mayorista"), net("5.00")},
                                                            {QStringLiteral("nada"), net("6.00")}}),
                 NotFoundError);
    EXPECT_EQ(count(QStringLiteral("material_sales_prices")), 0);

    const std::vector<TariffPrice> saved =
        commercial.save_tariff_prices(article_id, {{QStringLiteral("mayorista"), net("5.00")},
                                                   {QStringLiteral("minorista"), net("0")},
                                                   {QStringLiteral("Particular"), net("7.00", "10")}});
    // The net price of 0 is stored as a price like the others, hence three rows.
    EXPECT_EQ(count(QStringLiteral("material_sales_prices")), 3);
    ASSERT_EQ(saved.size(), 3u);
    // The code was sent as "Particular" and comes back in lower case, in the position it had in
    // the request.
    EXPECT_EQ(saved[2].tariff_code, QStringLiteral("particular"));
    EXPECT_EQ(saved[2].gross.to_string(), QStringLiteral("7.70"));
}

}  // namespace
}  // namespace almacenario
