#include "infrastructure/sqlite/sqlite_material_repository.h"

#include "domain/errors.h"
#include "domain/stock_status.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/purge_guard.h"
#include "infrastructure/sqlite/integrity.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace almacenario {
namespace {

const QString MATERIAL_NOT_FOUND = QStringLiteral("El material indicado no existe.");
const QString ARTICLE_NOT_FOUND = QStringLiteral("El artículo indicado no existe.");

// Listings compute the category and location paths once per query from the roots (a row whose
// parent chain never reaches a root has no path). The search, category and location parameters are
// ?1, ?2, ?3.
QString listing_trees(const MaterialQuery& query) {
    QString ctes = tree_queries::category_paths() + QStringLiteral(", ") + tree_queries::location_paths();
    if (query.category_id) {
        ctes += QStringLiteral(", ") + tree_queries::category_subtree(QStringLiteral("?2"));
    }
    if (query.location_id) {
        ctes += QStringLiteral(", ") + tree_queries::location_subtree(QStringLiteral("?3"));
    }
    return QStringLiteral("WITH RECURSIVE ") + ctes + QLatin1Char(' ');
}

// The columns read_material() reads by index, with the expressions that give the two paths.
QString material_columns(const QString& category_path, const QString& location_path) {
    return QStringLiteral(
               " SELECT m.id, m.sku, m.name, m.description, m.category_id, %1, m.unit_id, u.name, u.symbol,"
               " u.allow_decimals, m.location_id, %2, m.brand, m.manufacturer_reference, m.barcode,"
               " m.notes, EXISTS (SELECT 1 FROM material_photos AS ph WHERE ph.material_id = m.id),"
               " m.minimum_stock, m.active, COALESCE(b.quantity, 0), m.created_at,"
               " NULLIF(m.updated_at, m.created_at)")
        .arg(category_path, location_path);
}

const QString MATERIAL_JOINS = QStringLiteral(
    " FROM materials AS m"
    " JOIN units AS u ON u.id = m.unit_id"
    " LEFT JOIN stock_balances AS b ON b.material_id = m.id");

const QString LISTING_JOINS =
    MATERIAL_JOINS + QStringLiteral(
                         " LEFT JOIN category_paths AS cp ON cp.id = m.category_id"
                         " LEFT JOIN location_paths AS lp ON lp.id = m.location_id");

const QString LISTED_MATERIAL_COLUMNS =
    material_columns(QStringLiteral("cp.path"), QStringLiteral("lp.path"));

// The columns read_row() reads by index.
const QString ROW_COLUMNS = QStringLiteral(
    " SELECT m.id, m.sku, m.name, m.category_id, cp.path, m.unit_id, u.name, u.symbol, m.location_id,"
    " lp.path, m.minimum_stock, COALESCE(b.quantity, 0)");

// One article with its location's active flag, which serves the movement checks; the paths are
// walked up from its own category and location afterwards (a few key lookups, not the whole trees).
const QString SINGLE_MATERIAL_QUERY =
    material_columns(QStringLiteral("NULL"), QStringLiteral("NULL")) + QStringLiteral(", l.active") +
    MATERIAL_JOINS + QStringLiteral(" LEFT JOIN locations AS l ON l.id = m.location_id WHERE m.id = ?1");
constexpr int LOCATION_ACTIVE_COLUMN = 22;

// The paths, tags and suppliers are matched once per query (a few hundred rows), not once per article.
const QString SEARCH_CONDITION = QStringLiteral(
    " AND (m.sku LIKE ?1 OR m.name LIKE ?1 OR m.description LIKE ?1"
    " OR m.brand LIKE ?1 OR m.manufacturer_reference LIKE ?1"
    " OR COALESCE(m.barcode, '') LIKE ?1 OR m.notes LIKE ?1"
    " OR m.category_id IN (SELECT id FROM category_paths WHERE path LIKE ?1)"
    " OR m.location_id IN (SELECT id FROM location_paths WHERE path LIKE ?1)"
    " OR m.id IN (SELECT material_id FROM material_tags"
    "             WHERE tag_id IN (SELECT id FROM tags WHERE name LIKE ?1))"
    " OR m.id IN (SELECT material_id FROM material_suppliers"
    "             WHERE supplier_id IN (SELECT id FROM suppliers WHERE name LIKE ?1)"
    "             OR supplier_reference LIKE ?1))");

// The same thresholds as stock_status(): nothing left, or at or under a positive minimum.
const QString STOCK_ALERT_CONDITION = QStringLiteral(
    " AND (COALESCE(b.quantity, 0) <= 0.000000001"
    " OR (m.minimum_stock > 0.000000001 AND COALESCE(b.quantity, 0) <= m.minimum_stock + 0.000000001))");

const QString CATEGORY_CONDITION = QStringLiteral(" AND m.category_id IN (SELECT id FROM category_subtree)");

const QString LOCATION_CONDITION = QStringLiteral(
    " AND (m.location_id IN (SELECT id FROM location_subtree)"
    " OR m.id IN (SELECT mlb.material_id FROM material_location_balances AS mlb"
    "             WHERE mlb.location_id IN (SELECT id FROM location_subtree)"
    "             AND mlb.quantity > 0.000000001))");

constexpr int SEARCH_PARAMETER = 1;
constexpr int CATEGORY_PARAMETER = 2;
constexpr int LOCATION_PARAMETER = 3;

double clamp_zero(double quantity) {
    return std::abs(quantity) <= QUANTITY_EPSILON ? 0.0 : quantity;
}

// Texts that many rows share (category and location paths, unit names and symbols) are decoded
// once per query and then shared by the records, which saves most of the allocations of a listing.
class SharedTexts {
public:
    const std::optional<QString>& get(Id key, const Statement& row, int column) {
        auto [found, inserted] = texts_.try_emplace(key);
        if (inserted) {
            found->second = row.optional_text(column);
        }
        return found->second;
    }

private:
    std::unordered_map<Id, std::optional<QString>> texts_;
};

// A column whose value often repeats the previous row's (time stamps of articles created together):
// an equal value shares the previous text, so that only one copy stays alive.
class RepeatedText {
public:
    const QString& get(QString text) {
        if (text != last_) {
            last_ = std::move(text);
        }
        return last_;
    }

private:
    QString last_;
};

struct RowTexts {
    SharedTexts category_paths;
    SharedTexts location_paths;
    SharedTexts unit_names;
    SharedTexts unit_symbols;
    RepeatedText created_at;
    RepeatedText updated_at;
};

void read_material(const Statement& row, RowTexts& shared, Material& material) {
    material.id = row.int64(0);
    material.sku = row.text(1);
    material.name = row.text(2);
    material.description = row.text(3);
    material.category_id = row.optional_int64(4);
    if (material.category_id) {
        material.category_name = shared.category_paths.get(*material.category_id, row, 5);
    }
    material.unit_id = row.int64(6);
    material.unit_name = shared.unit_names.get(material.unit_id, row, 7).value_or(QString());
    material.unit_symbol = shared.unit_symbols.get(material.unit_id, row, 8).value_or(QString());
    material.unit_allow_decimals = row.boolean(9);
    material.location_id = row.optional_int64(10);
    if (material.location_id) {
        material.location_path = shared.location_paths.get(*material.location_id, row, 11);
    }
    material.brand = row.text(12);
    material.manufacturer_reference = row.text(13);
    material.barcode = row.optional_text(14);
    material.notes = row.text(15);
    material.has_photo = row.boolean(16);
    material.minimum_stock = row.real(17);
    material.active = row.boolean(18);
    material.stock = clamp_zero(row.real(19));
    material.stock_status = stock_status(material.stock, material.minimum_stock);
    material.created_at = shared.created_at.get(row.text(20));
    // Null when equal to created_at, which is then shared instead of decoded a second time.
    material.updated_at = row.is_null(21) ? material.created_at : shared.updated_at.get(row.text(21));
}

void read_row(const Statement& row, RowTexts& shared, MaterialRow& material) {
    material.id = row.int64(0);
    material.sku = row.text(1);
    material.name = row.text(2);
    if (const std::optional<Id> category_id = row.optional_int64(3)) {
        material.category_name = shared.category_paths.get(*category_id, row, 4);
    }
    const Id unit_id = row.int64(5);
    material.unit_name = shared.unit_names.get(unit_id, row, 6).value_or(QString());
    material.unit_symbol = shared.unit_symbols.get(unit_id, row, 7).value_or(QString());
    if (const std::optional<Id> location_id = row.optional_int64(8)) {
        material.location_path = shared.location_paths.get(*location_id, row, 9);
    }
    material.minimum_stock = row.real(10);
    material.stock = clamp_zero(row.real(11));
    material.stock_status = stock_status(material.stock, material.minimum_stock);
}

Material fetch_material(Connection& connection, Id material_id) {
    Material material;
    {
        Statement row = connection.prepare(SINGLE_MATERIAL_QUERY);
        row.bind(1, material_id);
        if (!row.step()) {
            throw NotFoundError(MATERIAL_NOT_FOUND);
        }
        RowTexts shared;
        read_material(row, shared, material);
        material.location_active =
            !row.is_null(LOCATION_ACTIVE_COLUMN) && row.boolean(LOCATION_ACTIVE_COLUMN);
    }
    if (material.category_id) {
        material.category_name =
            tree_queries::path_of(connection, tree_queries::Tree::Categories, *material.category_id);
    }
    if (material.location_id) {
        material.location_path =
            tree_queries::path_of(connection, tree_queries::Tree::Locations, *material.location_id);
    }
    return material;
}

// SQLite's NOCASE order is the order of UTF-8 bytes with the 26 ASCII letters folded. On UTF-16
// units that is: fold A-Z, and move surrogates (code points above U+FFFF) after U+E000..U+FFFF.
// Every key fits in 16 bits and is above 0 except for U+0000.
std::uint32_t nocase_key(char16_t unit) {
    if (unit >= u'A' && unit <= u'Z') {
        return unit + (u'a' - u'A');
    }
    if (unit >= 0xD800) {
        return unit >= 0xE000 ? unit - 0x800u : unit + 0x2000u;
    }
    return unit;
}

// Orders two texts as the NOCASE collation does; a text comes before every longer text it begins.
int compare_nocase(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* left = a.constData();
    const QChar* right = b.constData();
    for (qsizetype i = 0; i < common; ++i) {
        const std::uint32_t l = nocase_key(left[i].unicode());
        const std::uint32_t r = nocase_key(right[i].unicode());
        if (l != r) {
            return l < r ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A name's first PREFIX_UNITS NOCASE keys, packed four to a word so that comparing the words
// compares the prefixes (a shorter name is padded with 0). Most names differ within the prefix, so
// most comparisons of the sort never leave this compact array; equal prefixes fall back to the texts.
constexpr std::size_t PREFIX_WORDS = 6;
constexpr qsizetype PREFIX_UNITS = 4 * PREFIX_WORDS;

using NamePrefix = std::array<std::uint64_t, PREFIX_WORDS>;

// Taken while the row is read, when its name is still in the cache.
NamePrefix name_prefix(const QString& name) {
    NamePrefix prefix{};
    const qsizetype length = std::min(name.size(), PREFIX_UNITS);
    const QChar* units = name.constData();
    for (qsizetype i = 0; i < length; ++i) {
        prefix[static_cast<std::size_t>(i / 4)] |= std::uint64_t(nocase_key(units[i].unicode()))
                                                   << (48 - 16 * (i % 4));
    }
    return prefix;
}

struct SortEntry {
    NamePrefix prefix{};
    std::size_t index = 0;
};

// Sorting in SQL costs more than the query itself (the sorter carries every column), so rows are
// read in table order and sorted here, in place: by name, then reference, both ignoring ASCII case.
// `entries` holds one prefix per row, in row order.
template <typename Record>
void sort_by_name_and_sku(std::vector<Record>& materials, std::vector<SortEntry>& entries) {
    std::sort(entries.begin(), entries.end(), [&](const SortEntry& l, const SortEntry& r) {
        if (l.prefix != r.prefix) {
            return l.prefix < r.prefix;
        }
        const Record& left = materials[l.index];
        const Record& right = materials[r.index];
        const int by_name = compare_nocase(left.name, right.name);
        if (by_name != 0) {
            return by_name < 0;
        }
        return compare_nocase(left.sku, right.sku) < 0;
    });
    // Position k takes the row entries[k].index; each cycle of the permutation is followed once, and
    // a placed position is marked by pointing at itself.
    for (std::size_t start = 0; start < entries.size(); ++start) {
        std::size_t source = entries[start].index;
        if (source == start) {
            continue;
        }
        Record held = std::move(materials[start]);
        std::size_t target = start;
        while (source != start) {
            materials[target] = std::move(materials[source]);
            entries[target].index = target;
            target = source;
            source = entries[target].index;
        }
        materials[target] = std::move(held);
        entries[target].index = target;
    }
}

// LIKE pattern for `text` anywhere in a value. The text is taken as the user typed it: a "%" or "_"
// inside it is a wildcard, and it is always bound, never part of the statement.
QString contains_pattern(const QString& text) {
    return QLatin1Char('%') + text + QLatin1Char('%');
}

void bind_fields(Statement& statement, const MaterialFields& f) {
    statement.bind_all(f.sku, f.name, f.description, f.category_id, f.unit_id, f.location_id, f.brand,
                       f.manufacturer_reference, f.barcode, f.notes, f.minimum_stock);
}

std::vector<Id> query_ids(Connection& connection, const QString& sql, Id argument) {
    std::vector<Id> ids;
    Statement rows = connection.prepare(sql);
    rows.bind(1, argument);
    while (rows.step()) {
        ids.push_back(rows.int64(0));
    }
    return ids;
}

constexpr int SKU_DIGITS = 6;
const QString SKU_PREFIX = QStringLiteral("MAT-");

// The number of a reference of exactly "MAT-" (any letter case) and six ASCII digits, or -1.
int sku_number(const QString& sku) {
    if (sku.size() != SKU_PREFIX.size() + SKU_DIGITS || !sku.startsWith(SKU_PREFIX, Qt::CaseInsensitive)) {
        return -1;
    }
    int number = 0;
    for (qsizetype i = SKU_PREFIX.size(); i < sku.size(); ++i) {
        const char16_t c = sku[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        number = number * 10 + (c - u'0');
    }
    return number;
}

// The listing statement: `columns` over the article and its joins, filtered as the query asks.
QString listing_sql(const QString& columns, const MaterialQuery& query) {
    QString sql = listing_trees(query) + columns + LISTING_JOINS;
    sql += query.include_inactive ? QStringLiteral(" WHERE 1") : QStringLiteral(" WHERE m.active = 1");
    if (!query.search.isEmpty()) {
        sql += SEARCH_CONDITION;
    }
    if (query.stock_alerts_only) {
        sql += STOCK_ALERT_CONDITION;
    }
    if (query.category_id) {
        sql += CATEGORY_CONDITION;
    }
    if (query.location_id) {
        sql += LOCATION_CONDITION;
    }
    return sql;
}

// Runs a listing and reads each row with `read`, ordered by name, then reference.
template <typename Record, typename Read>
std::vector<Record> read_listing(Connection& connection, const QString& columns, const MaterialQuery& query,
                                 Read read) {
    Statement rows = connection.prepare(listing_sql(columns, query));
    if (!query.search.isEmpty()) {
        rows.bind(SEARCH_PARAMETER, contains_pattern(query.search));
    }
    if (query.category_id) {
        rows.bind(CATEGORY_PARAMETER, *query.category_id);
    }
    if (query.location_id) {
        rows.bind(LOCATION_PARAMETER, *query.location_id);
    }
    // An upper bound of the rows, so that the records are not moved again as the list grows.
    const auto capacity = static_cast<std::size_t>(
        connection.query_int64(QStringLiteral("SELECT COUNT(*) FROM materials")).value_or(0));
    std::vector<Record> records;
    std::vector<SortEntry> entries;
    records.reserve(capacity);
    entries.reserve(capacity);
    RowTexts shared;
    while (rows.step()) {
        read(rows, shared, records.emplace_back());
        entries.push_back({name_prefix(records.back().name), entries.size()});
    }
    sort_by_name_and_sku(records, entries);
    // A short result (a search, a filter) gives back the room reserved for the whole table.
    if (records.size() < records.capacity() / 2) {
        records.shrink_to_fit();
    }
    return records;
}

// Whether each location is active: a few hundred rows, read once per listing instead of per article.
std::unordered_map<Id, bool> location_activity(Connection& connection) {
    std::unordered_map<Id, bool> active;
    Statement rows = connection.prepare(QStringLiteral("SELECT id, active FROM locations"));
    while (rows.step()) {
        active.emplace(rows.int64(0), rows.boolean(1));
    }
    return active;
}

}  // namespace

SQLiteMaterialRepository::SQLiteMaterialRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

std::vector<Material> SQLiteMaterialRepository::list_materials(const MaterialQuery& query) {
    return database_->read([&](Connection& connection) {
        std::vector<Material> materials =
            read_listing<Material>(connection, LISTED_MATERIAL_COLUMNS, query,
                                   [](const Statement& row, RowTexts& shared, Material& material) {
                                       read_material(row, shared, material);
                                   });
        const std::unordered_map<Id, bool> active = location_activity(connection);
        for (Material& material : materials) {
            if (material.location_id) {
                const auto found = active.find(*material.location_id);
                material.location_active = found != active.end() && found->second;
            }
        }
        return materials;
    });
}

std::vector<MaterialRow> SQLiteMaterialRepository::list_material_rows(const MaterialQuery& query) {
    return database_->read([&](Connection& connection) {
        return read_listing<MaterialRow>(connection, ROW_COLUMNS, query, read_row);
    });
}

std::vector<MaterialChoice> SQLiteMaterialRepository::list_material_choices() {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(QStringLiteral("SELECT id, sku, name FROM materials"));
        std::vector<MaterialChoice> choices;
        std::vector<SortEntry> entries;
        const auto capacity = static_cast<std::size_t>(
            connection.query_int64(QStringLiteral("SELECT COUNT(*) FROM materials")).value_or(0));
        choices.reserve(capacity);
        entries.reserve(capacity);
        while (rows.step()) {
            MaterialChoice& choice = choices.emplace_back();
            choice.id = rows.int64(0);
            choice.sku = rows.text(1);
            choice.name = rows.text(2);
            entries.push_back({name_prefix(choice.name), entries.size()});
        }
        sort_by_name_and_sku(choices, entries);
        return choices;
    });
}

Material SQLiteMaterialRepository::get_material(Id material_id) {
    return database_->read([&](Connection& connection) { return fetch_material(connection, material_id); });
}

Material SQLiteMaterialRepository::create_material(const MaterialFields& fields) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            Statement insert = connection.prepare(QStringLiteral(
                "INSERT INTO materials (sku, name, description, category_id, unit_id, location_id, brand,"
                " manufacturer_reference, barcode, notes, minimum_stock, active)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            bind_fields(insert, fields);
            insert.bind(12, fields.active);
            insert.run();
            return fetch_material(connection, connection.last_insert_id());
        });
    });
}

Material SQLiteMaterialRepository::update_material(Id material_id, const MaterialUpdate& update) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            Statement statement = connection.prepare(QStringLiteral(
                "UPDATE materials SET sku = ?1, name = ?2, description = ?3, category_id = ?4, unit_id = ?5,"
                " location_id = ?6, brand = ?7, manufacturer_reference = ?8, barcode = ?9, notes = ?10,"
                " minimum_stock = ?11, active = ?12, updated_at = CURRENT_TIMESTAMP WHERE id = ?13"));
            bind_fields(statement, update.fields);
            statement.bind(12, update.active);
            statement.bind(13, material_id);
            statement.run();
            if (connection.changes() == 0) {
                throw NotFoundError(MATERIAL_NOT_FOUND);
            }
            return fetch_material(connection, material_id);
        });
    });
}

void SQLiteMaterialRepository::delete_material(Id material_id) {
    database_->write([&](Connection& c) {
        if (!c.query_int64(QStringLiteral("SELECT 1 FROM materials WHERE id = ?"), material_id)) {
            throw NotFoundError(ARTICLE_NOT_FOUND);
        }
        allow_explicit_hard_delete(c, [&] {
            c.execute(QStringLiteral("DELETE FROM supplier_price_history WHERE material_supplier_id IN"
                                     " (SELECT id FROM material_suppliers WHERE material_id = ?)"),
                      material_id);
            const std::vector<Id> documents = query_ids(
                c, QStringLiteral("SELECT DISTINCT document_id FROM trade_lines WHERE material_id = ?"),
                material_id);
            // Only the sessions this purge empties go; an open count that has no lines yet is not ours.
            const std::vector<Id> sessions = query_ids(
                c, QStringLiteral("SELECT DISTINCT session_id FROM stock_count_lines WHERE material_id = ?"),
                material_id);
            const bool has_movements =
                c.query_int64(QStringLiteral("SELECT 1 FROM movements WHERE material_id = ? LIMIT 1"),
                              material_id)
                    .has_value();

            c.execute(QStringLiteral("DELETE FROM stock_count_lines WHERE material_id = ?"), material_id);
            if (has_movements) {
                c.execute(QStringLiteral("UPDATE stock_count_lines SET adjustment_movement_id = NULL"
                                         " WHERE adjustment_movement_id IN"
                                         " (SELECT id FROM movements WHERE material_id = ?)"),
                          material_id);
                c.execute(QStringLiteral("UPDATE trade_lines SET movement_id = NULL WHERE movement_id IN"
                                         " (SELECT id FROM movements WHERE material_id = ?)"),
                          material_id);
            }
            c.execute(QStringLiteral("DELETE FROM trade_lines WHERE material_id = ?"), material_id);
            c.execute(QStringLiteral("DELETE FROM stock_transfers WHERE material_id = ?"), material_id);
            for (const char* table :
                 {"material_location_balances", "material_cost_state", "material_sales_prices",
                  "material_tags", "material_photos", "material_suppliers"}) {
                c.execute(QStringLiteral("DELETE FROM %1 WHERE material_id = ?").arg(QLatin1String(table)),
                          material_id);
            }
            c.execute(QStringLiteral("DELETE FROM movements WHERE material_id = ?"), material_id);
            c.execute(QStringLiteral("DELETE FROM stock_balances WHERE material_id = ?"), material_id);
            c.execute(QStringLiteral("DELETE FROM materials WHERE id = ?"), material_id);

            for (const Id session : sessions) {
                c.execute(
                    QStringLiteral("DELETE FROM stock_count_sessions WHERE id = ?1"
                                   " AND NOT EXISTS (SELECT 1 FROM stock_count_lines WHERE session_id = ?1)"),
                    session);
            }

            std::vector<Id> emptied;
            for (const Id document : documents) {
                if (!c.query_int64(QStringLiteral("SELECT 1 FROM trade_lines WHERE document_id = ? LIMIT 1"),
                                   document)) {
                    emptied.push_back(document);
                }
            }
            for (const Id document : emptied) {
                c.execute(QStringLiteral(
                              "UPDATE trade_documents SET reversal_of_id = NULL WHERE reversal_of_id = ?"),
                          document);
            }
            for (const Id document : emptied) {
                c.execute(QStringLiteral("DELETE FROM trade_documents WHERE id = ?"), document);
            }
        });
    });
}

QString SQLiteMaterialRepository::suggest_next_sku() {
    return database_->read([&](Connection& connection) {
        int highest = 0;
        QSet<QString> taken;
        Statement rows =
            connection.prepare(QStringLiteral("SELECT sku FROM materials WHERE sku LIKE 'MAT-%'"));
        while (rows.step()) {
            const QString sku = rows.text(0);
            highest = std::max(highest, sku_number(sku));
            taken.insert(sku.toUpper());
        }
        // Past MAT-999999 the suggestion grows a digit; such references are not six-digit ones, so
        // skip any that are already taken instead of suggesting them again.
        for (qint64 next = qint64(highest) + 1;; ++next) {
            const QString candidate =
                SKU_PREFIX + QStringLiteral("%1").arg(next, SKU_DIGITS, 10, QLatin1Char('0'));
            if (!taken.contains(candidate)) {
                return candidate;
            }
        }
    });
}

DashboardSummary SQLiteMaterialRepository::get_dashboard_summary() {
    // The thresholds mirror stock_status(), so the counts agree with the statuses shown.
    return database_->read([&](Connection& connection) {
        Statement row = connection.prepare(QStringLiteral(
            "SELECT COUNT(*),"
            " COALESCE(SUM(stock > 0.000000001 AND minimum_stock > 0.000000001"
            "              AND stock <= minimum_stock + 0.000000001), 0),"
            " COALESCE(SUM(stock <= 0.000000001), 0)"
            " FROM (SELECT m.minimum_stock, COALESCE(b.quantity, 0) AS stock FROM materials AS m"
            "       LEFT JOIN stock_balances AS b ON b.material_id = m.id WHERE m.active = 1)"));
        row.step();
        DashboardSummary summary;
        summary.active_materials = row.int64(0);
        summary.low_stock_materials = row.int64(1);
        summary.out_of_stock_materials = row.int64(2);
        return summary;
    });
}

}  // namespace almacenario
