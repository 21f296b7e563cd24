// Second half of SQLiteCommercialGateway: stock per location, transfers, trade documents with their
// weighted-average costing, reversal and the economic summary.
#include "application/commercial/trade_calculations.h"
#include "domain/errors.h"
#include "domain/stock_status.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/commercial_integrity.h"
#include "infrastructure/sqlite/movement_rows.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

namespace almacenario {
namespace {

const QString DOCUMENT_NOT_FOUND = QStringLiteral("La operación económica indicada no existe.");
const QString ALREADY_REVERSED = QStringLiteral("Esta operación ya fue anulada o rectificada.");

// ---- location stock ----

// Each location holding the article, with its path built by walking up to the root (a handful of rows,
// instead of the path of every location).
const QString BALANCES_QUERY = QStringLiteral(
    "WITH RECURSIVE held(location_id, quantity) AS ("
    " SELECT location_id, quantity FROM material_location_balances"
    " WHERE material_id = ?1 AND quantity > 0.000000001),"
    " up(start_id, parent_id, path, depth) AS ("
    " SELECT l.id, l.parent_id, l.name, 0 FROM locations AS l JOIN held AS h ON h.location_id = l.id"
    " UNION ALL"
    " SELECT up.start_id, p.parent_id, p.name || ' > ' || up.path, up.depth + 1"
    " FROM up JOIN locations AS p ON p.id = up.parent_id"
    " WHERE up.depth < (SELECT COUNT(*) FROM locations))"
    " SELECT h.location_id, up.path, h.quantity FROM held AS h"
    " JOIN up ON up.start_id = h.location_id AND up.parent_id IS NULL"
    " ORDER BY up.path COLLATE NOCASE, h.location_id");

// Fills the struct by position, so the column order of the SELECT in list_transfers and the field
// order of StockTransfer must change together. Columns 3 and 5 are the source and target paths,
// each placed right after its location id.
StockTransfer read_transfer(const Statement& row) {
    return {row.int64(0), row.int64(1), row.int64(2), row.text(3), row.int64(4),
            row.text(5),  row.real(6),  row.text(7),  row.text(8), row.text(9)};
}

// ---- documents ----

const QRegularExpression& document_number_pattern() {
    // Compiled once, on first use. It accepts a hash followed by digits and nothing else: "#12"
    // names a document, while "12" and "#12 a" remain text searches.
    static const QRegularExpression pattern(QStringLiteral("^#([0-9]+)$"));
    return pattern;
}

const QRegularExpression& bare_date_pattern() {
    // Checks the shape only, not the calendar: "2024-13-45" matches too. A value with a time of
    // day does not match.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    return pattern;
}

// Parameters: ?1 article, ?2 type code, ?3 LIKE pattern, ?4 document id, ?5 limit; each used only when
// the filter has it.
QString page_conditions(const TradeDocumentFilter& filter, bool& joins_supplier) {
    // Each condition begins with AND, so the result can be empty or be appended as it is after
    // WHERE 1 = 1. The numbered placeholders let parts be left out without shifting the others.
    QString conditions;
    joins_supplier = false;
    if (filter.material_id) {
        // A subquery instead of a join: a document with two lines of the article still appears
        // once, both in the page and in the count.
        conditions +=
            QStringLiteral(" AND d.id IN (SELECT document_id FROM trade_lines WHERE material_id = ?1)");
    }
    if (filter.document_type) {
        conditions += QStringLiteral(" AND d.document_type = ?2");
    }
    if (!filter.search.isEmpty()) {
        // A number search and a text search exclude each other, so a statement holds ?4 or ?3 but
        // not both. bind_document_filter has to make the same choice.
        if (document_number_pattern().match(filter.search).hasMatch()) {
            conditions += QStringLiteral(" AND d.id = ?4");
        } else {
            // Tells the caller to join suppliers under the alias s; without that join the
            // statement could not be prepared, because the condition below names s.name.
            joins_supplier = true;
            conditions += QStringLiteral(
                " AND (d.reference LIKE ?3 COLLATE NOCASE OR d.customer_name LIKE ?3 COLLATE NOCASE"
                " OR s.name LIKE ?3 COLLATE NOCASE OR d.notes LIKE ?3 COLLATE NOCASE)");
        }
    }
    // The lower limit is included and the upper one excluded, so consecutive periods share no
    // document. From 2024-01-01 and before 2024-02-01, a time of "2024-01-31 23:59:59" is in and
    // "2024-02-01 00:00:00" is out.
    if (filter.occurred_from) {
        conditions += QStringLiteral(" AND d.occurred_at >= ?6");
    }
    if (filter.occurred_before) {
        conditions += QStringLiteral(" AND d.occurred_at < ?7");
    }
    return conditions;
}

// The document a "#12" search names: nothing for any other search, and false when the number has more
// digits than any id can have (no document can match).
bool searched_document(const TradeDocumentFilter& filter, std::optional<Id>& document_id) {
    if (filter.search.isEmpty()) {
        return true;
    }
    const QRegularExpressionMatch number = document_number_pattern().match(filter.search);
    if (!number.hasMatch()) {
        return true;
    }
    bool ok = false;
    // "#007" gives 7. A number above 9223372036854775807 clears ok and leaves 0 in document_id, so
    // callers must test the returned flag before they use the id.
    document_id = number.captured(1).toLongLong(&ok);
    return ok;
}

// Binds the values of page_conditions' placeholders (?1 to ?4, ?6, ?7).
void bind_document_filter(Statement& statement, const TradeDocumentFilter& filter,
                          const std::optional<Id>& document_id) {
    if (filter.material_id) {
        statement.bind(1, *filter.material_id);
    }
    if (filter.document_type) {
        statement.bind(2, document_type_code(*filter.document_type));
    }
    // document_id is filled exactly when the search has the "#12" form, which is also when
    // page_conditions wrote ?4. Otherwise a search that is not empty is wrapped in percent signs,
    // so that it matches anywhere in the text.
    if (document_id) {
        statement.bind(4, *document_id);
    } else if (!filter.search.isEmpty()) {
        statement.bind(3, QStringLiteral("%") + filter.search + QStringLiteral("%"));
    }
    if (filter.occurred_from) {
        statement.bind(6, *filter.occurred_from);
    }
    if (filter.occurred_before) {
        statement.bind(7, *filter.occurred_before);
    }
}

// Reads columns by position in the order trade_documents_query selects them, so adding or moving a
// column there means renumbering here.
TradeDocument read_document_row(const Statement& row) {
    TradeDocument document;
    document.id = row.int64(0);
    // A stored code that the conversion does not recognise is read as Compra.
    document.document_type = document_type_from_code(row.text(1)).value_or(DocumentType::Compra);
    document.supplier_id = row.optional_int64(2);
    document.supplier_name = row.optional_text(3);
    document.customer_name = row.text(4);
    document.customer_type_id = row.optional_int64(5);
    document.customer_type_name = row.optional_text(6);
    document.reference = row.text(7);
    document.notes = row.text(8);
    document.occurred_at = row.text(9);
    document.reversal_of_id = row.optional_int64(10);
    document.total_net = cents_to_money(row.int64(11));
    document.total_vat = cents_to_money(row.int64(12));
    document.total_gross = cents_to_money(row.int64(13));
    // Cost and result stay empty when no line of the document has one, which keeps "not known"
    // apart from a real zero. The net, VAT and gross sums above are already 0 for a document
    // without lines.
    document.cost_basis_net = cents_to_money(row.optional_int64(14));
    document.result_net = cents_to_money(row.optional_int64(15));
    document.created_at = row.text(16);
    return document;
}

// Running sums in cents over one document's lines. They are neither stored nor returned: record_in
// adds them up so that a document whose totals overflow is refused, and readers sum the stored
// lines again.
struct Totals {
    std::int64_t net = 0;
    std::int64_t vat = 0;
    std::int64_t gross = 0;
    std::optional<std::int64_t> cost;
    std::optional<std::int64_t> result;

    static std::optional<std::int64_t> add(std::optional<std::int64_t> sum,
                                           std::optional<std::int64_t> value) {
        // A missing value leaves the sum as it was. Nothing plus nothing stays nothing, nothing
        // plus 500 is 500, and 500 plus nothing is still 500.
        if (!value) {
            return sum;
        }
        return add_cents(sum.value_or(0), *value);
    }
};

// Writes the document, one movement per line, the lines and the cost state on the caller's transaction.
// Every total that would not fit 64 bits is refused before anything is committed.
Id record_in(Connection& connection, const TradeDocumentValues& document) {
    const QString code = document_type_code(document.document_type);
    // Decides the movement's type, the sign of its delta and the wording of the inactive-location
    // error. Line quantities themselves do not carry the direction.
    const bool entry = is_entry_type(document.document_type);
    // An empty time counts as none. It is then bound as NULL, so that COALESCE in the insert takes
    // the current time; an empty text would be stored as it is.
    const bool has_time = document.occurred_at && !document.occurred_at->isEmpty();
    connection.execute(
        QStringLiteral(
            "INSERT INTO trade_documents (document_type, supplier_id, customer_name, customer_type_id,"
            " reference, notes, occurred_at, reversal_of_id)"
            " VALUES (?, ?, ?, ?, ?, ?, COALESCE(?, CURRENT_TIMESTAMP), ?)"),
        code, document.supplier_id, document.customer_name, document.customer_type_id, document.reference,
        document.notes, has_time ? document.occurred_at : std::optional<QString>(), document.reversal_of_id);
    // Must be read before the loop, whose movement and line inserts replace the connection's last
    // inserted id.
    const Id document_id = connection.last_insert_id();

    // The statements are prepared once and reused for every line, which is why each use below
    // starts with a reset before binding new values.
    Statement material =
        connection.prepare(QStringLiteral("SELECT active, location_id FROM materials WHERE id = ?"));
    Statement location = connection.prepare(QStringLiteral("SELECT active FROM locations WHERE id = ?"));
    Statement cost_state = connection.prepare(QStringLiteral(
        "SELECT quantity, total_cost_net_cents FROM material_cost_state WHERE material_id = ?"));
    Statement store_cost = connection.prepare(QStringLiteral(
        "INSERT INTO material_cost_state (material_id, quantity, total_cost_net_cents) VALUES (?, ?, ?)"
        " ON CONFLICT (material_id) DO UPDATE SET quantity = excluded.quantity,"
        " total_cost_net_cents = excluded.total_cost_net_cents, updated_at = CURRENT_TIMESTAMP"));
    Statement insert_line = connection.prepare(QStringLiteral(
        "INSERT INTO trade_lines (document_id, material_id, quantity, unit_net_cents, vat_basis_points,"
        " discount_basis_points, net_total_cents, vat_total_cents, gross_total_cents, cost_basis_net_cents,"
        " result_net_cents, location_id, movement_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Trimming removes the trailing space left by empty notes: a sale without notes gives
    // "venta:".
    const QString movement_notes = (code + QStringLiteral(": ") + document.notes).trimmed();

    Totals totals;
    for (const TradeLineValues& line : document.lines) {
        // The amounts are worked out once, and the same cents go into the cost calculation, the
        // running totals and the stored line.
        const LineTotals line_total = line_totals(line.unit_net_cents, line.quantity, line.vat_basis_points,
                                                  line.discount_basis_points);
        material.reset();
        material.bind(1, line.material_id);
        // A missing article and an inactive one give the same error. The order of the tests
        // matters, since the column can be read only after step has found a row.
        if (!material.step() || !material.boolean(0)) {
            throw NotFoundError(QStringLiteral("Uno de los materiales no existe o está inactivo."));
        }
        // A line without a location takes the article's own one. If the article has none either,
        // the movement and the line are stored without a location.
        const std::optional<Id> location_id =
            line.location_id ? line.location_id : material.optional_int64(1);
        if (location_id) {
            location.reset();
            location.bind(1, *location_id);
            // A missing location is left to the foreign key.
            if (location.step() && !location.boolean(0)) {
                throw ConflictError(
                    entry ? QStringLiteral("No se puede registrar stock en una ubicación inactiva.")
                          : QStringLiteral("No se puede retirar stock de una ubicación inactiva."));
            }
        }
        // The movement is inserted before the line because the line stores its id. For a quantity
        // of 5 the delta is +5 on an entry type and -5 on the others.
        const Id movement_id =
            insert_movement(connection, {.material_id = line.material_id,
                                         .movement_type = entry ? MovementType::Entry : MovementType::Exit,
                                         .delta = entry ? line.quantity : -line.quantity,
                                         .reference = document.reference,
                                         .notes = movement_notes,
                                         .location_id = location_id});
        // The state is read again for every line, not once per article. When a document lists the
        // same article twice, the second line starts from the quantity and cost the first one has
        // just stored.
        cost_state.reset();
        cost_state.bind(1, line.material_id);
        CostState state;
        // An article without a stored state starts from a default CostState, and the upsert below
        // then creates its row.
        if (cost_state.step()) {
            state = {cost_state.real(0), cost_state.int64(1)};
        }
        // The returned value has two uses: its next state replaces the article's stored one, and
        // its cost basis and result belong to this line. Either of those two may be empty.
        const LineCost cost = cost_line(document.document_type, state, line.quantity, line_total.net_cents);
        store_cost.reset();
        store_cost.bind_all(line.material_id, cost.next.quantity, cost.next.cost_cents);
        store_cost.run();

        // The additions come before the line's insert, but the movement and cost state are already
        // written. A refusal here therefore relies on the surrounding transaction to undo them.
        totals.net = add_cents(totals.net, line_total.net_cents);
        totals.vat = add_cents(totals.vat, line_total.vat_cents);
        totals.gross = add_cents(totals.gross, line_total.gross_cents);
        totals.cost = Totals::add(totals.cost, cost.cost_basis_cents);
        totals.result = Totals::add(totals.result, cost.result_cents);

        insert_line.reset();
        insert_line.bind_all(document_id, line.material_id, line.quantity, line.unit_net_cents,
                             line.vat_basis_points, line.discount_basis_points, line_total.net_cents,
                             line_total.vat_cents, line_total.gross_cents, cost.cost_basis_cents,
                             cost.result_cents, location_id, movement_id);
        insert_line.run();
    }
    return document_id;
}

}  // namespace

// ---- stock per location ----

std::vector<LocationBalance> SQLiteCommercialGateway::list_location_balances(Id material_id) {
    return database_->read([&](Connection& connection) {
        // The query climbs from each location that holds the article. For a shelf it builds
        // "Shelf", "Room > Shelf" and "House > Room > Shelf", and keeps the last, whose parent is
        // NULL. The depth is capped by the number of locations, so a loop among parents ends.
        Statement rows = connection.prepare(BALANCES_QUERY);
        rows.bind(1, material_id);
        std::vector<LocationBalance> balances;
        double located = 0.0;
        while (rows.step()) {
            balances.push_back({material_id, rows.int64(0), rows.text(1), rows.real(2)});
            located += rows.real(2);
        }
        Statement total = connection.prepare(QStringLiteral(
            "SELECT COALESCE((SELECT quantity FROM stock_balances WHERE material_id = ?), 0.0)"));
        total.bind(1, material_id);
        total.step();
        // Stock that counts in the total but lies in no location gets a row of its own without a
        // location id. With a total of 10 and locations holding 6 and 3, that row shows 1. A
        // difference within the tolerance is taken as rounding, and a negative one adds no row.
        const double unlocated = total.real(0) - located;
        if (unlocated > QUANTITY_EPSILON) {
            balances.push_back({material_id, std::nullopt, UNLOCATED_PATH, unlocated});
        }
        return balances;
    });
}

std::vector<LocationContent> SQLiteCommercialGateway::list_location_contents(Id location_id, bool recursive) {
    return database_->read([&](Connection& connection) {
        // Chooses between the location alone and its whole subtree. Both forms refer to the
        // location as ?1, so the single bind below serves either.
        const QString scope = recursive
                                  ? QStringLiteral(" b.location_id IN (SELECT id FROM location_subtree)")
                                  : QStringLiteral(" b.location_id = ?1");
        // The subtree query is defined only for the recursive form, the one whose condition names
        // it. The paths are needed in both, for the output and for the ordering.
        const QString with =
            recursive ? tree_queries::with_recursive({tree_queries::location_paths(),
                                                      tree_queries::location_subtree(QStringLiteral("?1"))})
                      : tree_queries::with_recursive({tree_queries::location_paths()});
        Statement rows = connection.prepare(
            with +
            QStringLiteral(
                " SELECT b.material_id, m.sku, m.name, u.symbol, b.quantity, b.location_id, lp.path"
                " FROM material_location_balances AS b"
                " JOIN materials AS m ON m.id = b.material_id"
                " JOIN units AS u ON u.id = m.unit_id"
                " JOIN location_paths AS lp ON lp.id = b.location_id"
                " WHERE b.quantity > 0.000000001 AND") +
            scope + QStringLiteral(" ORDER BY lp.path COLLATE NOCASE, m.name COLLATE NOCASE, m.id"));
        rows.bind(1, location_id);
        std::vector<LocationContent> contents;
        while (rows.step()) {
            contents.push_back({rows.int64(0), rows.text(1), rows.text(2), rows.text(3), rows.real(4),
                                rows.int64(5), rows.text(6)});
        }
        return contents;
    });
}

StockTransfer SQLiteCommercialGateway::transfer_stock(const TransferValues& transfer) {
    const Id id = translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) {
            // This method writes only the transfer's row and changes no balance itself. The new id
            // is taken inside the same write, before another insert on the connection can replace
            // it.
            connection.execute(QStringLiteral("INSERT INTO stock_transfers (material_id, source_location_id,"
                                              " target_location_id, quantity, reference, notes)"
                                              " VALUES (?, ?, ?, ?, ?, ?)"),
                               transfer.material_id, transfer.source_location_id, transfer.target_location_id,
                               transfer.quantity, transfer.reference, transfer.notes);
            return connection.last_insert_id();
        });
    });
    // The transfer is read back after the write has ended, to obtain its paths and creation time.
    // The list is newest first, so the new row is found near the front unless 1000 later transfers
    // of the article came in between. The error below therefore does not mean that the transfer
    // was undone.
    for (StockTransfer& stored : list_transfers(transfer.material_id, 1000)) {
        if (stored.id == id) {
            return std::move(stored);
        }
    }
    throw NotFoundError(QStringLiteral("No se ha podido recuperar el traslado."));
}

std::vector<StockTransfer> SQLiteCommercialGateway::list_transfers(Id material_id, int limit) {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(
            tree_queries::with_recursive({tree_queries::location_paths()}) +
            QStringLiteral(" SELECT t.id, t.material_id, t.source_location_id, COALESCE(sp.path, ''),"
                           " t.target_location_id, COALESCE(tp.path, ''), t.quantity, t.reference, t.notes,"
                           " t.created_at FROM stock_transfers AS t"
                           " LEFT JOIN location_paths AS sp ON sp.id = t.source_location_id"
                           " LEFT JOIN location_paths AS tp ON tp.id = t.target_location_id"
                           " WHERE t.material_id = ?1 ORDER BY t.id DESC LIMIT ?2"));
        // SQLite takes a negative LIMIT as no limit at all, and 0 would return nothing, so
        // anything below 1 is raised to 1.
        rows.bind_all(material_id, std::max(limit, 1));
        std::vector<StockTransfer> transfers;
        while (rows.step()) {
            transfers.push_back(read_transfer(rows));
        }
        return transfers;
    });
}

// ---- trade documents ----

QString SQLiteCommercialGateway::trade_documents_query(const TradeDocumentFilter& filter) {
    // Returns only the text: the caller binds the filter's values and the limit as ?5. The order
    // is stated twice because the inner one picks which documents form the page, while the outer
    // one sorts the result again after grouping. Lines are joined with LEFT JOIN, so a document
    // without lines is still listed.
    bool joins_supplier = false;
    const QString conditions = page_conditions(filter, joins_supplier);
    // The page of ids is chosen first (walking the date index and stopping at the limit); only its
    // documents are joined with their lines and aggregated. CROSS JOIN keeps the page as the outer loop:
    // with the limit bound as a parameter the planner would otherwise scan every document to save the
    // grouping sort.
    return QStringLiteral("WITH page(id) AS (SELECT d.id FROM trade_documents AS d") +
           (joins_supplier ? QStringLiteral(" LEFT JOIN suppliers AS s ON s.id = d.supplier_id")
                           : QString()) +
           QStringLiteral(" WHERE 1 = 1") + conditions +
           QStringLiteral(
               " ORDER BY d.occurred_at DESC, d.id DESC LIMIT ?5)"
               " SELECT d.id, d.document_type, d.supplier_id, s.name, d.customer_name, d.customer_type_id, "
               "ct.name,"
               " d.reference, d.notes, d.occurred_at, d.reversal_of_id, COALESCE(SUM(l.net_total_cents), 0),"
               " COALESCE(SUM(l.vat_total_cents), 0), COALESCE(SUM(l.gross_total_cents), 0),"
               " SUM(l.cost_basis_net_cents), SUM(l.result_net_cents), d.created_at"
               " FROM page AS p CROSS JOIN trade_documents AS d ON d.id = p.id"
               " LEFT JOIN suppliers AS s ON s.id = d.supplier_id"
               " LEFT JOIN customer_types AS ct ON ct.id = d.customer_type_id"
               " LEFT JOIN trade_lines AS l ON l.document_id = d.id"
               " GROUP BY d.id ORDER BY d.occurred_at DESC, d.id DESC");
}

std::vector<TradeDocument> SQLiteCommercialGateway::list_trade_documents(const TradeDocumentFilter& filter) {
    std::optional<Id> document_id;
    // The number is too large for an id, so the answer is an empty list without opening a read.
    if (!searched_document(filter, document_id)) {
        return {};
    }
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(trade_documents_query(filter));
        bind_document_filter(rows, filter, document_id);
        rows.bind(5, std::max(filter.limit, 1));
        std::vector<TradeDocument> documents;
        while (rows.step()) {
            documents.push_back(read_document_row(rows));
        }
        return documents;
    });
}

// Shares the conditions and the binding with the list, so the count matches what paging through
// the list would give. There is no limit here, and ?5 is left out.
std::int64_t SQLiteCommercialGateway::count_trade_documents(const TradeDocumentFilter& filter) {
    std::optional<Id> document_id;
    if (!searched_document(filter, document_id)) {
        return 0;
    }
    bool joins_supplier = false;
    const QString conditions = page_conditions(filter, joins_supplier);
    return database_->read([&](Connection& connection) {
        Statement count = connection.prepare(
            QStringLiteral("SELECT COUNT(*) FROM trade_documents AS d") +
            (joins_supplier ? QStringLiteral(" LEFT JOIN suppliers AS s ON s.id = d.supplier_id")
                            : QString()) +
            QStringLiteral(" WHERE 1 = 1") + conditions);
        bind_document_filter(count, filter, document_id);
        count.step();
        return count.int64(0);
    });
}

TradeDocument SQLiteCommercialGateway::read_document(Id document_id) {
    // Goes through the list with a search such as "#12", so a single document comes back with the
    // same joined names and summed totals as in a listing.
    std::vector<TradeDocument> found =
        list_trade_documents({.search = QStringLiteral("#%1").arg(document_id), .limit = 1});
    if (found.empty()) {
        throw NotFoundError(DOCUMENT_NOT_FOUND);
    }
    return std::move(found.front());
}

std::vector<LineArticle> SQLiteCommercialGateway::line_articles(const std::vector<Id>& material_ids) {
    // Ids 3 and 7 become "[3,7]", a single parameter that json_each expands, so the statement
    // stays the same for any number of ids. An empty list gives "[]" and no rows.
    QStringList ids;
    for (Id id : material_ids) {
        ids.append(QString::number(id));
    }
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(QStringLiteral(
            "SELECT m.id, m.name, u.name, u.allow_decimals FROM materials AS m"
            " JOIN units AS u ON u.id = m.unit_id WHERE m.id IN (SELECT value FROM json_each(?))"));
        rows.bind(1, QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']'));
        // Repeated ids give one article and unknown ids give none. The query sets no order, so
        // callers have to match the results by id, not by position.
        std::vector<LineArticle> articles;
        while (rows.step()) {
            articles.push_back({rows.int64(0), rows.text(1), rows.text(2), rows.boolean(3)});
        }
        return articles;
    });
}

TradeDocument SQLiteCommercialGateway::record_trade_document(const TradeDocumentValues& document) {
    // The write ends before the document is read back, so the result shows stored values,
    // including a time filled in by the database.
    const Id id = translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) { return record_in(connection, document); });
    });
    return read_document(id);
}

std::vector<TradeLine> SQLiteCommercialGateway::get_trade_lines(Id document_id) {
    return database_->read([&](Connection& connection) {
        // Location paths are joined with LEFT JOIN, since an inner join would drop the lines
        // stored without a location. Ordering by line id returns them in the order in which they
        // were recorded.
        Statement rows = connection.prepare(
            tree_queries::with_recursive({tree_queries::location_paths()}) +
            QStringLiteral(
                " SELECT l.id, l.document_id, l.material_id, m.sku, m.name, l.quantity, l.unit_net_cents,"
                " l.vat_basis_points, l.discount_basis_points, l.net_total_cents, l.vat_total_cents,"
                " l.gross_total_cents, l.cost_basis_net_cents, l.result_net_cents, l.location_id, lp.path"
                " FROM trade_lines AS l JOIN materials AS m ON m.id = l.material_id"
                " LEFT JOIN location_paths AS lp ON lp.id = l.location_id"
                " WHERE l.document_id = ?1 ORDER BY l.id"));
        rows.bind(1, document_id);
        std::vector<TradeLine> lines;
        while (rows.step()) {
            TradeLine line;
            line.id = rows.int64(0);
            line.document_id = rows.int64(1);
            line.material_id = rows.int64(2);
            line.sku = rows.text(3);
            line.material_name = rows.text(4);
            line.quantity = rows.real(5);
            line.unit_net = cents_to_money(rows.int64(6));
            line.vat_percent = basis_points_to_percent(rows.int64(7));
            line.discount_percent = basis_points_to_percent(rows.int64(8));
            line.net_total = cents_to_money(rows.int64(9));
            line.vat_total = cents_to_money(rows.int64(10));
            line.gross_total = cents_to_money(rows.int64(11));
            // Empty stays empty for these two: not every line has a cost basis or a result, and
            // zero would read as a calculated amount.
            line.cost_basis_net = cents_to_money(rows.optional_int64(12));
            line.result_net = cents_to_money(rows.optional_int64(13));
            line.location_id = rows.optional_int64(14);
            line.location_path = line.location_id ? rows.optional_text(15) : std::nullopt;
            lines.push_back(std::move(line));
        }
        return lines;
    });
}

TradeDocument SQLiteCommercialGateway::reverse_trade_document(Id document_id, const QString& occurred_at,
                                                              const QString& notes) {
    const Id id = translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) {
            // The original is read in the same write that records the reversal, so the existence
            // test, the check for an earlier reversal and the insert all work on one state.
            Statement original =
                connection.prepare(QStringLiteral("SELECT document_type, supplier_id, customer_name, "
                                                  "customer_type_id, reference FROM trade_documents"
                                                  " WHERE id = ?"));
            original.bind(1, document_id);
            if (!original.step()) {
                throw NotFoundError(DOCUMENT_NOT_FOUND);
            }
            // Checked inside the recording transaction; a schema trigger backs it up.
            if (connection.query_int64(
                    QStringLiteral("SELECT 1 FROM trade_documents WHERE reversal_of_id = ?"), document_id)) {
                throw ConflictError(ALREADY_REVERSED);
            }
            // A reversal is a new document of the opposite type with the same parties. The
            // original is not modified; the link in reversal_of_id is what the check above finds
            // on a second attempt.
            TradeDocumentValues reversal;
            reversal.document_type =
                reversal_type(document_type_from_code(original.text(0)).value_or(DocumentType::Compra));
            reversal.supplier_id = original.optional_int64(1);
            reversal.customer_name = original.text(2);
            reversal.customer_type_id = original.optional_int64(3);
            const QString reference = original.text(4);
            // Document 12 with reference "F-7" gives "ANULA #12 / F-7", and without a reference
            // just "ANULA #12". The number is filled in before the old reference is appended, so a
            // "%1" inside that reference is left alone.
            reversal.reference = QStringLiteral("ANULA #%1").arg(document_id) +
                                 (reference.isEmpty() ? QString() : QStringLiteral(" / ") + reference);
            reversal.notes =
                notes.isEmpty() ? QStringLiteral("Anulación de operación #%1.").arg(document_id) : notes;
            // An empty text is accepted here: record_in replaces it with the current time.
            reversal.occurred_at = occurred_at;
            reversal.reversal_of_id = document_id;
            // Quantities are copied with their sign unchanged, because the reversed type already
            // turns the movement round. Prices, VAT and discount are copied too, but cost is not:
            // record_in works it out from the article's cost state at the time of the reversal.
            Statement lines = connection.prepare(QStringLiteral(
                "SELECT material_id, quantity, unit_net_cents, vat_basis_points, discount_basis_points,"
                " location_id FROM trade_lines WHERE document_id = ? ORDER BY id"));
            lines.bind(1, document_id);
            while (lines.step()) {
                // The location is the one stored with the original line. If that is empty,
                // record_in falls back to the article's location as it is now.
                reversal.lines.push_back({lines.int64(0), lines.real(1), lines.int64(2), lines.int64(3),
                                          lines.int64(4), lines.optional_int64(5)});
            }
            return record_in(connection, reversal);
        });
    });
    return read_document(id);
}

EconomicSummary SQLiteCommercialGateway::economic_summary(const std::optional<QString>& date_from,
                                                          const std::optional<QString>& date_to) {
    std::optional<QString> upper = date_to;
    // Times are compared as text, and "2024-03-31 10:00:00" sorts after "2024-03-31", so without
    // the suffix that day's documents would be lost. A limit that already has a time is used
    // unchanged.
    if (upper && bare_date_pattern().match(*upper).hasMatch()) {
        *upper += QStringLiteral(" 23:59:59");  // a bare date includes that whole day
    }
    return database_->read([&](Connection& connection) {
        // One pass over the lines feeds all six sums. A missing date is bound as NULL and switches
        // its condition off; both limits are inclusive, unlike the upper limit of the document
        // list. Purchase and sale returns are added into one figure, the result covers every
        // document type, and losses are counted as positive amounts.
        Statement row = connection.prepare(QStringLiteral(
            "SELECT COALESCE(SUM(CASE WHEN d.document_type = 'compra' THEN l.net_total_cents END), 0),"
            " COALESCE(SUM(CASE WHEN d.document_type = 'venta' THEN l.net_total_cents END), 0),"
            " COALESCE(SUM(CASE WHEN d.document_type IN ('devolucion_compra', 'devolucion_venta')"
            " THEN l.net_total_cents END), 0),"
            " COALESCE(SUM(CASE WHEN d.document_type = 'venta' THEN l.cost_basis_net_cents END), 0),"
            " COALESCE(SUM(l.result_net_cents), 0),"
            " COALESCE(SUM(CASE WHEN d.document_type = 'perdida' THEN abs(l.result_net_cents) END), 0)"
            " FROM trade_lines AS l JOIN trade_documents AS d ON d.id = l.document_id"
            " WHERE (?1 IS NULL OR d.occurred_at >= ?1) AND (?2 IS NULL OR d.occurred_at <= ?2)"));
        row.bind_all(date_from, upper);
        row.step();
        // The amounts are passed by position, so the order of the sums in the query must follow
        // the field order of EconomicSummary. A period without lines gives six zeros, since each
        // sum falls back to 0.
        return EconomicSummary{cents_to_money(row.int64(0)), cents_to_money(row.int64(1)),
                               cents_to_money(row.int64(2)), cents_to_money(row.int64(3)),
                               cents_to_money(row.int64(4)), cents_to_money(row.int64(5))};
    });
}

}  // namespace almacenario
