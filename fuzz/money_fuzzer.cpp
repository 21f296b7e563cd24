// Typed amounts from anywhere: the parser must never crash or loop, and whatever it accepts must
// survive its own printing and the trip through whole cents.
#include "application/commercial/decimal.h"
#include "application/commercial/money.h"
#include "domain/errors.h"
#include "fuzz_inputs.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace almacenario::fuzz {

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

int money_input(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<Decimal> parsed = Decimal::parse(text)) {
        // Plain notation may spell out more digits than a numeral may have ("1e64"): only what the
        // parser would take back is compared.
        const QString printed = parsed->to_string();
        const qsizetype digits =
            std::count_if(printed.begin(), printed.end(), [](QChar c) { return c.isDigit(); });
        if (digits <= Decimal::MAX_DIGITS) {
            const std::optional<Decimal> again = Decimal::parse(printed);
            require(again && *again == *parsed);
        }
    }
    try {
        const Money amount = _money(AmountInput(text), QStringLiteral("El importe"));
        require(!amount.is_negative());
        require(amount.quantize(MONEY_EXPONENT) == amount);
        try {
            require(cents_to_money(money_to_cents(amount)) == amount);
        } catch (const ValidationError&) {
            // Too large for whole cents: refused with its message, which is the point.
        }
    } catch (const ValidationError&) {
    }
    try {
        const Percent percent = _percent(AmountInput(text), QStringLiteral("El IVA"));
        require(!percent.is_negative() && percent <= Decimal::from_int(100));
        require(basis_points_to_percent(percent_to_basis_points(percent)) == percent);
    } catch (const ValidationError&) {
    }
    return 0;
}

}  // namespace almacenario::fuzz

// The normal tests replay the stored inputs through the same function (tests/reliability).
#ifndef ALMACENARIO_FUZZ_REGRESSION
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return almacenario::fuzz::money_input(data, size);
}
#endif
