#pragma once

#include "domain/repositories.h"
#include "infrastructure/database/connection.h"

#include <QString>

namespace almacenario {

// How a stock shortfall reads to the user of the store that records the movement.
struct ShortfallMessages {
    QString total;     // the article's total stock would go below zero
    QString location;  // the stock at the movement's location would go below zero
};

// Inserts movements on the caller's connection, inside the caller's transaction, so that a business
// operation can combine them with other rows; the schema's stock triggers check and apply each one.
// A shortfall comes back as InsufficientStockError with the caller's messages; every other failure
// propagates unchanged, for the caller's own translation. One prepared statement serves every insert.
class MovementInserter {
public:
    MovementInserter(Connection& connection, ShortfallMessages messages);

    // Returns the new movement's id.
    Id insert(const NewMovement& movement);

private:
    Connection& connection_;
    Statement statement_;
    ShortfallMessages messages_;
};

// One movement through a MovementInserter.
Id insert_movement(Connection& connection, const NewMovement& movement, const ShortfallMessages& messages);

// The columns of a listed movement: the movement with its article, the article's current balance and
// the location's path. Needs the `location_paths` table of tree_queries in the statement's WITH.
extern const QString LISTED_MOVEMENT_SELECT;

// A row of LISTED_MOVEMENT_SELECT; its resulting stock is left at 0 (it depends on the newer rows) and
// the article's current balance is stored in `balance`.
Movement listed_movement(Statement& row, double& balance);

}  // namespace almacenario
