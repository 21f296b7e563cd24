#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include "domain/stock_status.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/integrity.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <cmath>
#include <unordered_map>
#include <utility>

namespace almacenario {
namespace {

// The movement with its article, the article's current balance and the location path (the location
// tree is computed once per query).
const QString MOVEMENT_SELECT = QStringLiteral(
    "SELECT mv.id, mv.material_id, m.sku, m.name, mv.movement_type, mv.delta, COALESCE(b.quantity, 0),"
    " mv.reference, mv.notes, mv.created_at, mv.location_id, lp.path"
    " FROM movements AS mv"
    " JOIN materials AS m ON m.id = mv.material_id"
    " LEFT JOIN stock_balances AS b ON b.material_id = mv.material_id"
    " LEFT JOIN location_paths AS lp ON lp.id = mv.location_id");

QString movement_query(const QString& condition) {
    return tree_queries::with_recursive({tree_queries::location_paths()}) + MOVEMENT_SELECT + condition;
}

// What a movement read back after its insert adds to the values inserted, but the location's path.
const QString RECORDED_MOVEMENT_QUERY = QStringLiteral(
    "SELECT mv.created_at, m.sku, m.name, COALESCE(b.quantity, 0)"
    " FROM movements AS mv"
    " JOIN materials AS m ON m.id = mv.material_id"
    " LEFT JOIN stock_balances AS b ON b.material_id = mv.material_id"
    " WHERE mv.id = ?1");

double clamp_zero(double quantity) {
    return std::abs(quantity) <= QUANTITY_EPSILON ? 0.0 : quantity;
}

// Reads rows ordered newest first. A row's resulting stock is its article's current balance minus
// the deltas of the article's newer rows, all of which precede it in `rows`.
std::vector<Movement> read_movements(Statement& rows) {
    std::vector<Movement> movements;
    std::unordered_map<Id, double> later_deltas;
    while (rows.step()) {
        Movement movement;
        movement.id = rows.int64(0);
        movement.material_id = rows.int64(1);
        movement.material_sku = rows.text(2);
        movement.material_name = rows.text(3);
        movement.movement_type = stored_movement_type(rows.text(4));
        movement.delta = rows.real(5);
        double& later = later_deltas[movement.material_id];
        movement.resulting_stock = clamp_zero(rows.real(6) - later);
        later += movement.delta;
        movement.reference = rows.text(7);
        movement.notes = rows.text(8);
        movement.created_at = rows.text(9);
        movement.location_id = rows.optional_int64(10);
        movement.location_path = rows.optional_text(11);
        movements.push_back(std::move(movement));
    }
    return movements;
}

}  // namespace

SQLiteStockRepository::SQLiteStockRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

Movement SQLiteStockRepository::add_movement(const NewMovement& movement) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO movements (material_id, movement_type, delta, reference,"
                               " notes, location_id) VALUES (?, ?, ?, ?, ?, ?)"),
                movement.material_id, stored_word(movement.movement_type), movement.delta, movement.reference,
                movement.notes, movement.location_id);
            Movement recorded;
            recorded.id = connection.last_insert_id();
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
            if (movement.location_id) {
                recorded.location_path =
                    tree_queries::path_of(connection, tree_queries::Tree::Locations, *movement.location_id);
            }
            return recorded;
        });
    });
}

std::vector<Movement> SQLiteStockRepository::list_movements(std::optional<Id> material_id, int limit) {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(page_query(material_id.has_value()));
        if (material_id) {
            rows.bind(1, *material_id);
        }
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
