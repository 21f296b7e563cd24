/*
 * Builds one page of the movement report, newest first, and works out the stock each listed
 * movement left behind. A filter is turned into SQL conditions and then bound in the same order,
 * for the page query and, when the page is full, for a second query that counts the matches. The
 * text search runs inside SQLite through a C++ function, which has to be registered on the
 * connection before the statements naming it are prepared. Resulting stock is filled in
 * afterwards, from the current balances read with the page.
 */
#include "infrastructure/sqlite/sqlite_report_gateway.h"

#include "domain/stock_status.h"
#include "domain/text_folding.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/movement_rows.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <sqlite3.h>

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace almacenario {
namespace {

// folded_contains(text, folded_needle): whether the case-folded text contains the needle, which the
// caller folded once. Unicode folding, so "ñ" finds "Ñ" and "ss" finds "Straße".
void folded_contains(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // A NULL on either side counts as no match. Joining text with || gives NULL as soon as one
    // part is NULL, which is why the condition wraps the location path in COALESCE.
    if (text == nullptr || needle == nullptr) {
        sqlite3_result_int(context, 0);
        return;
    }
    const bool found = fold_case(QString::fromUtf8(text)).contains(QString::fromUtf8(needle));
    sqlite3_result_int(context, found ? 1 : 0);
}

void register_folded_contains(Connection& connection) {
    // Registering the same name and argument count again replaces the earlier definition, so
    // repeating this for every report is harmless. The fixed count of 2 lets the callback read
    // argv[0] and argv[1] unchecked.
    const int result = sqlite3_create_function_v2(connection.handle(), "folded_contains", 2,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                  folded_contains, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        throw std::runtime_error("No se puede preparar la búsqueda del informe.");
    }
}

struct Conditions {
    QString where;
    // Set when the conditions name the aliases m and lp, so the counting query knows it must join
    // articles and location paths.
    bool needs_paths = false;
};

// Only placeholders enter the SQL text; the values are bound in the same order by bind_filter.
Conditions conditions_for(const MovementReportFilter& filter) {
    QStringList parts;
    Conditions conditions;
    if (filter.created_from) {
        parts << QStringLiteral("mv.created_at >= ?");
    }
    if (filter.created_before) {
        parts << QStringLiteral("mv.created_at < ?");
    }
    if (filter.movement_type) {
        parts << QStringLiteral("mv.movement_type = ?");
    }
    if (!filter.search.isEmpty()) {
        parts << QStringLiteral(
            "folded_contains(m.sku || ' ' || m.name || ' ' || mv.movement_type || ' ' || mv.reference || ' '"
            " || mv.notes || ' ' || COALESCE(lp.path, ''), ?)");
        conditions.needs_paths = true;
    }
    if (!parts.isEmpty()) {
        conditions.where = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    }
    return conditions;
}

// Repeats the tests of conditions_for in the same order, because plain ? placeholders are numbered
// by position. Returns the next free index: with a start date and a type it binds 1 and 2 and
// returns 3, where the page query puts its limit.
int bind_filter(Statement& statement, const MovementReportFilter& filter) {
    int index = 1;
    if (filter.created_from) {
        statement.bind(index++, *filter.created_from);
    }
    if (filter.created_before) {
        statement.bind(index++, *filter.created_before);
    }
    if (filter.movement_type) {
        statement.bind(index++, stored_word(*filter.movement_type));
    }
    if (!filter.search.isEmpty()) {
        // Bound as it stands: only the row's text is folded during the search, so the needle must
        // arrive folded.
        statement.bind(index++, filter.search);
    }
    return index;
}

double clamp_zero(double quantity) {
    // Sums of doubles leave residues, as 0.1 + 0.2 - 0.3 gives about 5.5e-17. Anything within the
    // tolerance is shown as exactly 0; larger negatives are kept.
    return std::abs(quantity) <= QUANTITY_EPSILON ? 0.0 : quantity;
}

// A row's resulting stock is its article's current balance minus the deltas of every newer movement
// of that article, whether the filter selected them or not: one indexed walk per article on the page.
void fill_resulting_stock(Connection& connection, std::vector<Movement>& rows,
                          const std::unordered_map<Id, double>& balances) {
    // Holds pointers into `rows`, so the vector must not grow or be reordered until this function
    // returns.
    std::unordered_map<Id, std::vector<Movement*>> by_article;
    for (Movement& row : rows) {
        by_article[row.material_id].push_back(&row);
    }
    Statement newer = connection.prepare(
        QStringLiteral("SELECT id, delta FROM movements WHERE material_id = ? AND id > ? ORDER BY id DESC"));
    for (auto& entry : by_article) {
        const Id material_id = entry.first;
        std::vector<Movement*>& article_rows = entry.second;  // a lambda below captures it
        // The page is ordered by creation time, which need not follow the ids, while the walk
        // below meets ids in descending order.
        std::sort(article_rows.begin(), article_rows.end(),
                  [](const Movement* a, const Movement* b) { return a->id > b->id; });
        newer.reset();
        newer.bind_all(material_id, article_rows.back()->id);
        // Throws if the article has no entry; the caller stores one for each row it reads.
        const double balance = balances.at(material_id);
        double later = 0.0;
        auto next = article_rows.begin();
        // Gives every pending row with an id of at least `id` the balance less the deltas summed
        // so far. With balance 10, page rows 5 (+4) and 7 (-2) and an unlisted row 9 (+3), row 7
        // gets 10 - 3 = 7 and row 5 gets 10 - 1 = 9.
        auto settle_down_to = [&](Id id) {
            while (next != article_rows.end() && (*next)->id >= id) {
                (*next)->resulting_stock = clamp_zero(balance - later);
                ++next;
            }
        };
        while (newer.step()) {
            const Id id = newer.int64(0);
            settle_down_to(id);  // the page's row `id` itself, before its own delta counts
            later += newer.real(1);
        }
        // The query stops above the oldest listed id, so that last row is still pending here.
        settle_down_to(article_rows.back()->id);
    }
}

}  // namespace

SQLiteReportGateway::SQLiteReportGateway(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

MovementReportPage SQLiteReportGateway::movements(const MovementReportFilter& filter) {
    return database_->read([&](Connection& connection) {
        register_folded_contains(connection);
        const Conditions conditions = conditions_for(filter);
        const QString paths = tree_queries::with_recursive({tree_queries::location_paths()});
        MovementReportPage page;

        Statement rows =
            connection.prepare(paths + LISTED_MOVEMENT_SELECT + conditions.where +
                               QStringLiteral(" ORDER BY mv.created_at DESC, mv.id DESC LIMIT ?"));
        rows.bind(bind_filter(rows, filter), filter.limit);
        std::unordered_map<Id, double> balances;
        while (rows.step()) {
            double balance = 0.0;
            Movement movement = listed_movement(rows, balance);
            balances[movement.material_id] = balance;
            page.rows.push_back(std::move(movement));
        }
        fill_resulting_stock(connection, page.rows, balances);

        // A page that was not filled already holds all the matches, which saves the counting
        // query.
        if (static_cast<int>(page.rows.size()) < filter.limit) {
            page.matching = static_cast<std::int64_t>(page.rows.size());
            return page;
        }
        // Date and type conditions touch only the movements table, so the joins and the recursive
        // path query are added just for a text search.
        const QString joins = conditions.needs_paths
                                  ? QStringLiteral(
                                        " JOIN materials AS m ON m.id = mv.material_id"
                                        " LEFT JOIN location_paths AS lp ON lp.id = mv.location_id")
                                  : QString();
        Statement count = connection.prepare((conditions.needs_paths ? paths : QString()) +
                                             QStringLiteral("SELECT COUNT(*) FROM movements AS mv") + joins +
                                             conditions.where);
        bind_filter(count, filter);
        count.step();
        page.matching = count.int64(0);
        return page;
    });
}

}  // namespace almacenario
