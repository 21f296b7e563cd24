/*
 * Derives the net price from the gross one or the reverse, and takes percentage discounts off a
 * price. Input goes through `_money` and `_percent` first, so the arithmetic starts from checked
 * values of two decimals, and its result is rounded again.
 */
#include "application/commercial/price_calculator.h"

#include "domain/errors.h"

namespace almacenario {
namespace {

const Decimal HUNDRED = Decimal::from_int(100);

}  // namespace

PriceCalculation PriceCalculator::calculate(const PriceInput& input) {
    const Percent vat = _percent(input.vat_percent, QStringLiteral("El IVA"));
    const Decimal factor = Decimal::from_int(1) + vat.divided_by(HUNDRED);
    PriceCalculation result{.net = {}, .gross = {}, .vat_percent = vat, .input_mode = input.input_mode};
    if (input.input_mode == INPUT_MODE_NET) {
        if (!input.net) {
            throw ValidationError(QStringLiteral("Indica el precio sin IVA."));
        }
        result.net = _money(*input.net, QStringLiteral("El precio sin IVA"));
        result.gross = (result.net * factor).quantize(MONEY_EXPONENT);
    } else if (input.input_mode == INPUT_MODE_GROSS) {
        if (!input.gross) {
            throw ValidationError(QStringLiteral("Indica el precio con IVA."));
        }
        result.gross = _money(*input.gross, QStringLiteral("El precio con IVA"));
        // The factor is at least 1, so the division is always defined. The given side is kept and
        // the pair need not multiply back: at 21 %, gross 10.00 gives net 8.26, while 8.26 × 1.21
        // is 9.99.
        result.net = result.gross.divided_by(factor).quantize(MONEY_EXPONENT);
    } else {
        throw ValidationError(QStringLiteral("El origen del precio debe ser «net» o «gross»."));
    }
    return result;
}

Money PriceCalculator::apply_discount(const AmountInput& net, const AmountInput& discount_percent) {
    const Money base = _money(net, QStringLiteral("El precio"));
    const Percent discount = _percent(discount_percent, QStringLiteral("El descuento"));
    return (base * (Decimal::from_int(1) - discount.divided_by(HUNDRED))).quantize(MONEY_EXPONENT);
}

}  // namespace almacenario
