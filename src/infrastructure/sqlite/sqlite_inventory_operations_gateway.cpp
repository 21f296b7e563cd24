/*
 * Carries out physical stock counts, resolves scanned codes to an article or a location, and
 * gathers the data for label sheets. A count is a session row with its lines: start_count stores
 * the expected quantities, later calls fill in the counted ones, and finalize_count turns the gaps
 * against current stock into adjustment movements, while cancel_count ends the session without
 * any. No count state is held in memory, so the calls that change a session first check in the
 * tables that it is still open. Changes run inside database_->write under
 * translating_count_errors, and queries inside database_->read.
 */
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"

#include "application/operations/scan_payload.h"
#include "domain/errors.h"
#include "domain/stock_status.h"
#include "domain/text_folding.h"
#include "infrastructure/database/database.h"
#include "infrastructure/files/label_sheet_writer.h"
#include "infrastructure/sqlite/movement_rows.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace almacenario {
namespace {

const QString SESSION_NOT_FOUND = QStringLiteral("El recuento indicado no existe.");
const QString LINE_NOT_FOUND = QStringLiteral("La línea de recuento no existe.");
// The same text answers the status tests made here and the refusal translated in
// throw_count_error, so the user reads one message whichever of them stops the change.
const QString NOT_OPEN = QStringLiteral("El recuento ya no está abierto.");
const QString ALL_LOCATIONS = QStringLiteral("Todas las ubicaciones");
const QString NO_LOCATION = QStringLiteral("Sin ubicación");

// ---- database rule failures ----

const ShortfallMessages COUNT_SHORTFALL{
    .total = QStringLiteral("El recuento dejaría el stock total en negativo."),
    .location = QStringLiteral("La ubicación no tiene stock suficiente para aplicar el recuento.")};

// Turns a constraint failure into a domain error by looking for fixed words in the SQLite message;
// the first match wins. The two rule names must stay identical to the text that the database
// raises. If they drift apart, the failure falls through to the last line and the user sees the
// raw message.
[[noreturn]] void throw_count_error(const SqliteError& error) {
    const QString text = error.message();
    // Stock shortfalls are translated where the adjustments are inserted.
    if (text.contains(QLatin1String("recuento_linea_cerrada"))) {
        throw ConflictError(NOT_OPEN);
    }
    if (text.contains(QLatin1String("recuentos_inmutables"))) {
        throw ConflictError(QStringLiteral("Los recuentos cerrados no pueden eliminarse."));
    }
    if (text.contains(QLatin1String("FOREIGN KEY constraint failed"))) {
        throw ConflictError(QStringLiteral("La operación entra en conflicto con datos relacionados."));
    }
    // The one case reported as a ValidationError: a CHECK refuses the values themselves, while the
    // other cases are clashes with the state of stored data.
    if (text.contains(QLatin1String("CHECK constraint failed"))) {
        throw ValidationError(QStringLiteral("Los datos del recuento no cumplen las reglas de integridad."));
    }
    throw ConflictError(text);
}

// Runs the body and hands back its result. The methods place this wrapper outside
// database_->write, so a SqliteError raised by write itself is translated as well as one raised by
// a statement in the body.
template <typename F>
auto translating_count_errors(F&& body) {
    try {
        return std::forward<F>(body)();
    } catch (const SqliteError& error) {
        if (error.is_constraint()) {
            throw_count_error(error);
        }
        // Reached for failures that are not constraints, such as a busy database; a bare throw
        // passes on the original exception unchanged.
        throw;
    }
}

// ---- location paths: the names from the root down, joined by " > " ----

struct LocationNode {
    // Absent for a root location, which is what normally ends the walk in walk_path.
    std::optional<Id> parent_id;
    QString name;
};

using NodeLookup = std::function<std::optional<LocationNode>(Id)>;

// Walks up from `location_id`. A parent that does not exist ends the chain; a loop stops at the
// first location met twice, whose name then stands first. Absent when the location does not exist.
std::optional<QString> walk_path(Id location_id, const NodeLookup& lookup) {
    QStringList names;
    std::unordered_set<Id> seen;
    std::optional<Id> current = location_id;
    while (current) {
        const std::optional<LocationNode> node = lookup(*current);
        if (!node) {
            break;
        }
        // The name goes in before the loop test, which is why a repeated location shows twice.
        // With A under B and B under A, a walk from A builds "A", "B > A" and "A > B > A", and the
        // second visit to A stops it. Without that test the walk would never end.
        names.prepend(node->name);
        if (!seen.insert(*current).second) {
            break;
        }
        current = node->parent_id;
    }
    // The list is empty only when the very first lookup failed; a parent missing higher up still
    // leaves the names collected so far.
    if (names.isEmpty()) {
        return std::nullopt;
    }
    return names.join(PATH_SEPARATOR);
}

// Every location, read once for listings.
class LocationTree {
public:
    // One query loads the whole table, so a listing needs no further query for each level of each
    // path. The tree is a snapshot: build it in the same callback as the rows it serves, since
    // later changes to locations do not reach it.
    explicit LocationTree(Connection& connection) {
        Statement rows = connection.prepare(QStringLiteral("SELECT id, parent_id, name FROM locations"));
        while (rows.step()) {
            nodes_.emplace(rows.int64(0), LocationNode{rows.optional_int64(1), rows.text(2)});
        }
    }

    std::optional<QString> path(Id location_id) const {
        return walk_path(location_id, [this](Id id) -> std::optional<LocationNode> {
            const auto found = nodes_.find(id);
            return found == nodes_.end() ? std::nullopt : std::optional<LocationNode>(found->second);
        });
    }

private:
    std::unordered_map<Id, LocationNode> nodes_;
};

// The path of one location, walking up from it only.
std::optional<QString> location_path(Connection& connection, Id location_id) {
    // One prepared statement serves every level of the walk. The lambda may hold it by reference
    // because walk_path has finished before the statement goes out of scope.
    Statement row = connection.prepare(QStringLiteral("SELECT parent_id, name FROM locations WHERE id = ?"));
    return walk_path(location_id, [&row](Id id) -> std::optional<LocationNode> {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // must come before the bind from the second level on; at the first level it does nothing.
        row.reset();
        row.bind(1, id);
        if (!row.step()) {
            return std::nullopt;
        }
        return LocationNode{row.optional_int64(0), row.text(1)};
    });
}

using PathOf = std::function<std::optional<QString>(Id)>;

// ---- sessions ----

const QString SESSION_SELECT = QStringLiteral(
    "SELECT s.id, s.scope_location_id, s.status, s.notes, s.started_at, s.closed_at,"
    " (SELECT COUNT(*) FROM stock_count_lines WHERE session_id = s.id),"
    " (SELECT COUNT(counted_quantity) FROM stock_count_lines WHERE session_id = s.id),"
    " (SELECT COUNT(*) FROM stock_count_lines WHERE session_id = s.id AND counted_quantity IS NOT NULL"
    "  AND abs(counted_quantity - expected_quantity) > 0.000000001)"
    " FROM stock_count_sessions AS s");

// The column numbers follow the order of SESSION_SELECT, so a change there must be matched here.
// Passing path_of in lets the same reader serve a single session, through location_path, and a
// listing, through LocationTree.
StockCountSession read_session(const Statement& row, const PathOf& path_of) {
    StockCountSession session;
    session.id = row.int64(0);
    session.scope_location_id = row.optional_int64(1);
    session.status = stored_count_status(row.text(2));
    session.notes = row.text(3);
    session.started_at = row.text(4);
    session.closed_at = row.optional_text(5);
    // COUNT over the counted column skips nulls, so total minus counted is the number of lines
    // still pending. Ten lines, seven of them counted and two of those off from the expected
    // figure, give 10, 7 and 2.
    session.total_lines = static_cast<int>(row.int64(6));
    session.counted_lines = static_cast<int>(row.int64(7));
    session.difference_lines = static_cast<int>(row.int64(8));
    const std::optional<QString> scope_path =
        session.scope_location_id ? path_of(*session.scope_location_id) : std::nullopt;
    session.scope_path = scope_path.value_or(ALL_LOCATIONS);
    return session;
}

StockCountSession fetch_session(Connection& connection, Id session_id) {
    Statement row = connection.prepare(SESSION_SELECT + QStringLiteral(" WHERE s.id = ?"));
    row.bind(1, session_id);
    if (!row.step()) {
        throw NotFoundError(SESSION_NOT_FOUND);
    }
    return read_session(row, [&connection](Id id) { return location_path(connection, id); });
}

struct SessionState {
    CountStatus status;
    std::optional<Id> scope_location_id;
};

// The session's status and scope; it must exist and be open.
SessionState open_session(Connection& connection, Id session_id) {
    Statement row = connection.prepare(
        QStringLiteral("SELECT status, scope_location_id FROM stock_count_sessions WHERE id = ?"));
    row.bind(1, session_id);
    if (!row.step()) {
        throw NotFoundError(SESSION_NOT_FOUND);
    }
    SessionState state{stored_count_status(row.text(0)), row.optional_int64(1)};
    // Closed and cancelled sessions are refused alike. Callers run this inside their own write
    // callback before the first change; fill_pending_with_expected, finalize_count and
    // cancel_count drop the returned state and use the call purely as a check.
    if (state.status != CountStatus::Open) {
        throw ConflictError(NOT_OPEN);
    }
    return state;
}

// ---- lines ----

const QString LINE_SELECT = QStringLiteral(
    "SELECT l.id, l.session_id, l.material_id, m.sku, m.name, COALESCE(u.symbol, ''), l.location_id,"
    " l.expected_quantity, l.counted_quantity, l.adjustment_movement_id"
    " FROM stock_count_lines AS l"
    " JOIN materials AS m ON m.id = l.material_id"
    " LEFT JOIN units AS u ON u.id = m.unit_id");

// Reads the columns by their position in LINE_SELECT, so both must change together.
StockCountLine read_line(const Statement& row, const PathOf& path_of) {
    StockCountLine line;
    line.id = row.int64(0);
    line.session_id = row.int64(1);
    line.material_id = row.int64(2);
    line.material_sku = row.text(3);
    line.material_name = row.text(4);
    line.unit_symbol = row.text(5);
    line.location_id = row.optional_int64(6);
    // A line without location gets the fixed text, while a location id that leads to no path gives
    // an empty string, so the two cases can be told apart.
    line.location_path = line.location_id ? path_of(*line.location_id).value_or(QString()) : NO_LOCATION;
    line.expected_quantity = row.real(7);
    // Null means not counted yet, which is not a count of 0. Expected 5 and counted 0 give a
    // difference of -5, whereas null leaves both fields as constructed.
    if (!row.is_null(8)) {
        line.counted_quantity = row.real(8);
        line.difference = *line.counted_quantity - line.expected_quantity;
    }
    line.adjustment_movement_id = row.optional_int64(9);
    return line;
}

StockCountLine fetch_line(Connection& connection, Id line_id) {
    Statement row = connection.prepare(LINE_SELECT + QStringLiteral(" WHERE l.id = ?"));
    row.bind(1, line_id);
    if (!row.step()) {
        throw NotFoundError(LINE_NOT_FOUND);
    }
    return read_line(row, [&connection](Id id) { return location_path(connection, id); });
}

// Stock of the article that no per-location row holds: its total less the sum of those rows.
const QString UNLOCATED_STOCK = QStringLiteral(
    "COALESCE((SELECT quantity FROM stock_balances WHERE material_id = %1), 0)"
    " - COALESCE((SELECT SUM(quantity) FROM material_location_balances WHERE material_id = %1), 0)");

// Lines of a new count. Per-location rows give a line each; an article without any row gets one at
// its usual location expecting 0; and stock held at no location (an article's total above the sum
// of its rows) gets a line without location, so counting the goods where they are never adds
// them a second time.
const QString ALL_LOCATIONS_LINES = QStringLiteral(
    "INSERT INTO stock_count_lines (session_id, material_id, location_id, expected_quantity)"
    " SELECT ?1, material_id, location_id, expected FROM ("
    "  SELECT b.material_id, b.location_id, b.quantity AS expected"
    "  FROM material_location_balances AS b JOIN materials AS m ON m.id = b.material_id"
    "  WHERE m.active = 1"
    "  UNION ALL"
    "  SELECT m.id, m.location_id, 0 FROM materials AS m"
    "  WHERE m.active = 1 AND m.location_id IS NOT NULL"
    "  AND NOT EXISTS (SELECT 1 FROM material_location_balances AS b WHERE b.material_id = m.id)"
    "  UNION ALL"
    "  SELECT m.id, NULL, max(COALESCE(s.quantity, 0) - COALESCE(l.quantity, 0), 0)"
    "  FROM materials AS m"
    "  LEFT JOIN stock_balances AS s ON s.material_id = m.id"
    "  LEFT JOIN (SELECT material_id, SUM(quantity) AS quantity FROM material_location_balances"
    "             GROUP BY material_id) AS l ON l.material_id = m.id"
    "  WHERE m.active = 1"
    "  AND ((l.material_id IS NULL AND m.location_id IS NULL)"
    "       OR COALESCE(s.quantity, 0) - COALESCE(l.quantity, 0) > 0.000000001)"
    " ) ORDER BY material_id, location_id");

// The same within the subtree of location ?2; stock held at no location is counted with the
// articles whose usual location lies in the subtree.
QString scoped_lines() {
    // The usual location gets a line expecting 0 whenever the article has no row there, even if it
    // has rows elsewhere; the whole-store statement adds that line only for articles without any
    // row. Take an article whose usual location A is in scope, with 4 units at B outside the scope
    // and a total of 6. It gets a line at A expecting 0 and a line without location expecting 2,
    // and the 4 units at B are left out.
    return tree_queries::with_recursive({tree_queries::location_subtree(QStringLiteral("?2"))}) +
           QStringLiteral(
               "INSERT INTO stock_count_lines (session_id, material_id, location_id, expected_quantity)"
               " SELECT ?1, material_id, location_id, expected FROM ("
               "  SELECT b.material_id, b.location_id, b.quantity AS expected"
               "  FROM material_location_balances AS b JOIN materials AS m ON m.id = b.material_id"
               "  WHERE m.active = 1 AND b.location_id IN (SELECT id FROM location_subtree)"
               "  UNION ALL"
               "  SELECT m.id, m.location_id, 0 FROM materials AS m"
               "  WHERE m.active = 1 AND m.location_id IN (SELECT id FROM location_subtree)"
               "  AND NOT EXISTS (SELECT 1 FROM material_location_balances AS b"
               "                  WHERE b.material_id = m.id AND b.location_id = m.location_id)"
               "  UNION ALL"
               "  SELECT m.id, NULL, COALESCE(s.quantity, 0) - COALESCE(l.quantity, 0)"
               "  FROM materials AS m"
               "  LEFT JOIN stock_balances AS s ON s.material_id = m.id"
               "  LEFT JOIN (SELECT material_id, SUM(quantity) AS quantity FROM material_location_balances"
               "             GROUP BY material_id) AS l ON l.material_id = m.id"
               "  WHERE m.active = 1 AND m.location_id IN (SELECT id FROM location_subtree)"
               "  AND COALESCE(s.quantity, 0) - COALESCE(l.quantity, 0) > 0.000000001"
               " ) ORDER BY material_id, location_id");
}

// ---- labels ----

// The ids as one JSON array, read with json_each: one statement, however many ids.
QString json_ids(const std::vector<Id>& ids) {
    QStringList items;
    items.reserve(static_cast<qsizetype>(ids.size()));
    for (const Id id : ids) {
        items.append(QString::number(id));
    }
    // Ids 3 and 5 give [3,5]; an empty list gives [], from which json_each yields no rows. Whole
    // numbers need no quoting or escaping.
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

// Returns the labels sorted by name, not in the order of the ids given. Articles are not filtered
// on their active flag, so inactive ones get labels too.
std::vector<MaterialLabelData> read_material_labels(Connection& connection, const std::vector<Id>& ids) {
    const LocationTree tree(connection);
    Statement rows = connection.prepare(
        QStringLiteral("SELECT sku, name, COALESCE(barcode, ''), location_id FROM materials"
                       " WHERE id IN (SELECT value FROM json_each(?1))"
                       " ORDER BY name COLLATE NOCASE, sku COLLATE NOCASE, id"));
    rows.bind(1, json_ids(ids));
    std::vector<MaterialLabelData> labels;
    while (rows.step()) {
        // The path starts empty and stays so for an article without a usual location.
        MaterialLabelData label{rows.text(0), rows.text(1), rows.text(2), {}};
        if (const std::optional<Id> location = rows.optional_int64(3)) {
            label.location_path = tree.path(*location).value_or(QString());
        }
        labels.push_back(std::move(label));
    }
    // IN returns an article once however often its id is listed, so this comparison relies on
    // distinct ids: 3 given twice yields one label against two ids and ends in the error. An empty
    // list passes and returns no labels.
    if (labels.size() < ids.size()) {
        throw NotFoundError(QStringLiteral("Alguno de los artículos seleccionados ya no existe."));
    }
    return labels;
}

}  // namespace

SQLiteInventoryOperationsGateway::SQLiteInventoryOperationsGateway(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

StockCountSession SQLiteInventoryOperationsGateway::start_count(std::optional<Id> scope_location_id,
                                                                const QString& notes) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            // Only the presence of a row matters here. The test shares one write callback with the
            // insert below, which is how this method keeps to one open session at a time.
            if (connection.query_int64(
                    QStringLiteral("SELECT 1 FROM stock_count_sessions WHERE status = ? LIMIT 1"),
                    stored_word(CountStatus::Open))) {
                throw ConflictError(QStringLiteral(
                    "Ya existe un recuento físico abierto. Continúalo o cancélalo antes de iniciar otro."));
            }
            if (scope_location_id) {
                // The optional keeps the cases apart: no row means the location does not exist,
                // and 0 means that it exists but is inactive. Each has its own error.
                const std::optional<std::int64_t> active = connection.query_int64(
                    QStringLiteral("SELECT active FROM locations WHERE id = ?"), *scope_location_id);
                if (!active) {
                    throw NotFoundError(QStringLiteral("La ubicación seleccionada no existe."));
                }
                if (*active == 0) {
                    throw ConflictError(QStringLiteral("La ubicación seleccionada está inactiva."));
                }
            }
            connection.execute(QStringLiteral("INSERT INTO stock_count_sessions (scope_location_id, status, "
                                              "notes) VALUES (?, ?, ?)"),
                               scope_location_id, stored_word(CountStatus::Open), notes);
            // The id must be taken before the lines are inserted, because each further insert
            // moves SQLite's last row id on.
            const Id session_id = connection.last_insert_id();
            if (scope_location_id) {
                connection.execute(scoped_lines(), session_id, *scope_location_id);
            } else {
                // An active article with a total of 10, no location rows and usual location A gets
                // two lines: A expecting 0, and no location expecting 10. Counting 10 at A and 0
                // without location then gives adjustments of +10 and -10 at closing, so the total
                // stays at 10.
                connection.execute(ALL_LOCATIONS_LINES, session_id);
            }
            // Reading the session back brings in the line totals and the start time, neither of
            // which the insert supplies.
            return fetch_session(connection, session_id);
        });
    });
}

std::vector<StockCountSession> SQLiteInventoryOperationsGateway::list_count_sessions(int limit) {
    return database_->read([&](Connection& connection) {
        const LocationTree tree(connection);
        // The comparison in ORDER BY yields 1 or 0, so an open session comes first and the rest
        // follow from the newest id down. With 7 closed, 6 open and 5 closed the order is 6, 7, 5.
        // The open one therefore survives even a limit of 1.
        Statement rows = connection.prepare(
            SESSION_SELECT + QStringLiteral(" ORDER BY s.status = ?1 DESC, s.id DESC LIMIT ?2"));
        rows.bind_all(stored_word(CountStatus::Open), limit);
        std::vector<StockCountSession> sessions;
        while (rows.step()) {
            sessions.push_back(read_session(rows, [&tree](Id id) { return tree.path(id); }));
        }
        return sessions;
    });
}

StockCountSession SQLiteInventoryOperationsGateway::get_count_session(Id session_id) {
    return database_->read([&](Connection& connection) { return fetch_session(connection, session_id); });
}

std::vector<StockCountLine> SQLiteInventoryOperationsGateway::list_count_lines(Id session_id) {
    return database_->read([&](Connection& connection) {
        // Without this test an unknown session would look the same as a session that has no lines,
        // since both select nothing.
        if (!connection.query_int64(QStringLiteral("SELECT 1 FROM stock_count_sessions WHERE id = ?"),
                                    session_id)) {
            throw NotFoundError(SESSION_NOT_FOUND);
        }
        const LocationTree tree(connection);
        // Lines are grouped by location id, not by path, and SQLite sorts nulls first, so lines
        // without location lead the list.
        Statement rows = connection.prepare(
            LINE_SELECT +
            QStringLiteral(" WHERE l.session_id = ?"
                           " ORDER BY l.location_id, m.name COLLATE NOCASE, m.sku COLLATE NOCASE"));
        rows.bind(1, session_id);
        std::vector<StockCountLine> lines;
        while (rows.step()) {
            lines.push_back(read_line(rows, [&tree](Id id) { return tree.path(id); }));
        }
        return lines;
    });
}

Unit SQLiteInventoryOperationsGateway::count_line_unit(Id line_id) {
    // The session's status plays no part here, so the unit can also be read for a line of a closed
    // or cancelled count.
    return database_->read([&](Connection& connection) {
        Statement row = connection.prepare(
            QStringLiteral("SELECT u.id, u.name, u.symbol, u.allow_decimals FROM stock_count_lines AS l"
                           " JOIN materials AS m ON m.id = l.material_id JOIN units AS u ON u.id = m.unit_id"
                           " WHERE l.id = ?"));
        row.bind(1, line_id);
        if (!row.step()) {
            throw NotFoundError(LINE_NOT_FOUND);
        }
        Unit unit;
        unit.id = row.int64(0);
        unit.name = row.text(1);
        unit.symbol = row.text(2);
        unit.allow_decimals = row.boolean(3);
        return unit;
    });
}

StockCountLine SQLiteInventoryOperationsGateway::set_counted_quantity(Id line_id, double quantity) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            // The caller gives only a line id, so the status is reached through a join instead of
            // open_session. No row means that the line does not exist; any status other than open
            // means that the count is over.
            const std::optional<QString> status = connection.query_text(
                QStringLiteral("SELECT s.status FROM stock_count_lines AS l"
                               " JOIN stock_count_sessions AS s ON s.id = l.session_id WHERE l.id = ?"),
                line_id);
            if (!status) {
                throw NotFoundError(LINE_NOT_FOUND);
            }
            if (stored_count_status(*status) != CountStatus::Open) {
                throw ConflictError(NOT_OPEN);
            }
            // A second call for the same line replaces the earlier figure and its time. Stock is
            // not touched until finalize_count.
            connection.execute(QStringLiteral("UPDATE stock_count_lines SET counted_quantity = ?,"
                                              " counted_at = CURRENT_TIMESTAMP WHERE id = ?"),
                               quantity, line_id);
            return fetch_line(connection, line_id);
        });
    });
}

int SQLiteInventoryOperationsGateway::fill_pending_with_expected(Id session_id) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            open_session(connection, session_id);
            // Lines already counted keep their figures, because only null ones are updated. With
            // ten lines and seven counted this fills three, and calling it again fills none.
            connection.execute(
                QStringLiteral("UPDATE stock_count_lines SET counted_quantity = expected_quantity,"
                               " counted_at = CURRENT_TIMESTAMP"
                               " WHERE session_id = ? AND counted_quantity IS NULL"),
                session_id);
            // Must follow the update directly, as another changing statement would replace the
            // figure.
            return connection.changes();
        });
    });
}

StockCountLine SQLiteInventoryOperationsGateway::ensure_count_line(Id session_id, Id material_id) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            const SessionState session = open_session(connection, session_id);
            // Two rows are enough to tell whether the choice is ambiguous, so the query stops
            // there. One line is returned as it is, with any count it already holds; two mean that
            // the article is spread over locations and a scan alone cannot pick one; none leads to
            // a new line below.
            Statement existing =
                connection.prepare(QStringLiteral("SELECT id FROM stock_count_lines WHERE session_id = ? AND "
                                                  "material_id = ? ORDER BY id LIMIT 2"));
            existing.bind_all(session_id, material_id);
            std::vector<Id> lines;
            while (existing.step()) {
                lines.push_back(existing.int64(0));
            }
            if (lines.size() > 1) {
                throw ConflictError(
                    QStringLiteral("El artículo está repartido entre varias ubicaciones del recuento. "
                                   "Selecciona manualmente "
                                   "la línea correcta."));
            }
            if (lines.size() == 1) {
                return fetch_line(connection, lines.front());
            }

            // An inactive article is refused only when a new line would be needed; one that
            // already has a line in the count has been returned above.
            Statement material = connection.prepare(
                QStringLiteral("SELECT location_id FROM materials WHERE id = ? AND active = 1"));
            material.bind(1, material_id);
            if (!material.step()) {
                throw NotFoundError(QStringLiteral("El artículo escaneado no existe o está inactivo."));
            }
            const std::optional<Id> location_id = material.optional_int64(0);
            if (session.scope_location_id) {
                // In a scoped count the article's usual location must lie in the subtree of the
                // scope. An article without a usual location is therefore refused here, while a
                // count of all locations accepts it.
                const bool inside =
                    location_id &&
                    connection.query_int64(
                        tree_queries::with_recursive({tree_queries::location_subtree(QStringLiteral("?1"))}) +
                            QStringLiteral("SELECT 1 FROM location_subtree WHERE id = ?2"),
                        *session.scope_location_id, *location_id);
                if (!inside) {
                    throw ConflictError(
                        QStringLiteral("El artículo no pertenece a la ubicación del recuento."));
                }
            }
            double expected = 0.0;
            if (location_id) {
                Statement balance =
                    connection.prepare(QStringLiteral("SELECT quantity FROM material_location_balances WHERE "
                                                      "material_id = ? AND location_id = ?"));
                balance.bind_all(material_id, *location_id);
                // No balance row at the usual location means that nothing is recorded there, so
                // the new line expects 0.
                expected = balance.step() ? balance.real(0) : 0.0;
            } else {
                // QString::arg replaces both places marked %1, and since each becomes ?1, the
                // single bind below serves both subqueries. The select has no FROM clause, so it
                // yields exactly one row and the step needs no test.
                Statement unlocated =
                    connection.prepare(QStringLiteral("SELECT ") + UNLOCATED_STOCK.arg(QStringLiteral("?1")));
                unlocated.bind(1, material_id);
                unlocated.step();
                // If the location rows add up to more than the total, the difference is negative,
                // and the line expects 0 instead. A total of 5 with rows adding up to 7 gives -2,
                // stored as 0.
                expected = std::max(unlocated.real(0), 0.0);
            }
            connection.execute(QStringLiteral("INSERT INTO stock_count_lines"
                                              " (session_id, material_id, location_id, expected_quantity)"
                                              " VALUES (?, ?, ?, ?)"),
                               session_id, material_id, location_id, expected);
            return fetch_line(connection, connection.last_insert_id());
        });
    });
}

// Closes an open count whose lines are all counted. It reads every line with its present stock,
// inserts an adjustment for each line that is off, links that movement to the line, and marks the
// session closed at the end.
StockCountSession SQLiteInventoryOperationsGateway::finalize_count(Id session_id) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            open_session(connection, session_id);
            // One uncounted line is enough to refuse, because reading its null quantity as a
            // number would pass for a count of 0. A session without lines gets through and closes
            // with no movement.
            if (connection.query_int64(
                    QStringLiteral("SELECT 1 FROM stock_count_lines"
                                   " WHERE session_id = ? AND counted_quantity IS NULL LIMIT 1"),
                    session_id)) {
                throw ConflictError(QStringLiteral(
                    "Quedan materiales sin contar. Cuenta todas las líneas o usa «Igualar pendientes»."));
            }
            struct Closing {
                Id line_id;
                Id material_id;
                std::optional<Id> location_id;
                double expected;
                double counted;
                double current;
            };
            // A line's stock at closing: its location's quantity, or for a line without location the
            // stock held at no location. Adjusting one line never changes another line's figure.
            Statement rows = connection.prepare(
                QStringLiteral(
                    "SELECT l.id, l.material_id, l.location_id, l.expected_quantity, l.counted_quantity,"
                    " CASE WHEN l.location_id IS NULL THEN ") +
                UNLOCATED_STOCK.arg(QStringLiteral("l.material_id")) +
                QStringLiteral(
                    " ELSE COALESCE((SELECT quantity FROM material_location_balances AS b"
                    "  WHERE b.material_id = l.material_id AND b.location_id = l.location_id), 0) END"
                    " FROM stock_count_lines AS l WHERE l.session_id = ? ORDER BY l.id"));
            rows.bind(1, session_id);
            // The rows are collected first so that the select has finished before the first
            // movement is inserted; every figure is then the stock as it stood before any
            // adjustment.
            std::vector<Closing> closings;
            while (rows.step()) {
                closings.push_back({rows.int64(0), rows.int64(1), rows.optional_int64(2), rows.real(3),
                                    rows.real(4), rows.real(5)});
            }

            // One inserter serves all lines and carries the shortfall messages for counts, which
            // is why throw_count_error does not deal with them.
            MovementInserter movements(connection, COUNT_SHORTFALL);
            Statement link = connection.prepare(
                QStringLiteral("UPDATE stock_count_lines SET adjustment_movement_id = ? WHERE id = ?"));
            const QString reference = QStringLiteral("RECUENTO-") + QString::number(session_id);
            for (const Closing& line : closings) {
                // The adjustment is measured against stock at closing, not against the expected
                // figure. If a line expected 10, two units left during the count and 9 were
                // counted, current is 8 and the adjustment is +1, although the line itself shows a
                // difference of -1. Using the expected figure would undo the movements made since
                // the start.
                const double delta = line.counted - line.current;
                // Gaps this small come from floating-point arithmetic, not from goods. Such a line
                // gets no movement, and its adjustment_movement_id is not set.
                if (std::fabs(delta) <= QUANTITY_EPSILON) {
                    continue;
                }
                // The note records the stock at closing, which the line itself does not store;
                // without it the size of the adjustment could not be explained from the line's
                // expected and counted figures.
                const QString notes = QStringLiteral("Ajuste por recuento físico. Teórico inicial: ") +
                                      general_number(line.expected) + QStringLiteral("; stock al cierre: ") +
                                      general_number(line.current) + QStringLiteral("; contado: ") +
                                      general_number(line.counted) + QLatin1Char('.');
                const Id movement_id = movements.insert({.material_id = line.material_id,
                                                         .movement_type = MovementType::Adjustment,
                                                         .delta = delta,
                                                         .reference = reference,
                                                         .notes = notes,
                                                         .location_id = line.location_id});
                // The statement is reused for each line, and SQLite accepts new bindings only
                // after a reset.
                link.reset();
                link.bind_all(movement_id, line.line_id);
                link.run();
            }
            // The status changes last, so every line is linked to its movement while the session
            // is still open.
            connection.execute(QStringLiteral("UPDATE stock_count_sessions SET status = ?,"
                                              " closed_at = CURRENT_TIMESTAMP WHERE id = ?"),
                               stored_word(CountStatus::Closed), session_id);
            return fetch_session(connection, session_id);
        });
    });
}

StockCountSession SQLiteInventoryOperationsGateway::cancel_count(Id session_id) {
    return translating_count_errors([&] {
        return database_->write([&](Connection& connection) {
            open_session(connection, session_id);
            // The lines and any quantities already counted stay as they are, and no movement is
            // inserted. closed_at is set here as well, so it marks the end of a cancelled count
            // too, and start_count can then open another.
            connection.execute(QStringLiteral("UPDATE stock_count_sessions SET status = ?,"
                                              " closed_at = CURRENT_TIMESTAMP WHERE id = ?"),
                               stored_word(CountStatus::Cancelled), session_id);
            return fetch_session(connection, session_id);
        });
    });
}

// Turns scanned text into one match. Text that names a location is looked up only among locations;
// other text is tried as an article first, and a plain code then also as a location. If nothing
// matches, a NotFoundError is thrown.
ScanMatch SQLiteInventoryOperationsGateway::resolve_scan(const QString& value) {
    const ScanTarget target = parse_scan_text(value);
    return database_->read([&](Connection& connection) {
        // Expects a row of location_select, with id, code and name in that order. A location
        // without code gives an empty code, and its own name stands in if no path can be built.
        const auto location_match = [&](Statement& row) {
            const Id id = row.int64(0);
            return ScanMatch{SCAN_LOCATION, id, row.optional_text(1).value_or(QString()),
                             location_path(connection, id).value_or(row.text(2))};
        };
        const QString location_select = QStringLiteral("SELECT id, code, name FROM locations ");
        const QString location_missing = QStringLiteral("La ubicación escaneada no existe.");

        // Both kinds end inside this block, so a location label never falls through to an article
        // that happens to share its code.
        if (target.kind == ScanTarget::Kind::LocationId || target.kind == ScanTarget::Kind::LocationCode) {
            Statement row = connection.prepare(
                location_select +
                (target.kind == ScanTarget::Kind::LocationId
                     ? QStringLiteral("WHERE id = ?")
                     : QStringLiteral("WHERE code = ? COLLATE NOCASE ORDER BY id LIMIT 1")));
            if (target.kind == ScanTarget::Kind::LocationId) {
                row.bind(1, target.location_id);
            } else {
                row.bind(1, target.code);
            }
            if (!row.step()) {
                throw NotFoundError(location_missing);
            }
            return location_match(row);
        }

        // A SKU match outranks a barcode match. If the code is the barcode of article 4 and the
        // SKU of article 9, the result is 9, although 4 has the lower id; the id decides only
        // between equals. Inactive articles match too, and it is ensure_count_line that refuses
        // them when a line must be added.
        Statement material = connection.prepare(
            QStringLiteral("SELECT m.id, m.sku, m.name, COALESCE(b.quantity, 0) FROM materials AS m"
                           " LEFT JOIN stock_balances AS b ON b.material_id = m.id"
                           " WHERE m.sku = ?1 COLLATE NOCASE OR m.barcode = ?1 COLLATE NOCASE"
                           " ORDER BY (m.sku = ?1 COLLATE NOCASE) DESC, m.id LIMIT 1"));
        material.bind(1, target.code);
        if (material.step()) {
            return ScanMatch{SCAN_MATERIAL, material.int64(0), material.text(1), material.text(2),
                             QStringLiteral("Stock: ") + general_number(material.real(3))};
        }
        // Only a code without a stated kind gets this second attempt, so a code shared by an
        // article and a location resolves to the article.
        if (target.kind == ScanTarget::Kind::PlainCode) {
            Statement row = connection.prepare(
                location_select + QStringLiteral("WHERE code = ? COLLATE NOCASE ORDER BY id LIMIT 1"));
            row.bind(1, target.code);
            if (row.step()) {
                return location_match(row);
            }
        }
        throw NotFoundError(
            QStringLiteral("No se ha encontrado ningún artículo o ubicación con ese código."));
    });
}

std::optional<Id> SQLiteInventoryOperationsGateway::first_missing_material(
    const std::vector<Id>& material_ids) {
    return database_->read([&](Connection& connection) {
        // json_each numbers the array elements in key, so sorting by it finds the first missing id
        // in the caller's order. If 9 and 7 are missing from 4, 9, 7, the result is 9. The result
        // is absent when all exist or the list is empty.
        return connection.query_int64(
            QStringLiteral("SELECT j.value FROM json_each(?1) AS j LEFT JOIN materials AS m ON m.id = j.value"
                           " WHERE m.id IS NULL ORDER BY j.key LIMIT 1"),
            json_ids(material_ids));
    });
}

QString SQLiteInventoryOperationsGateway::export_material_labels(const std::vector<Id>& material_ids,
                                                                 const QString& destination, int copies) {
    // The data is read completely before the sheet is written, so the read callback is over by
    // then, and a missing article throws before the writer is called.
    const std::vector<MaterialLabelData> labels = database_->read(
        [&](Connection& connection) { return read_material_labels(connection, material_ids); });
    write_material_label_sheet(destination, labels, copies);
    return destination;
}

QString SQLiteInventoryOperationsGateway::export_material_labels_custom(
    const std::vector<Id>& material_ids, const QString& destination, int copies, LabelSize size,
    LabelCodeMode code_mode, bool include_location, const ProgressCallback& progress) {
    // Follows the same order as export_material_labels: a failed lookup leaves the writer uncalled
    // and progress unreported.
    const std::vector<MaterialLabelData> labels = database_->read(
        [&](Connection& connection) { return read_material_labels(connection, material_ids); });
    write_sized_material_label_sheet(destination, labels, copies, size, code_mode, include_location,
                                     progress);
    return destination;
}

QString SQLiteInventoryOperationsGateway::export_location_labels(const std::vector<Id>& location_ids,
                                                                 const QString& destination, int copies,
                                                                 const ProgressCallback& progress) {
    // Not const, because the labels are moved into their final order below. The rows come in no
    // set order, as sorting needs the full path, which exists only once the tree has built it.
    std::vector<LocationLabelData> labels = database_->read([&](Connection& connection) {
        const LocationTree tree(connection);
        Statement rows =
            connection.prepare(QStringLiteral("SELECT id, COALESCE(code, ''), name FROM locations WHERE id "
                                              "IN (SELECT value FROM json_each(?1))"));
        rows.bind(1, json_ids(location_ids));
        std::vector<LocationLabelData> found;
        while (rows.step()) {
            const Id id = rows.int64(0);
            found.push_back({id, rows.text(1), tree.path(id).value_or(rows.text(2))});
        }
        return found;
    });
    // As with articles, this relies on distinct ids, because a repeated id still yields a single
    // row.
    if (labels.size() < location_ids.size()) {
        throw NotFoundError(QStringLiteral("Alguna de las ubicaciones seleccionadas ya no existe."));
    }
    // By path under full case folding; the id keeps equal paths in a fixed order.
    std::vector<std::pair<QString, std::size_t>> keys;
    // Each folded path is computed once and paired with the index of its label, so the sort does
    // not fold the same text again at every comparison.
    keys.reserve(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        keys.emplace_back(fold_case(labels[i].path), i);
    }
    // The comparison reads ids from labels, so nothing may be moved out of that vector until the
    // sort has finished. The distinct ids give equal paths a strict order, which std::sort alone
    // would not keep.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : labels[a.second].id < labels[b.second].id;
    });
    std::vector<LocationLabelData> ordered;
    ordered.reserve(labels.size());
    for (const auto& key : keys) {
        // Moving is sound because each index occurs once in keys, so no label is taken twice.
        ordered.push_back(std::move(labels[key.second]));
    }
    write_location_label_sheet(destination, ordered, copies, progress);
    return destination;
}

}  // namespace almacenario
