#pragma once

#include "application/commercial/money.h"

#include <optional>

namespace almacenario {

inline const QString INPUT_MODE_NET = QStringLiteral("net");
inline const QString INPUT_MODE_GROSS = QStringLiteral("gross");

struct PriceCalculation {
    Money net;
    Money gross;
    Percent vat_percent;
    QString input_mode;  // "net" or "gross": which of the two was given

    Money vat_amount() const { return (gross - net).quantize(MONEY_EXPONENT); }
};

// A price as typed: only the amount named by `input_mode` is read.
struct PriceInput {
    std::optional<AmountInput> net{};
    std::optional<AmountInput> gross{};
    AmountInput vat_percent = default_vat();
    QString input_mode = INPUT_MODE_NET;
};

// Net ⇄ gross prices and discounts, each result rounded to the cent half up.
class PriceCalculator {
public:
    static PriceCalculation calculate(const PriceInput& input);
    static Money apply_discount(const AmountInput& net, const AmountInput& discount_percent);
};

}  // namespace almacenario
