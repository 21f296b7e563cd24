/*
 * Turns amounts and percentages given as text, doubles or integers into exact Decimals, and
 * converts them to and from whole hundredths held as 64-bit integers. All input meets in
 * `_decimal`; `_money` and `_percent` add a range check on the exact value and then round to two
 * decimals. Input that fails raises ValidationError with a message that starts with the caller's
 * field name.
 */
#include "application/commercial/money.h"

#include "domain/errors.h"

#include <charconv>
#include <cmath>

namespace almacenario {
namespace {

QString invalid(const QString& field) {
    return QStringLiteral("%1 no es válido.").arg(field);
}

std::int64_t whole_hundredths(const Decimal& value) {
    // Rounding to a whole number first means an empty result can only be a value outside 64 bits.
    // For example 12.345 becomes 1234.5 and then 1235.
    const std::optional<std::int64_t> units = (value * Decimal::from_int(100)).quantize(0).to_int64();
    if (!units) {
        throw ValidationError(AMOUNT_TOO_LARGE);
    }
    return *units;
}

}  // namespace

Money money_quant() {
    return Decimal::from_int(1, MONEY_EXPONENT);
}

Percent default_vat() {
    return Decimal::from_int(2100, PERCENT_EXPONENT);
}

QString shortest_decimal_text(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer is ample. No
    // terminator is written, hence the explicit length.
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

Decimal _decimal(const AmountInput& input, const QString& field) {
    const auto& value = input.value();
    if (const Decimal* exact = std::get_if<Decimal>(&value)) {
        return *exact;
    }
    QString text;
    if (const QString* typed = std::get_if<QString>(&value)) {
        text = *typed;
    } else if (const double* real = std::get_if<double>(&value)) {
        if (!std::isfinite(*real)) {
            throw ValidationError(invalid(field));
        }
        text = shortest_decimal_text(*real);
    } else {
        text = QString::number(std::get<std::int64_t>(value));
    }
    // "1,5" reads as 1.5, while "1.234,50" ends up with two points and is refused.
    text = text.trimmed().replace(u',', u'.');
    const std::optional<Decimal> parsed = Decimal::parse(text);
    if (!parsed) {
        throw ValidationError(invalid(field));
    }
    return *parsed;
}

Money _money(const AmountInput& value, const QString& field) {
    const Decimal amount = _decimal(value, field);
    if (amount.is_negative()) {
        throw ValidationError(QStringLiteral("%1 no puede ser negativo.").arg(field));
    }
    return amount.quantize(MONEY_EXPONENT);
}

Percent _percent(const AmountInput& value, const QString& field) {
    const Decimal percent = _decimal(value, field);
    // 100.004 is refused here although it would round to 100.00.
    if (percent.is_negative() || percent > Decimal::from_int(100)) {
        throw ValidationError(QStringLiteral("%1 debe estar entre 0 y 100.").arg(field));
    }
    return percent.quantize(PERCENT_EXPONENT);
}

std::int64_t money_to_cents(const Money& amount) {
    return whole_hundredths(amount);
}

Money cents_to_money(std::int64_t cents) {
    return Decimal::from_int(cents, MONEY_EXPONENT);
}

std::optional<Money> cents_to_money(std::optional<std::int64_t> cents) {
    if (!cents) {
        return std::nullopt;
    }
    return cents_to_money(*cents);
}

std::int64_t percent_to_basis_points(const Percent& percent) {
    return whole_hundredths(percent);
}

Percent basis_points_to_percent(std::int64_t points) {
    return Decimal::from_int(points, PERCENT_EXPONENT);
}

}  // namespace almacenario
