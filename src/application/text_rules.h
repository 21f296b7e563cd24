#pragma once

#include "domain/records.h"

#include <QString>
#include <optional>

namespace almacenario {

// Input cleaning shared by the catalogue and inventory services. Every failure is a ValidationError
// (or, for the unit check, a ValidationError naming the unit) with a finished Spanish sentence.
// Lengths are counted in characters (Unicode code points), never in UTF-16 units or bytes.

// Number of Unicode code points in `text` (a surrogate pair counts once).
qsizetype character_count(const QString& text);

// Trimmed text; "{field_name} es obligatorio." when empty, "{field_name} no puede superar {max}
// caracteres." when too long. `field_name` names the field with its article ("El nombre de la unidad").
QString clean_required(const QString& value, const QString& field_name, int max_length);

// Trimmed text, absent becoming empty; "El valor no puede superar {max} caracteres." when too long.
QString clean_optional(const std::optional<QString>& value, int max_length);

// As clean_optional, but an empty result becomes absent.
std::optional<QString> clean_optional_nullable(const std::optional<QString>& value, int max_length);

// The value when finite and >= 0; otherwise "{field_name} debe ser un número mayor o igual que cero.".
double validate_non_negative_number(double value, const QString& field_name);
// The value when finite and > 0; otherwise "{field_name} debe ser un número mayor que cero.".
double validate_positive_number(double value, const QString& field_name);

// The largest quantity, minimum stock or stock target the program takes, the interface's own limit.
// Balances are kept within it as well: there a double still tells thousandths apart exactly.
inline constexpr double QUANTITY_MAX = 999'999'999.0;

// The value when it does not exceed QUANTITY_MAX; otherwise "{field_name} no puede superar 999999999.".
double validate_quantity_bound(double value, const QString& field_name);

// Quantities are kept to thousandths, as the interface enters them (half away from zero).
double to_thousandths(double quantity);

// Text forms: the trimmed text is read as a decimal number ("." as separator, optional sign and
// exponent); text that is not a number fails with the same message as an out-of-range value.
double validate_non_negative_number(const QString& text, const QString& field_name);
double validate_positive_number(const QString& text, const QString& field_name);

// True when `quantity` lies within QUANTITY_EPSILON of a whole number.
bool is_whole_quantity(double quantity);

// "La unidad '{name}' no admite cantidades decimales." when the unit refuses decimals and the
// quantity is not whole.
void ensure_quantity_matches_unit(double quantity, const Unit& unit);

// As ensure_quantity_matches_unit, and returns the quantity to record: for a unit without decimals
// the whole number it stands for, so tolerated 1e-9 errors never accumulate into fractional stock.
double quantity_for_unit(double quantity, const Unit& unit);

}  // namespace almacenario
