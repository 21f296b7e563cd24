#include "infrastructure/sqlite/movement_rows.h"

#include "infrastructure/database/connection.h"

namespace almacenario {

Id insert_movement(Connection& connection, const NewMovement& movement) {
    connection.execute(
        QStringLiteral("INSERT INTO movements (material_id, movement_type, delta, reference, notes,"
                       " location_id) VALUES (?, ?, ?, ?, ?, ?)"),
        movement.material_id, stored_word(movement.movement_type), movement.delta, movement.reference, movement.notes,
        movement.location_id);
    return connection.last_insert_id();
}

}  // namespace almacenario
