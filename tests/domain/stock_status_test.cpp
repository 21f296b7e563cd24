/*
 * Runs stock_status() over a table of stock and minimum pairs and compares the stored word of each
 * result.
 */
#include "domain/stock_status.h"

#include "support/case_names.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

struct StatusCase {
    const char* label;
    double stock;
    double minimum;
    const char* expected;
};

// GoogleTest finds this by overload lookup and uses it to print the parameter.
void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.label << ": " << c.stock << " / " << c.minimum;
}

class StockStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StockStatusTest, FirstMatchingRuleWins) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(stored_word(stock_status(c.stock, c.minimum)), QString::fromLatin1(c.expected));
}

// Out is tested before low, so stock 0 with minimum 5 is agotado. Differences of 1e-12 count as
// equal, hence 5 + 1e-12 is still bajo at minimum 5. A minimum of 0 never gives bajo.
INSTANTIATE_TEST_SUITE_P(Cases, StockStatusTest,
                         ::testing::Values(StatusCase{"empty beats low", 0, 5, "agotado"},
                                           StatusCase{"negative arithmetic", -1, 0, "agotado"},
                                           StatusCase{"zero within tolerance", 1e-12, 0, "agotado"},
                                           StatusCase{"at the minimum", 5, 5, "bajo"},
                                           StatusCase{"minimum within tolerance", 5 + 1e-12, 5, "bajo"},
                                           StatusCase{"under the minimum", 4.5, 5, "bajo"},
                                           StatusCase{"no minimum never low", 5, 0, "correcto"},
                                           StatusCase{"above the minimum", 5.5, 5, "correcto"}),
                         testing::LabelName());

}  // namespace
}  // namespace almacenario
