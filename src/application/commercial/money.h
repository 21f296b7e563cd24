#pragma once

#include "application/commercial/decimal.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace almacenario {

// Money is a Decimal with two decimals; percentages too (21.00 means 21 %).
using Money = Decimal;
using Percent = Decimal;

inline constexpr int MONEY_EXPONENT = -2;    // quantum 0.01
inline constexpr int PERCENT_EXPONENT = -2;  // quantum 0.01
Money money_quant();
Percent default_vat();  // 21.00

// The one message for any amount, total or cost that does not fit a signed 64-bit count of cents.
inline const QString AMOUNT_TOO_LARGE = QStringLiteral("El importe supera el máximo admitido.");

// A number as a caller hands it over: already exact, a text typed by a user, an integer, or a double
// (read by its shortest round-trip decimal form, so the double nearest 1.005 is 1.005).
class AmountInput {
public:
    AmountInput(Decimal value) : value_(std::move(value)) {}
    AmountInput(QString text) : value_(std::move(text)) {}
    AmountInput(const char* text) : value_(QString::fromUtf8(text)) {}
    AmountInput(double value) : value_(value) {}
    AmountInput(int value) : value_(static_cast<std::int64_t>(value)) {}
    AmountInput(std::int64_t value) : value_(value) {}

    const std::variant<Decimal, QString, double, std::int64_t>& value() const { return value_; }

private:
    std::variant<Decimal, QString, double, std::int64_t> value_;
};

// The exact number; "{field} no es válido." for anything that is not a decimal numeral after trimming
// and turning every comma into a point (also infinities, not-a-number and absurdly long numerals).
Decimal _decimal(const AmountInput& value, const QString& field);
// Not negative ("{field} no puede ser negativo.", tested before rounding), then rounded to 0.01 half up.
Money _money(const AmountInput& value, const QString& field);
// Between 0 and 100 ("{field} debe estar entre 0 y 100.", tested before rounding), then rounded to 0.01.
Percent _percent(const AmountInput& value, const QString& field);

// amount × 100 rounded half up to a whole number; AMOUNT_TOO_LARGE when it does not fit 64 bits.
std::int64_t money_to_cents(const Money& amount);
Money cents_to_money(std::int64_t cents);
std::optional<Money> cents_to_money(std::optional<std::int64_t> cents);
std::int64_t percent_to_basis_points(const Percent& percent);
Percent basis_points_to_percent(std::int64_t points);

// The shortest decimal text that reads back as `value` ("1.005", "1e-05").
QString shortest_decimal_text(double value);

}  // namespace almacenario
