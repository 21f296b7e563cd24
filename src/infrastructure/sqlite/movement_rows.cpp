/*
 * Writes movement rows and reads them back for listings. An insert runs one prepared statement,
 * and a constraint failure carrying a stock trigger's word becomes InsufficientStockError with the
 * wording given by the store that records the movement. For listings, the SELECT text and the
 * function that decodes its rows form a pair joined only by column position.
 */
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
    // SQLite refuses new bindings on a statement that has run and not been reset, so this comes
    // first for the second and later inserts, also after one that failed.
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
    // SQLite restores this value when a trigger ends, so rows inserted by the stock triggers do
    // not hide the movement's id.
    return connection_.last_insert_id();
}

// The left joins keep movements that have no balance row, listed with balance 0, or no location,
// whose path is then NULL.
const QString LISTED_MOVEMENT_SELECT = QStringLiteral(
    "SELECT mv.id, mv.material_id, m.sku, m.name, mv.movement_type, mv.delta, COALESCE(b.quantity, 0),"
    " mv.reference, mv.notes, mv.created_at, mv.location_id, lp.path"
    " FROM movements AS mv"
    " JOIN materials AS m ON m.id = mv.material_id"
    " LEFT JOIN stock_balances AS b ON b.material_id = mv.material_id"
    " LEFT JOIN location_paths AS lp ON lp.id = mv.location_id");

// The indexes follow the column order of LISTED_MOVEMENT_SELECT, so both must change together.
Movement listed_movement(Statement& row, double& balance) {
    Movement movement;
    movement.id = row.int64(0);
    movement.material_id = row.int64(1);
    movement.material_sku = row.text(2);
    movement.material_name = row.text(3);
    movement.movement_type = stored_movement_type(row.text(4));
    movement.delta = row.real(5);
    balance = row.real(6);
    movement.reference = row.text(7);
    movement.notes = row.text(8);
    movement.created_at = row.text(9);
    movement.location_id = row.optional_int64(10);
    movement.location_path = row.optional_text(11);
    return movement;
}

Id insert_movement(Connection& connection, const NewMovement& movement, const ShortfallMessages& messages) {
    return MovementInserter(connection, messages).insert(movement);
}

}  // namespace almacenario
