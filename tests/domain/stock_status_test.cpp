#include "domain/stock_status.h"

#include <gtest/gtest.h>

namespace almacenario {
namespace {

struct StatusCase {
    double stock;
    double minimum;
    const char* expected;
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.stock << " / " << c.minimum; }

class StockStatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StockStatusTest, FirstMatchingRuleWins) {
    const StatusCase& c = GetParam();
    EXPECT_EQ(stored_word(stock_status(c.stock, c.minimum)), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, StockStatusTest,
                         ::testing::Values(StatusCase{0, 5, "agotado"},      // empty beats low
                                           StatusCase{-1, 0, "agotado"},     // negative arithmetic
                                           StatusCase{1e-12, 0, "agotado"},  // zero within tolerance
                                           StatusCase{5, 5, "bajo"},         // at the minimum
                                           StatusCase{5 + 1e-12, 5, "bajo"},
                                           StatusCase{4.5, 5, "bajo"},
                                           StatusCase{5, 0, "correcto"},  // no minimum, never low
                                           StatusCase{5.5, 5, "correcto"}));

}  // namespace
}  // namespace almacenario
