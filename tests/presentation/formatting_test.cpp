/*
 * Pins down the exact text shown for quantities, units, movement types and money. Quantities are
 * doubles rounded to three decimals and written with a point; money is a whole number of cents
 * written with Spanish separators. Most cases are tables of input and expected text, so a new edge
 * case needs only a new row.
 */
#include "presentation/formatting.h"

#include "domain/records.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace almacenario {
namespace {

// Rounding comes first and trailing zeros go afterwards: 2.9996 becomes 3.000 and is shown as "3",
// while -0.0006 becomes "-0.001". Thousands aren't grouped.
TEST(FormatQuantityTest, WholeNumbersWithoutPointOthersWithAtMostThreeDecimals) {
    const struct {
        double value;
        const char* shown;
    } cases[] = {
        {12.0, "12"},
        {-3.0, "-3"},
        {0.0, "0"},
        {3.0 + 1e-10, "3"},
        {3.0 - 1e-10, "3"},
        {2.5, "2.5"},
        {0.25, "0.25"},
        {1.2, "1.2"},
        {1.0 / 3.0, "0.333"},
        {-2.5, "-2.5"},
        {1.0004, "1"},
        {2.9996, "3"},
        {0.0004, "0"},
        {1234567.125, "1234567.125"},
        {999999999.0, "999999999"},
        {-0.0006, "-0.001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_quantity(c.value), QString::fromLatin1(c.shown)) << c.value;
    }
}

// Small negatives round to zero but would keep their sign: -0.00049 would read "-0" without
// special care.
TEST(FormatQuantityTest, NeverShowsMinusZero) {
    for (const double value : {-0.0, -1e-12, -1e-9, -0.0004, -0.00049}) {
        EXPECT_EQ(format_quantity(value), QStringLiteral("0")) << value;
    }
}

// Infinity gets the same dash as NaN.
TEST(FormatQuantityTest, NotANumberIsShownAsMissing) {
    EXPECT_EQ(format_quantity(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
    EXPECT_EQ(format_quantity(std::numeric_limits<double>::infinity()), QStringLiteral("—"));
}

// The unit name serves only while the symbol is empty.
TEST(FormattingTest, UnitLabelPrefersTheSymbol) {
    Material material;
    material.unit_name = QStringLiteral("Caja");
    EXPECT_EQ(unit_label(material), QStringLiteral("Caja"));
    EXPECT_EQ(format_quantity_with_unit(-0.0, material), QStringLiteral("0 Caja"));
    material.unit_symbol = QStringLiteral("cj");
    EXPECT_EQ(format_quantity_with_unit(2.5, material), QStringLiteral("2.5 cj"));
}

TEST(FormattingTest, MovementTypesStartWithACapital) {
    EXPECT_EQ(movement_type_label(MovementType::Entry), QStringLiteral("Entrada"));
    EXPECT_EQ(movement_type_label(MovementType::Exit), QStringLiteral("Salida"));
    EXPECT_EQ(movement_type_label(MovementType::Adjustment), QStringLiteral("Ajuste"));
}

}  // namespace
}  // namespace almacenario

namespace almacenario {
namespace {

// -99 has no whole units, so its sign must not be lost with the zero. The smallest 64-bit value
// has no positive counterpart in its type, so simply negating it would overflow. A currency
// without a symbol here, CHF, keeps its code.
TEST(FormattingTest, MoneyComesFromWholeCentsWithSpanishSeparators) {
    const struct {
        std::int64_t cents;
        const char* currency;
        const char* text;
    } cases[] = {
        {1250, "EUR", "12,50 €"},
        {-110, "EUR", "-1,10 €"},
        {0, "USD", "0,00 $"},
        {123456789, "GBP", "1.234.567,89 £"},
        {100000, "CHF", "1.000,00 CHF"},
        {-99, "EUR", "-0,99 €"},
        {std::numeric_limits<std::int64_t>::min(), "EUR", "-92.233.720.368.547.758,08 €"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(format_money_cents(c.cents, QString::fromLatin1(c.currency)), QString::fromUtf8(c.text))
            << c.cents;
    }
}

}  // namespace
}  // namespace almacenario
