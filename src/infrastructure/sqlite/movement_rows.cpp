#include "infrastructure/sqlite/movement_rows.h"

#include "domain/errors.h"

#include <utility>

namespace almacenario {

MovementInserter::MovementInserter(Connection& connection, ShortfallMessages messages)
    : connection_(connection),
      statement_(connection.prepare(
          QStringLiteral("INSERT INTO movements (material_id, movement_type, delta, reference, notes,"
                         " location_id) VALUES (?, ?, ?, ?, ?, ?)"))),
      messages_(std::move(messages)) {}

Id MovementInserter::insert(const NewMovement& movement) {
    statement_.reset();
    statement_.bind_all(movement.material_id, stored_word(movement.movement_type), movement.delta,
                        movement.reference, movement.notes, movement.location_id);
    try {
        statement_.run();
    } catch (const SqliteError& error) {
        const QString text = error.message();
        // The location's word first: "stock_insuficiente" is a part of "stock_ubicacion_insuficiente".
        if (error.is_constraint() && text.contains(QLatin1String("stock_ubicacion_insuficiente"))) {
            throw InsufficientStockError(messages_.location);
        }
        if (error.is_constraint() && text.contains(QLatin1String("stock_insuficiente"))) {
            throw InsufficientStockError(messages_.total);
        }
        throw;
    }
    return connection_.last_insert_id();
}

Id insert_movement(Connection& connection, const NewMovement& movement, const ShortfallMessages& messages) {
    return MovementInserter(connection, messages).insert(movement);
}

}  // namespace almacenario
