/*
 * Checks how a stock listing is reduced to the articles that need reordering and how much each one
 * lacks. The first test feeds single articles around the limits, and the second a long listing to
 * check order and completeness.
 */
#include "application/inventory/replenishment.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

// The sku and name follow from the id, so a row in the result can be traced back to its article.
MaterialRow article(Id id, double stock, double minimum) {
    MaterialRow row;
    row.id = id;
    row.sku = QStringLiteral("A-%1").arg(id);
    row.name = QStringLiteral("Artículo %1").arg(id);
    row.stock = stock;
    row.minimum_stock = minimum;
    return row;
}

TEST(Replenishment, ListsArticlesAtOrBelowAPositiveMinimumWithTheQuantityMissing) {
    const struct {
        double stock;
        double minimum;
        bool listed;
        double suggested;
    } cases[] = {
        {0, 0, false, 0},             // no minimum: never listed, even when out of stock
        {3, 0, false, 0},             //
        {3, 5, true, 2},              //
        {5, 5, true, 0},              // exactly at the minimum
        {5.001, 5, false, 0},         //
        {0, 12.5, true, 12.5},        //
        {0.1, 0.3, true, 0.2},        // decimal values, not binary floating point
        {0.1 + 0.2, 0.5, true, 0.2},  // a stock summed to 0.30000000000000004 is 0.3
        {1.7, 2.2, true, 0.5},        //
        {0, 999999999, true, 999999999},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stock << " / " << c.minimum);
        const std::vector<ReplenishmentRow> rows = replenishment_rows({article(1, c.stock, c.minimum)});
        // Stops the case when the count is wrong, so rows[0] is never read from an empty result.
        ASSERT_EQ(rows.size(), c.listed ? 1U : 0U);
        if (c.listed) {
            // Exact equality is intended: 0.3 - 0.1 in binary gives 0.19999999999999998, so only a
            // subtraction in decimal yields the double 0.2.
            EXPECT_EQ(rows[0].suggested_quantity, c.suggested);  // exactly the double of the decimal
            EXPECT_EQ(rows[0].minimum_stock, c.minimum);
        }
    }
}

TEST(Replenishment, KeepsTheOrderOfTheListingWithoutALimit) {
    std::vector<MaterialRow> materials;
    for (Id id = 1; id <= 20000; ++id) {
        // Multiples of 3 hold 10, above the minimum of 2, and drop out; the others hold 1 and lack
        // 1.
        materials.push_back(article(id, id % 3 == 0 ? 10 : 1, 2));
    }
    const std::vector<ReplenishmentRow> rows = replenishment_rows(materials);
    // Integer division gives 6666 dropped articles, so 13334 remain.
    ASSERT_EQ(rows.size(), 20000U - 20000U / 3);
    EXPECT_EQ(rows.front(),
              (ReplenishmentRow{1, QStringLiteral("A-1"), QStringLiteral("Artículo 1"), 1, 2, 1}));
    // Article 3 is skipped, so the third row is article 4.
    EXPECT_EQ(rows[2].material_id, 4);
    EXPECT_EQ(rows.back().material_id, 20000);
}

}  // namespace
}  // namespace almacenario
