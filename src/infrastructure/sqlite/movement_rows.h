#pragma once

#include "domain/repositories.h"

namespace almacenario {

class Connection;

// Inserts one movement on the caller's connection, inside the caller's transaction, so that a business
// operation can combine it with other rows; the schema's stock triggers check and apply it. Returns the
// new movement's id.
Id insert_movement(Connection& connection, const NewMovement& movement);

}  // namespace almacenario
