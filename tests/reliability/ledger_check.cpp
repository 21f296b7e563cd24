/*
 * Audits an inventory database by recomputing its figures from the rows behind them, and turns a
 * writer's log and the stored references into values that tests can compare. ledger_faults runs
 * the checks in turn over one connection, each adding lines of text to the same list, and goes no
 * further than the integrity check when that finds damage. The SQL checks are phrased so that a
 * returned row is a fault; costs are replayed in C++ instead. read_writer_log and
 * committed_references stand apart from the audit: one yields the references the log promises, the
 * other those the file holds.
 */
#include "reliability/ledger_check.h"

#include "application/commercial/trade_calculations.h"
#include "infrastructure/database/connection.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <map>

namespace almacenario::testing {
namespace {

// Quantities are doubles, so equal histories may differ in the last bits: 0.1 + 0.2 is not exactly
// 0.3. The balance queries repeat this value as a literal, so change them together. Amounts in
// cents are integers and are compared exactly.
constexpr double TOLERANCE = 1e-6;

bool differs(double a, double b) {
    return std::fabs(a - b) > TOLERANCE;
}

// Rows of a query whose every row is a fault, described by its first column.
void collect(Connection& c, const QString& sql, const QString& what, QStringList& faults) {
    Statement rows = c.prepare(sql);
    while (rows.step()) {
        faults << what + QStringLiteral(": ") + rows.text(0);
    }
}

// A missing balance row counts as 0, so movements of +5 and -2 without a balance are reported as 0
// against 3. Transfers matter only per location: moving 4 units adds 4 at the target and -4 at the
// source, which leaves the article's total alone. The zero flows bring in stored rows that no
// movement explains, and UNION ALL is needed because UNION would merge two identical entries into
// one.
void check_balances(Connection& c, QStringList& faults) {
    collect(c,
            QStringLiteral("SELECT m.id || ' saldo ' || COALESCE(b.quantity, 0) || ' movimientos ' ||"
                           " COALESCE(s.total, 0)"
                           " FROM materials AS m LEFT JOIN stock_balances AS b ON b.material_id = m.id"
                           " LEFT JOIN (SELECT material_id, SUM(delta) AS total FROM movements"
                           "            GROUP BY material_id) AS s ON s.material_id = m.id"
                           " WHERE abs(COALESCE(b.quantity, 0) - COALESCE(s.total, 0)) > 1e-6"),
            QStringLiteral("saldo distinto de sus movimientos"), faults);
    // Every (article, location) that movements or transfers touched, and every stored row.
    collect(c,
            QStringLiteral(
                "WITH flows (material_id, location_id, delta) AS ("
                "   SELECT material_id, location_id, delta FROM movements WHERE location_id IS NOT NULL"
                "   UNION ALL SELECT material_id, target_location_id, quantity FROM stock_transfers"
                "   UNION ALL SELECT material_id, source_location_id, -quantity FROM stock_transfers"
                "   UNION ALL SELECT material_id, location_id, 0 FROM material_location_balances),"
                " sums AS (SELECT material_id, location_id, SUM(delta) AS total FROM flows"
                "          GROUP BY material_id, location_id)"
                " SELECT s.material_id || '@' || s.location_id || ' saldo ' || COALESCE(b.quantity, 0) ||"
                "        ' flujos ' || s.total"
                " FROM sums AS s LEFT JOIN material_location_balances AS b"
                "   ON b.material_id = s.material_id AND b.location_id = s.location_id"
                " WHERE abs(COALESCE(b.quantity, 0) - s.total) > 1e-6"),
            QStringLiteral("saldo por ubicación distinto de movimientos y traslados"), faults);
}

void check_documents(Connection& c, QStringList& faults) {
    collect(c,
            QStringLiteral("SELECT d.id FROM trade_documents AS d"
                           " WHERE NOT EXISTS (SELECT 1 FROM trade_lines WHERE document_id = d.id)"),
            QStringLiteral("documento sin líneas"), faults);
    // The LEFT JOIN keeps lines whose movement is absent, so they show up with a null id. A
    // quantity of 3 must have moved +3 in a purchase or a sales return and -3 in the other types.
    // IS NOT treats two nulls as equal, so a line and a movement that both lack a location agree.
    collect(
        c,
        QStringLiteral("SELECT l.id FROM trade_lines AS l JOIN trade_documents AS d ON d.id = l.document_id"
                       " LEFT JOIN movements AS m ON m.id = l.movement_id"
                       " WHERE m.id IS NULL OR m.material_id <> l.material_id OR m.reference <> d.reference"
                       "    OR m.location_id IS NOT l.location_id"
                       "    OR abs(m.delta - CASE WHEN d.document_type IN ('compra', 'devolucion_venta')"
                       "                          THEN l.quantity ELSE -l.quantity END) > 1e-9"),
        QStringLiteral("línea sin su movimiento"), faults);
    // Two lines pointing at the same movement could each pass the query above, so sharing has to
    // be looked for separately.
    collect(c,
            QStringLiteral("SELECT movement_id FROM trade_lines WHERE movement_id IS NOT NULL"
                           " GROUP BY movement_id HAVING COUNT(*) > 1"),
            QStringLiteral("movimiento de dos líneas"), faults);
    // Each side is flattened into text such as "7:2:500,8:1:300", in line order, so a missing,
    // extra, altered or reordered line makes the two differ. Direction is not part of the text;
    // the movement query above checks it from the document type.
    collect(
        c,
        QStringLiteral(
            "SELECT r.id FROM trade_documents AS r JOIN trade_documents AS o ON o.id = r.reversal_of_id"
            " WHERE (SELECT group_concat(material_id || ':' || quantity || ':' || net_total_cents, ',')"
            "          FROM (SELECT * FROM trade_lines WHERE document_id = r.id ORDER BY id))"
            "    IS NOT (SELECT group_concat(material_id || ':' || quantity || ':' || net_total_cents, ',')"
            "          FROM (SELECT * FROM trade_lines WHERE document_id = o.id ORDER BY id))"),
        QStringLiteral("anulación que no refleja su documento"), faults);
}

void check_counts(Connection& c, QStringList& faults) {
    // Follows the link from count line to movement: an adjustment in session 4 must belong to a
    // closed session and carry the reference "RECUENTO-4". Lines without an adjustment are passed
    // over.
    collect(c,
            QStringLiteral("SELECT l.id FROM stock_count_lines AS l JOIN stock_count_sessions AS s"
                           "   ON s.id = l.session_id"
                           " LEFT JOIN movements AS m ON m.id = l.adjustment_movement_id"
                           " WHERE l.adjustment_movement_id IS NOT NULL"
                           "   AND (s.status <> 'cerrado' OR m.id IS NULL OR m.movement_type <> 'ajuste'"
                           "        OR m.reference <> 'RECUENTO-' || s.id OR m.material_id <> l.material_id"
                           "        OR m.location_id IS NOT l.location_id)"),
            QStringLiteral("ajuste de recuento suelto o ajeno"), faults);
    // Follows the same link the other way, since a movement that no line points to is invisible to
    // the query above.
    collect(c,
            QStringLiteral("SELECT m.id FROM movements AS m WHERE m.reference LIKE 'RECUENTO-%'"
                           " AND NOT EXISTS (SELECT 1 FROM stock_count_lines"
                           "                  WHERE adjustment_movement_id = m.id)"),
            QStringLiteral("movimiento de recuento sin su línea"), faults);
    collect(c,
            QStringLiteral("SELECT s.id FROM stock_count_sessions AS s WHERE s.status = 'cerrado'"
                           " AND (s.closed_at IS NULL OR EXISTS (SELECT 1 FROM stock_count_lines"
                           "      WHERE session_id = s.id AND counted_quantity IS NULL))"),
            QStringLiteral("recuento cerrado a medias"), faults);
    // HAVING without GROUP BY treats the whole result as one group: one open session gives no row,
    // two give a single row with the text "2".
    collect(c,
            QStringLiteral("SELECT COUNT(*) FROM stock_count_sessions WHERE status = 'abierto'"
                           " HAVING COUNT(*) > 1"),
            QStringLiteral("recuentos abiertos a la vez"), faults);
}

// Movements that no document line and no count line owns are single entries and exits.
void check_loose_movements(Connection& c, QStringList& faults) {
    // Owned movements are excluded first because the lines of one document rightly share its
    // reference. Among the rest, a reference stands for one operation with one movement, so a
    // repeated one is a fault.
    collect(c,
            QStringLiteral(
                "SELECT m.reference FROM movements AS m"
                " WHERE NOT EXISTS (SELECT 1 FROM trade_lines WHERE movement_id = m.id)"
                "   AND NOT EXISTS (SELECT 1 FROM stock_count_lines WHERE adjustment_movement_id = m.id)"
                " GROUP BY m.reference HAVING COUNT(*) > 1"),
            QStringLiteral("operación suelta con varios movimientos"), faults);
}

// Replays the trade lines in id order, keeping one running state per article, because the cost of
// each line depends on the state left by those before it. The stored figures are compared line by
// line, and the final states afterwards.
void check_costs(Connection& c, QStringList& faults) {
    std::map<Id, CostState> states;
    Statement lines = c.prepare(QStringLiteral(
        "SELECT l.id, l.material_id, d.document_type, l.quantity, l.net_total_cents,"
        " l.cost_basis_net_cents, l.result_net_cents"
        " FROM trade_lines AS l JOIN trade_documents AS d ON d.id = l.document_id ORDER BY l.id"));
    while (lines.step()) {
        const std::optional<DocumentType> type = document_type_from_code(lines.text(2));
        if (!type) {
            // An unknown type is reported and leaves the article's state untouched, so the replay
            // goes on without that line.
            faults << QStringLiteral("tipo de documento desconocido: %1").arg(lines.text(2));
            continue;
        }
        CostState& state = states[lines.int64(1)];
        const LineCost cost = cost_line(*type, state, lines.real(3), lines.int64(4));
        // A stored null is read as an empty optional, so it does not match a calculated 0.
        if (cost.cost_basis_cents != lines.optional_int64(5) ||
            cost.result_cents != lines.optional_int64(6)) {
            faults << QStringLiteral("coste de la línea %1 distinto del recalculado").arg(lines.int64(0));
        }
        // The replay continues from the recalculated state, not from stored figures, so one wrong
        // line is reported once and does not spread to the lines after it.
        state = cost.next;
    }
    Statement stored = c.prepare(
        QStringLiteral("SELECT material_id, quantity, total_cost_net_cents FROM material_cost_state"));
    std::map<Id, CostState> kept;
    while (stored.step()) {
        kept[stored.int64(0)] = {stored.real(1), stored.int64(2)};
    }
    for (const auto& [material, state] : states) {
        // An article without a stored row is compared as an empty state, so the row may be absent
        // when the replay also ends empty.
        const CostState found = kept.count(material) ? kept[material] : CostState{};
        if (differs(found.quantity, state.quantity) || found.cost_cents != state.cost_cents) {
            faults << QStringLiteral("coste medio del material %1: guardado %2 / %3, recalculado %4 / %5")
                          .arg(material)
                          .arg(found.quantity)
                          .arg(found.cost_cents)
                          .arg(state.quantity)
                          .arg(state.cost_cents);
        }
    }
    // The loop above visits only articles with trade lines. This one covers stored rows without
    // any, which are accepted only when both quantity and cost are zero.
    for (const auto& [material, state] : kept) {
        if (!states.count(material) && (differs(state.quantity, 0) || state.cost_cents != 0)) {
            faults << QStringLiteral("coste medio sin documentos: material %1").arg(material);
        }
    }
}

}  // namespace

QStringList ledger_faults(const QString& database_path) {
    QStringList faults;
    Connection c(database_path, Connection::OpenMode::Inspect);
    Statement integrity = c.prepare(QStringLiteral("PRAGMA integrity_check"));
    while (integrity.step()) {
        if (integrity.text(0) != QLatin1String("ok")) {
            // SQLite answers with a single "ok" row or with a row for each problem. The crash test
            // looks for this prefix to count corrupt files, so keep the two in step.
            faults << QStringLiteral("integrity_check: ") + integrity.text(0);
        }
    }
    // On a damaged file the queries below could fail or return misleading rows, so the audit ends
    // here.
    if (!faults.isEmpty()) {
        return faults;
    }
    check_balances(c, faults);
    check_documents(c, faults);
    check_counts(c, faults);
    check_loose_movements(c, faults);
    check_costs(c, faults);
    return faults;
}

// Fields are separated by single spaces and the first one decides how a line is read. A log that
// cannot be opened gives the same empty summary as a log without lines.
LogSummary read_writer_log(const QString& log_path, qint64 wait_threshold_ms) {
    LogSummary summary;
    QFile file(log_path);
    if (!file.open(QIODevice::ReadOnly)) {
        return summary;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(QLatin1Char(' '));
        if (fields.size() < 3) {
            continue;  // a line cut short by a kill
        }
        if (fields[0] == QLatin1String("refused")) {
            ++summary.refused;
            continue;
        }
        // Storage failures carry their duration in the second field, committed operations in the
        // third: "transfer 4 70 w1-4" took 70 ms.
        const qint64 ms = fields[fields[0] == QLatin1String("storage") ? 1 : 2].toLongLong();
        summary.longest_ms = std::max(summary.longest_ms, ms);
        if (fields[0] == QLatin1String("storage")) {
            ++summary.storage_failures;
            summary.storage_messages << fields.mid(2).join(QLatin1Char(' '));
            continue;
        }
        // Without a fourth field there is no reference to look up, so the line does not count as
        // committed, though its duration has already been considered for the longest.
        if (fields.size() < 4) {
            continue;
        }
        ++summary.committed;
        // The comparison is strict: with a threshold of 50, an operation of exactly 50 ms has not
        // waited.
        if (ms > wait_threshold_ms) {
            ++summary.waited;
        }
        summary.references.insert(fields[3]);
    }
    return summary;
}

// Trade documents are found through their movements, which carry the document's reference. UNION
// drops duplicates, so a document of three lines yields one reference. Only closed sessions count,
// because the notes of an open one do not prove that the closing was committed.
std::set<QString> committed_references(const QString& database_path) {
    Connection c(database_path, Connection::OpenMode::Inspect);
    // A reversal keeps the writer's reference in its notes; a count closing in the session's notes.
    Statement rows = c.prepare(QStringLiteral(
        "SELECT reference FROM movements WHERE reference LIKE 'w%'"
        " UNION SELECT reference FROM stock_transfers WHERE reference LIKE 'w%'"
        " UNION SELECT notes FROM trade_documents WHERE reversal_of_id IS NOT NULL AND notes LIKE 'w%'"
        " UNION SELECT notes FROM stock_count_sessions WHERE status = 'cerrado' AND notes LIKE 'w%'"));
    std::set<QString> references;
    while (rows.step()) {
        references.insert(rows.text(0));
    }
    return references;
}

}  // namespace almacenario::testing
