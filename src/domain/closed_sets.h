#pragma once

#include <QString>
#include <optional>

namespace almacenario {

// The closed sets of the program. Inside the program they are enum values; the database stores each
// as a Spanish lower-case word, converted here and nowhere else.

enum class MovementType { Entry, Exit, Adjustment };
enum class StockStatus { Out, Low, Ok };
enum class CountStatus { Open, Closed, Cancelled };

// "entrada", "salida", "ajuste".
QString stored_word(MovementType type);
// "agotado", "bajo", "correcto".
QString stored_word(StockStatus status);
// "abierto", "cerrado", "cancelado".
QString stored_word(CountStatus status);

// The value stored as `word`, or nothing for a word outside the set.
std::optional<MovementType> movement_type_from_word(const QString& word);
std::optional<StockStatus> stock_status_from_word(const QString& word);
std::optional<CountStatus> count_status_from_word(const QString& word);

// A value read back from the database; a word outside the set means a damaged row
// (std::runtime_error), since the schema admits only the three words.
MovementType stored_movement_type(const QString& word);
CountStatus stored_count_status(const QString& word);

}  // namespace almacenario
