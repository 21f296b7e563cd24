/*
 * Cleans text fields and checks quantities, returning the value to use or throwing
 * ValidationError. Text is trimmed first and measured afterwards, so outer blanks do not count
 * towards a limit. Numbers given as text are parsed and then go through the same checks as plain
 * doubles, with NaN standing for text that cannot be read. The checks are independent: those for
 * sign apply neither the upper bound nor the rounding to thousandths, so a caller that needs these
 * must call them too.
 */
#include "application/text_rules.h"

#include "domain/errors.h"
#include "domain/stock_status.h"

#include <QLocale>
#include <cmath>

namespace almacenario {
namespace {

QString too_long(const QString& subject, int max_length) {
    return QStringLiteral("%1 no puede superar %2 caracteres.").arg(subject).arg(max_length);
}

// The C locale fixes "." as the decimal separator whatever the system language. Group separators
// are rejected, so "1,234" fails and is not read as 1234.
std::optional<double> parse_decimal(const QString& text) {
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

qsizetype character_count(const QString& text) {
    qsizetype count = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A high surrogate followed by a low one is skipped over as a pair; a lone surrogate
        // counts as one character. The size test keeps the look ahead inside the text.
        if (text.at(i).isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
        ++count;
    }
    return count;
}

QString clean_required(const QString& value, const QString& field_name, int max_length) {
    QString cleaned = value.trimmed();
    if (cleaned.isEmpty()) {
        throw ValidationError(QStringLiteral("%1 es obligatorio.").arg(field_name));
    }
    if (character_count(cleaned) > max_length) {
        throw ValidationError(too_long(field_name, max_length));
    }
    return cleaned;
}

QString clean_optional(const std::optional<QString>& value, int max_length) {
    if (!value) {
        return QString();
    }
    QString cleaned = value->trimmed();
    if (character_count(cleaned) > max_length) {
        throw ValidationError(too_long(QStringLiteral("El valor"), max_length));
    }
    return cleaned;
}

std::optional<QString> clean_optional_nullable(const std::optional<QString>& value, int max_length) {
    QString cleaned = clean_optional(value, max_length);
    if (cleaned.isEmpty()) {
        return std::nullopt;
    }
    return cleaned;
}

double validate_non_negative_number(double value, const QString& field_name) {
    // The finite test is needed for NaN, which is not less than zero and would otherwise pass;
    // unreadable text arrives here as NaN.
    if (!std::isfinite(value) || value < 0.0) {
        throw ValidationError(
            QStringLiteral("%1 debe ser un número mayor o igual que cero.").arg(field_name));
    }
    return value;
}

double validate_positive_number(double value, const QString& field_name) {
    if (!std::isfinite(value) || value <= 0.0) {
        throw ValidationError(QStringLiteral("%1 debe ser un número mayor que cero.").arg(field_name));
    }
    return value;
}

double validate_quantity_bound(double value, const QString& field_name) {
    // Written as a negation so that NaN, for which the comparison is false, is refused too.
    if (!(value <= QUANTITY_MAX)) {
        throw ValidationError(QStringLiteral("%1 no puede superar 999999999.").arg(field_name));
    }
    return value;
}

double to_thousandths(double quantity) {
    // For example, 2.3456 becomes 2345.6, rounds to 2346 and comes back as 2.346.
    return std::round(quantity * 1000.0) / 1000.0;
}

double validate_non_negative_number(const QString& text, const QString& field_name) {
    return validate_non_negative_number(parse_decimal(text).value_or(std::nan("")), field_name);
}

double validate_positive_number(const QString& text, const QString& field_name) {
    return validate_positive_number(parse_decimal(text).value_or(std::nan("")), field_name);
}

bool is_whole_quantity(double quantity) {
    return std::isfinite(quantity) && std::fabs(quantity - std::round(quantity)) <= QUANTITY_EPSILON;
}

void ensure_quantity_matches_unit(double quantity, const Unit& unit) {
    if (!unit.allow_decimals && !is_whole_quantity(quantity)) {
        throw ValidationError(
            QStringLiteral("La unidad '%1' no admite cantidades decimales.").arg(unit.name));
    }
}

double quantity_for_unit(double quantity, const Unit& unit) {
    ensure_quantity_matches_unit(quantity, unit);
    // The check above lets through values within QUANTITY_EPSILON of a whole number, so rounding
    // moves the quantity by no more than that tolerance.
    return unit.allow_decimals ? quantity : std::round(quantity);
}

}  // namespace almacenario
