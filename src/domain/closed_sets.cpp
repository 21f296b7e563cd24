/*
 * Converts three enums to the words the database stores, and back. Each enum has one constant
 * table that both directions scan, so a value is written and read with the same word. The
 * functions that return an optional leave an unknown word to their caller, while
 * stored_movement_type and stored_count_status build on them and throw instead.
 */
#include "domain/closed_sets.h"

#include <array>
#include <stdexcept>
#include <utility>

namespace almacenario {
namespace {

template <typename Enum, std::size_t N>
QString word_of(const std::array<std::pair<Enum, const char*>, N>& words, Enum value) {
    for (const auto& [candidate, word] : words) {
        if (candidate == value) {
            return QString::fromLatin1(word);
        }
    }
    // Reached only by a value that has no row in its table, such as an enumerator added without
    // one; the caller then gets a null string, not an error.
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> value_of(const std::array<std::pair<Enum, const char*>, N>& words, const QString& word) {
    // The match is exact: "Entrada" or "entrada " with a trailing space finds nothing.
    for (const auto& [value, candidate] : words) {
        if (word == QLatin1String(candidate)) {
            return value;
        }
    }
    return std::nullopt;
}

// Saved rows hold these words, so changing one here makes the existing rows unreadable.
constexpr std::array<std::pair<MovementType, const char*>, 3> MOVEMENT_WORDS{{
    {MovementType::Entry, "entrada"},
    {MovementType::Exit, "salida"},
    {MovementType::Adjustment, "ajuste"},
}};

constexpr std::array<std::pair<StockStatus, const char*>, 3> STOCK_STATUS_WORDS{{
    {StockStatus::Out, "agotado"},
    {StockStatus::Low, "bajo"},
    {StockStatus::Ok, "correcto"},
}};

constexpr std::array<std::pair<CountStatus, const char*>, 3> COUNT_STATUS_WORDS{{
    {CountStatus::Open, "abierto"},
    {CountStatus::Closed, "cerrado"},
    {CountStatus::Cancelled, "cancelado"},
}};

}  // namespace

QString stored_word(MovementType type) {
    return word_of(MOVEMENT_WORDS, type);
}
QString stored_word(StockStatus status) {
    return word_of(STOCK_STATUS_WORDS, status);
}

QString stored_word(CountStatus status) {
    return word_of(COUNT_STATUS_WORDS, status);
}

std::optional<MovementType> movement_type_from_word(const QString& word) {
    return value_of(MOVEMENT_WORDS, word);
}
std::optional<StockStatus> stock_status_from_word(const QString& word) {
    return value_of(STOCK_STATUS_WORDS, word);
}

std::optional<CountStatus> count_status_from_word(const QString& word) {
    return value_of(COUNT_STATUS_WORDS, word);
}

MovementType stored_movement_type(const QString& word) {
    if (const auto type = movement_type_from_word(word)) {
        return *type;
    }
    // This is not an InventoryError, so a handler for business errors does not catch it.
    throw std::runtime_error(
        QStringLiteral("Tipo de movimiento desconocido en la base de datos: %1.").arg(word).toStdString());
}

CountStatus stored_count_status(const QString& word) {
    if (const auto status = count_status_from_word(word)) {
        return *status;
    }
    throw std::runtime_error(
        QStringLiteral("Estado de recuento desconocido en la base de datos: %1.").arg(word).toStdString());
}

}  // namespace almacenario
