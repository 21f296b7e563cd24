/*
 * Pins the exact decimal arithmetic behind prices, from parsing user input to the running average
 * cost of stock. Amounts are parsed and rounded to two decimals, turned into whole cents and
 * percentages into basis points, and the trade calculations then work on those integers. Most
 * tests walk a table of cases and compare text, so a refused input is checked by its message just
 * as an accepted one is by its amount. The cost tests differ: they feed each returned state into
 * the next line, so the order of their steps matters.
 */
#include "application/commercial/money.h"
#include "application/commercial/price_calculator.h"
#include "application/commercial/trade_calculations.h"
#include "domain/errors.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace almacenario {
namespace {

using testing::error_message;

// Label that opens the validation messages, which is why the expected texts below start with "El
// precio".
const QString FIELD = QStringLiteral("El precio");

// The rounded text, or the message of the ValidationError raised instead.
template <typename Body>
QString outcome(Body&& body) {
    // Only ValidationError becomes text; another exception type escapes and fails the test.
    try {
        return body().to_string();
    } catch (const ValidationError& error) {
        return error.message();
    }
}

// One input goes through both parsers because they differ in range: a percentage also has an upper
// limit of 100, and answers a negative value with the range message.
struct ParseCase {
    const char* name;
    AmountInput input;
    QString money;    // what _money gives
    QString percent;  // what _percent gives
};

TEST(Money, ParsingRoundingAndRefusals) {
    const QString invalid = QStringLiteral("El precio no es válido.");
    const QString negative = QStringLiteral("El precio no puede ser negativo.");
    const QString range = QStringLiteral("El precio debe estar entre 0 y 100.");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Range and sign are tested on the value as given, before rounding: 100.004 would round to
    // 100.00 but is refused as a percentage, and -0.004 is refused although it would round to
    // zero. A comma or a point may mark decimals, but not both. The double 1.005 is stored
    // slightly below that value, so rounding its binary form would give 1.00; going through its
    // shortest decimal text gives 1.01.
    const ParseCase cases[] = {
        {"decimal comma", "12,5", "12.50", "12.50"},
        {"surrounding blanks", " 7 ", "7.00", "7.00"},
        {"half a cent rounds up", "0,005", "0.01", "0.01"},
        {"below half a cent", "0.004", "0.00", "0.00"},
        {"sign tested before rounding", "-0.004", negative, range},
        {"negative zero is zero", "-0", "0.00", "0.00"},
        {"thousands separators", "1.234,56", invalid, invalid},
        {"letters", "abc", invalid, invalid},
        {"empty", "", invalid, invalid},
        {"only a point", ".", invalid, invalid},
        {"inner blank", "1 000", invalid, invalid},
        {"exponent without digits", "1e", invalid, invalid},
        {"infinity text", "inf", invalid, invalid},
        {"infinity double", inf, invalid, invalid},
        {"nan double", nan, invalid, invalid},
        {"exponent", "1e2", "100.00", "100.00"},
        {"trailing point", "1.", "1.00", "1.00"},
        {"leading point", ".5", "0.50", "0.50"},
        {"plus sign", "+3", "3.00", "3.00"},
        {"double by its shortest form", 1.005, "1.01", "1.01"},
        {"integer", 42, "42.00", "42.00"},
        {"exact decimal", *Decimal::parse(u"2.345"), "2.35", "2.35"},
        {"huge exponent neither allocates nor loops", "1e999999999", invalid, invalid},
        {"tiny exponent", "1e-999999999", invalid, invalid},
        {"too many digits", QString(65, QLatin1Char('9')), invalid, invalid},
        {"hundred", "100", "100.00", "100.00"},
        {"above 100 by less than half a hundredth", "100,004", "100.00", range},
        {"below 100 by exactly half a hundredth", "99,995", "100.00", "100.00"},
        {"above range", "120", "120.00", range},
        {"minus one", "-1", negative, range},
    };
    for (const ParseCase& c : cases) {
        // Names the failing row in the output, since all rows share the same two assertions.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outcome([&] { return _money(c.input, FIELD); }), c.money);
        EXPECT_EQ(outcome([&] { return _percent(c.input, FIELD); }), c.percent);
    }
}

// A basis point is a hundredth of a percent, so 21 % is 2100 and 10.50 % is 1050, which keeps two
// decimals in an integer.
TEST(Money, CentsAndBasisPoints) {
    EXPECT_EQ(money_to_cents(*Decimal::parse(u"1.005")), 101);  // half a cent rounds up
    EXPECT_EQ(money_to_cents(*Decimal::parse(u"12.34")), 1234);
    EXPECT_EQ(cents_to_money(0).to_string(), QStringLiteral("0.00"));
    EXPECT_EQ(cents_to_money(-5).to_string(), QStringLiteral("-0.05"));
    // An absent amount stays absent instead of turning into zero.
    EXPECT_FALSE(cents_to_money(std::optional<std::int64_t>()).has_value());
    EXPECT_EQ(percent_to_basis_points(_percent(21, FIELD)), 2100);
    EXPECT_EQ(basis_points_to_percent(1050).to_string(), QStringLiteral("10.50"));
    // An amount beyond a 64-bit count of cents is refused, never wrapped.
    EXPECT_EQ(error_message<ValidationError>([] { money_to_cents(_money("1e20", FIELD)); }),
              AMOUNT_TOO_LARGE);
    // The largest count of cents that fits, 9223372036854775807, must still be accepted: the limit
    // itself is inside the range.
    EXPECT_EQ(money_to_cents(_money("92233720368547758.07", FIELD)),
              std::numeric_limits<std::int64_t>::max());
}

// Two rounding rules live side by side: arithmetic keeps 28 significant digits and rounds ties to
// even, while quantize rounds ties away from zero.
TEST(Money, DecimalContextAndSignOfZero) {
    const Decimal one = Decimal::from_int(1);
    EXPECT_EQ(one.divided_by(Decimal::from_int(3)).to_string(),
              QStringLiteral("0.3333333333333333333333333333"));
    // The digits go on as 6, so the 28th is rounded up to 7.
    EXPECT_EQ(Decimal::from_int(2).divided_by(Decimal::from_int(3)).to_string(),
              QStringLiteral("0.6666666666666666666666666667"));
    // The second argument of from_int is a power of ten: 165 with -2 is 1.65, and 1.65 / 15 =
    // 0.11.
    EXPECT_EQ(Decimal::from_int(165, -2).divided_by(Decimal::from_int(15)), Decimal::from_int(11, -2));
    // 28 significant digits: the 29th is rounded half to even.
    const Decimal long_value = *Decimal::parse(u"1000000000000000000000000000.5");
    // Parsing keeps all 29 digits; adding zero is what applies the rounding. The tie goes to the
    // even neighbour, so ...000.5 falls to ...000 while ...001.5 rises to ...002.
    EXPECT_EQ((long_value + Decimal()).to_string(), QStringLiteral("1000000000000000000000000000"));
    EXPECT_EQ((*Decimal::parse(u"1000000000000000000000000001.5") + Decimal()).to_string(),
              QStringLiteral("1000000000000000000000000002"));
    // No negative zero anywhere: "-0.00" never appears.
    EXPECT_EQ(Decimal::parse(u"-0.00")->to_string(), QStringLiteral("0.00"));
    // The value rounds to zero from below, which is where a sign could survive.
    EXPECT_EQ(Decimal::parse(u"-0.004")->quantize(-2).to_string(), QStringLiteral("0.00"));
    EXPECT_EQ((Decimal::from_int(5, -2) - Decimal::from_int(5, -2)).to_string(), QStringLiteral("0.00"));
    EXPECT_EQ(Decimal::parse(u"-0.005")->quantize(-2).to_string(),
              QStringLiteral("-0.01"));  // ties away from 0
}

// Fields left out of the input keep their defaults, and the expected amounts rely on them: 21 %
// VAT and net mode.
struct PriceCase {
    const char* name;
    PriceInput input;
    QString expected;  // "net gross vat_amount" or the error message
};

TEST(PriceCalculatorTest, NetGrossAndTheirErrors) {
    // The given side is rounded to cents first, the other is derived from it, and the VAT is their
    // difference. Gross 10.00 gives 10 / 1.21 = 8.2645, so net 8.26 and VAT 1.74; starting from
    // net 8.26 gives 9.9946, so gross 9.99. The two modes are therefore not inverses. Net 0.994 at
    // 100 % becomes 0.99 and then 1.98, whereas doubling the unrounded value would give 1.99.
    const PriceCase cases[] = {
        {"net 1 at 21", {.net = 1, .vat_percent = 21}, "1.00 1.21 0.21"},
        {"gross 1.21 at 21", {.gross = "1.21", .vat_percent = 21, .input_mode = "gross"}, "1.00 1.21 0.21"},
        {"gross 1.00 at 21", {.gross = "1.00", .input_mode = "gross"}, "0.83 1.00 0.17"},
        {"gross 0.01", {.gross = "0.01", .input_mode = "gross"}, "0.01 0.01 0.00"},
        {"gross 10.00 is not a round trip", {.gross = "10", .input_mode = "gross"}, "8.26 10.00 1.74"},
        {"net 8.26", {.net = "8.26"}, "8.26 9.99 1.73"},
        {"net rounded to cents before VAT", {.net = "0.994", .vat_percent = 100}, "0.99 1.98 0.99"},
        {"VAT 0", {.net = "3.33", .vat_percent = 0}, "3.33 3.33 0.00"},
        {"VAT 100", {.gross = "2", .vat_percent = 100, .input_mode = "gross"}, "1.00 2.00 1.00"},
        {"mode in capitals",
         {.net = 1, .input_mode = "NET"},
         "El origen del precio debe ser «net» o «gross»."},
        {"bad VAT reported first",
         {.net = 1, .vat_percent = "x", .input_mode = "NET"},
         "El IVA no es válido."},
        {"VAT out of range", {.net = 1, .vat_percent = "100,004"}, "El IVA debe estar entre 0 y 100."},
        {"net mode reads only net", {.gross = 1}, "Indica el precio sin IVA."},
        {"gross mode reads only gross", {.net = 1, .input_mode = "gross"}, "Indica el precio con IVA."},
        {"negative net", {.net = "-1"}, "El precio sin IVA no puede ser negativo."},
        {"bad gross", {.gross = "1,2,3", .input_mode = "gross"}, "El precio con IVA no es válido."},
    };
    for (const PriceCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString got;
        try {
            // Either the three amounts or the error message ends up in got, so a case that should
            // fail but succeeds still shows up as a mismatch.
            const PriceCalculation price = PriceCalculator::calculate(c.input);
            got =
                price.net.to_string() + " " + price.gross.to_string() + " " + price.vat_amount().to_string();
            EXPECT_EQ(price.input_mode, c.input.input_mode);
        } catch (const ValidationError& error) {
            got = error.message();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(PriceCalculatorTest, Discounts) {
    EXPECT_EQ(PriceCalculator::apply_discount("10.00", 15).to_string(), QStringLiteral("8.50"));
    // 0.99 less 33.33 % is 0.660033, rounded to 0.66.
    EXPECT_EQ(PriceCalculator::apply_discount("0.99", "33.33").to_string(), QStringLiteral("0.66"));
    EXPECT_EQ(PriceCalculator::apply_discount("5", 100).to_string(), QStringLiteral("0.00"));
    // Both arguments are invalid here; the price is reported first.
    EXPECT_EQ(error_message<ValidationError>([] { PriceCalculator::apply_discount("-1", 101); }),
              QStringLiteral("El precio no puede ser negativo."));
    EXPECT_EQ(error_message<ValidationError>([] { PriceCalculator::apply_discount("1", 101); }),
              QStringLiteral("El descuento debe estar entre 0 y 100."));
}

// VAT and discount are in basis points, so 2100 means 21 %; the amounts are whole cents.
struct LineCase {
    const char* name;
    std::int64_t unit_cents;
    double quantity;
    std::int64_t vat_bp;
    std::int64_t discount_bp;
    std::int64_t net, vat, gross;
};

TEST(TradeCalculations, LineTotalsInWholeCents) {
    // The net is rounded after the discount, VAT is taken from that net and rounded again, and
    // gross is their sum. First row: 99 x 3 = 297, less 10 % is 267.3, so 267; 21 % of it is
    // 56.07, so 56; gross 323. Second row: 150 less 33 % is exactly 100.5, which rounds up to 101.
    const LineCase cases[] = {
        {"discount then VAT on the rounded net", 99, 3, 2100, 1000, 267, 56, 323},
        {"exact net ends in half a cent", 100, 1.5, 2100, 3300, 101, 21, 122},
        {"VAT of 1.05 cents", 5, 1, 2100, 0, 5, 1, 6},
        {"fractional quantity by its decimal form", 333, 0.1, 2100, 0, 33, 7, 40},
        {"half a cent from a fraction", 1, 0.5, 0, 0, 1, 0, 1},
        {"VAT 100", 1000, 2.5, 10000, 0, 2500, 2500, 5000},
        {"full discount", 1999, 7, 2100, 10000, 0, 0, 0},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        const LineTotals totals = line_totals(c.unit_cents, c.quantity, c.vat_bp, c.discount_bp);
        EXPECT_EQ(totals.net_cents, c.net);
        EXPECT_EQ(totals.vat_cents, c.vat);
        EXPECT_EQ(totals.gross_cents, c.gross);
    }
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    // Here the net alone overflows, at about 1.5 times the maximum.
    EXPECT_EQ(error_message<ValidationError>([&] { line_totals(max / 2, 3, 0, 0); }), AMOUNT_TOO_LARGE);
    // The net fits at about 0.75 times the maximum; adding 100 % VAT is what pushes the gross over
    // the limit.
    EXPECT_EQ(error_message<ValidationError>([&] { line_totals(max / 2, 1.5, 10000, 0); }), AMOUNT_TOO_LARGE);
    EXPECT_EQ(error_message<ValidationError>([&] { line_totals(100, 1e300, 0, 0); }), AMOUNT_TOO_LARGE);
}

// Follows one pool of stock, a quantity and its total cost in cents, through a chain of documents.
// Every expected number depends on the steps before it, so inserting or moving a step changes the
// rest.
TEST(TradeCalculations, WeightedAverageSequence) {
    CostState state;
    // Carries the state forward and returns the whole line, so a step can be checked for its own
    // cost and for the pool it leaves.
    auto step = [&](DocumentType type, double quantity, std::int64_t net) {
        const LineCost cost = cost_line(type, state, quantity, net);
        state = cost.next;
        return cost;
    };
    // Purchases add to the pool and leave both cost basis and result empty, not zero.
    EXPECT_FALSE(step(DocumentType::Compra, 10, 100).cost_basis_cents);
    EXPECT_FALSE(step(DocumentType::Compra, 5, 65).result_cents);
    EXPECT_EQ(state.quantity, 15);
    EXPECT_EQ(state.cost_cents, 165);
    LineCost sale = step(DocumentType::Venta, 3, 60);
    // The average is 165 / 15 = 11 cents, so 3 units cost 33 and the result is 60 - 33 = 27.
    EXPECT_EQ(sale.cost_basis_cents, 33);
    EXPECT_EQ(sale.result_cents, 27);
    EXPECT_EQ(state.cost_cents, 132);
    LineCost loss = step(DocumentType::Perdida, 1, 0);
    // A loss leaves at the same average and brings in nothing, so its result is minus its cost.
    EXPECT_EQ(loss.cost_basis_cents, 11);
    EXPECT_EQ(loss.result_cents, -11);
    EXPECT_EQ(state.quantity, 11);
    EXPECT_EQ(state.cost_cents, 121);
    // Manual entries raised the stock beyond the pool: the cost is capped at what the pool holds.
    LineCost big_sale = step(DocumentType::Venta, 20, 500);
    // Twenty units at 11 would cost 220, but only 121 remain; the result is 500 - 121 = 379 and
    // the quantity stops at 0 instead of -9.
    EXPECT_EQ(big_sale.cost_basis_cents, 121);
    EXPECT_EQ(big_sale.result_cents, 379);
    EXPECT_EQ(state.quantity, 0);
    EXPECT_EQ(state.cost_cents, 0);
    // An empty pool costs nothing; a purchase return has no result.
    LineCost empty_sale = step(DocumentType::Venta, 2, 80);
    EXPECT_EQ(empty_sale.cost_basis_cents, 0);
    EXPECT_EQ(empty_sale.result_cents, 80);
    // The customer return refills the empty pool with 4 units worth 100 cents, so the next unit
    // out costs 25.
    step(DocumentType::DevolucionVenta, 4, 100);
    LineCost purchase_return = step(DocumentType::DevolucionCompra, 1, 0);
    EXPECT_EQ(purchase_return.cost_basis_cents, 25);
    EXPECT_FALSE(purchase_return.result_cents);
}

TEST(TradeCalculations, LeftoverCentsDropWhenTheQuantityReachesZero) {
    // 3 units for 1.00: selling one at a time takes 0.33, 0.34 (average of 0.67 / 2 rounded), then the rest.
    CostState state{3, 100};
    state = cost_line(DocumentType::Venta, state, 1, 0).next;
    EXPECT_EQ(state.cost_cents, 67);
    // 67 / 2 = 33.5 rounds up to 34, which leaves 33 for the last unit.
    state = cost_line(DocumentType::Venta, state, 1, 0).next;
    EXPECT_EQ(state.cost_cents, 33);
    // Selling 1 - 1e-12 out of 1 leaves a trace of floating-point noise, which must count as zero
    // stock and so carry no cost.
    const LineCost last = cost_line(DocumentType::Venta, {1, 34}, 1 - 1e-12, 0);
    EXPECT_EQ(last.next.quantity, 0);
    EXPECT_EQ(last.next.cost_cents, 0);  // the cent left over is dropped
    // The pool is 5 cents short of the maximum, so adding 10 would overflow; the purchase is
    // refused.
    EXPECT_EQ(error_message<ValidationError>([] {
                  cost_line(DocumentType::Compra, {1, std::numeric_limits<std::int64_t>::max() - 5}, 1, 10);
              }),
              AMOUNT_TOO_LARGE);
}

}  // namespace
}  // namespace almacenario
