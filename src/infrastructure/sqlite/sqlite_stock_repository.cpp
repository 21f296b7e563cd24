/*
 * Records stock movements and lists them with the stock each one left. Callers either give a delta
 * directly or give a target quantity, from which the delta is computed inside the write that
 * inserts it. Single inserts go through record, which completes the result with values read back
 * from the database, while the batch form reuses one inserter and returns just a count. Listings
 * start from the current balance and undo deltas from newest to oldest, so they depend on the
 * order set by page_query.
 */
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include "domain/stock_status.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/integrity.h"
#include "infrastructure/sqlite/movement_rows.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <cmath>
#include <unordered_map>
#include <utility>

namespace almacenario {
namespace {

// The location tree is computed once per query.
QString movement_query(const QString& condition) {
    return tree_queries::with_recursive({tree_queries::location_paths()}) + LISTED_MOVEMENT_SELECT +
           condition;
}

// What a movement read back after its insert adds to the values inserted, but the location's path.
const QString RECORDED_MOVEMENT_QUERY = QStringLiteral(
    "SELECT mv.created_at, m.sku, m.name, COALESCE(b.quantity, 0)"
    " FROM movements AS mv"
    " JOIN materials AS m ON m.id = mv.material_id"
    " LEFT JOIN stock_balances AS b ON b.material_id = mv.material_id"
    " WHERE mv.id = ?1");

// The texts handed to each insert for its two kinds of shortage: the article's total and the stock
// of the chosen location.
const ShortfallMessages SHORTFALL{
    .total = QStringLiteral("La salida solicitada dejaría el stock en negativo."),
    .location = QStringLiteral("La ubicación seleccionada no tiene stock suficiente.")};

double clamp_zero(double quantity) {
    // Floating-point leftovers within the tolerance become exactly 0, so emptied stock does not
    // show as a tiny positive or negative figure.
    return std::abs(quantity) <= QUANTITY_EPSILON ? 0.0 : quantity;
}

// Reads rows ordered newest first. A row's resulting stock is its article's current balance minus
// the deltas of the article's newer rows, all of which precede it in `rows`.
std::vector<Movement> read_movements(Statement& rows) {
    std::vector<Movement> movements;
    std::unordered_map<Id, double> later_deltas;
    while (rows.step()) {
        double balance = 0.0;
        Movement movement = listed_movement(rows, balance);
        // A new article starts at 0.0, and the reference lets the row's own delta be added after
        // its stock is taken. With balance 10 and deltas +3, -2 and +4 from newest to oldest, the
        // rows get 10, 7 and 9.
        double& later = later_deltas[movement.material_id];
        movement.resulting_stock = clamp_zero(balance - later);
        later += movement.delta;
        movements.push_back(std::move(movement));
    }
    return movements;
}

}  // namespace

SQLiteStockRepository::SQLiteStockRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

Movement SQLiteStockRepository::add_movement(const NewMovement& movement) {
    // The translation wraps the whole write, so an error raised by the insert or on finishing the
    // write passes through it.
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) { return record(connection, movement); });
    });
}

std::optional<Movement> SQLiteStockRepository::adjust_to_target(const StockTarget& target) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) -> std::optional<Movement> {
            // Read under the write lock: no other writer can change the total before the insert.
            const double total = total_stock(connection, target.material_id);
            const double delta = target.quantity - total;
            // The article already stands at the target within the tolerance: no movement is
            // written and the caller gets an empty result.
            if (std::fabs(delta) <= QUANTITY_EPSILON) {
                return std::nullopt;
            }
            return record(connection, {.material_id = target.material_id,
                                       .movement_type = MovementType::Adjustment,
                                       .delta = delta,
                                       .reference = target.reference,
                                       .notes = target.notes,
                                       .location_id = target.location_id});
        });
    });
}

std::size_t SQLiteStockRepository::adjust_to_targets(const std::vector<StockTarget>& targets) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            Statement total = connection.prepare(QStringLiteral(
                "SELECT COALESCE((SELECT quantity FROM stock_balances WHERE material_id = ?1), 0)"));
            // One inserter and one total statement serve the whole batch, and all targets share a
            // single write.
            MovementInserter inserter(connection, SHORTFALL);
            std::size_t recorded = 0;
            for (const StockTarget& target : targets) {
                // The total is read again for each target, so a repeated article builds on its
                // earlier adjustment. From a total of 3, targets 5 and then 8 record +2 and +3.
                total.reset();
                total.bind(1, target.material_id);
                total.step();
                const double delta = target.quantity - total.real(0);
                if (std::fabs(delta) <= QUANTITY_EPSILON) {
                    continue;
                }
                inserter.insert({.material_id = target.material_id,
                                 .movement_type = MovementType::Adjustment,
                                 .delta = delta,
                                 .reference = target.reference,
                                 .notes = target.notes,
                                 .location_id = target.location_id});
                // Counts the movements inserted, not the targets received, since targets already
                // met are skipped above.
                ++recorded;
            }
            return recorded;
        });
    });
}

double SQLiteStockRepository::total_stock(Connection& connection, Id material_id) {
    // The outer SELECT has no FROM and so yields exactly one row, even for an article without a
    // balance. That is why the result of step needs no check.
    Statement row = connection.prepare(
        QStringLiteral("SELECT COALESCE((SELECT quantity FROM stock_balances WHERE material_id = ?1), 0)"));
    row.bind(1, material_id);
    row.step();
    return row.real(0);
}

Movement SQLiteStockRepository::record(Connection& connection, const NewMovement& movement) {
    Movement recorded;
    // The insert comes first: the read-back needs the new id and a balance that already includes
    // this movement.
    recorded.id = insert_movement(connection, movement, SHORTFALL);
    recorded.material_id = movement.material_id;
    recorded.movement_type = movement.movement_type;
    recorded.delta = movement.delta;
    recorded.reference = movement.reference;
    recorded.notes = movement.notes;
    recorded.location_id = movement.location_id;
    // Only what the caller did not give: the time stamp, the article's texts, the balance the
    // triggers just applied (the new row is its article's newest) and the location's path,
    // walked up from that location.
    {
        Statement row = connection.prepare(RECORDED_MOVEMENT_QUERY);
        row.bind(1, recorded.id);
        row.step();
        recorded.created_at = row.text(0);
        recorded.material_sku = row.text(1);
        recorded.material_name = row.text(2);
        recorded.resulting_stock = clamp_zero(row.real(3));
    }
    // Without a location there is no path to build, and location_path keeps its initial value.
    if (movement.location_id) {
        recorded.location_path =
            tree_queries::path_of(connection, tree_queries::Tree::Locations, *movement.location_id);
    }
    return recorded;
}

std::vector<Movement> SQLiteStockRepository::list_movements(std::optional<Id> material_id, int limit) {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(page_query(material_id.has_value()));
        if (material_id) {
            rows.bind(1, *material_id);
        }
        // The limit is number 2 in both forms of the query. Without an article ?1 does not appear
        // in the text and nothing is bound to it.
        rows.bind(2, limit);
        return read_movements(rows);
    });
}

QString SQLiteStockRepository::page_query(bool one_article) {
    // Walks the (material_id, id) index or the primary key backwards and stops after the page.
    return movement_query(one_article
                              ? QStringLiteral(" WHERE mv.material_id = ?1 ORDER BY mv.id DESC LIMIT ?2")
                              : QStringLiteral(" ORDER BY mv.id DESC LIMIT ?2"));
}

}  // namespace almacenario
