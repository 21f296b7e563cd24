/*
 * Reads and writes categories and units of measure in SQLite. Each public method hands its work to
 * the shared Database as a callback for read() or write(), and the helpers of the anonymous
 * namespace take the Connection of that callback, so a write can read its own row back before it
 * ends. Creating and updating also pass through translating_integrity(), while the deletes call
 * write() directly. Categories form a tree, so reading one also needs its path. Deleting either
 * kind keeps the articles: they lose the category, or move to a replacement unit.
 */
#include "infrastructure/sqlite/sqlite_catalog_repository.h"

#include "domain/errors.h"
#include "domain/text_folding.h"
#include "infrastructure/database/database.h"
#include "infrastructure/sqlite/integrity.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <utility>

namespace almacenario {
namespace {

const QString CATEGORY_NOT_FOUND = QStringLiteral("La categoría indicada no existe.");
const QString UNIT_NOT_FOUND = QStringLiteral("La unidad indicada no existe.");

// Both names act as data: replacement_unit() looks units up by them, prefers them in this order
// and creates them when needed, so changing a text here stops existing rows from matching.
const QString UNIT_NAME = QStringLiteral("Unidad");
const QString NO_UNIT_NAME = QStringLiteral("Sin unidad");

// A quantity is whole when it lies within this distance of the nearest integer.
const QString WHOLE_TOLERANCE = QStringLiteral("0.000000001");

// Columns read by read_category(), by index.
const QString CATEGORY_COLUMNS =
    QStringLiteral("c.id, c.name, c.description, c.active, c.created_at, c.updated_at, c.parent_id");

// The path arrives apart from the row because it is computed from the ancestors and is not among
// CATEGORY_COLUMNS. A single fetch gets it from path_of(), a listing from its eighth column.
Category read_category(const Statement& row, const QString& path) {
    Category category;
    category.id = row.int64(0);
    category.name = row.text(1);
    category.description = row.text(2);
    category.active = row.boolean(3);
    category.created_at = row.text(4);
    category.updated_at = row.text(5);
    // NULL becomes an empty optional, which marks a category without a parent.
    category.parent_id = row.optional_int64(6);
    category.path = path;
    return category;
}

// One category, its path walked up from it; a row whose chain does not reach a root is not found.
Category fetch_category(Connection& connection, Id category_id) {
    // The path is looked up first because it settles most misses; the row query below keeps its
    // own check because read_category() needs a row to read.
    const std::optional<QString> path =
        tree_queries::path_of(connection, tree_queries::Tree::Categories, category_id);
    if (!path) {
        throw NotFoundError(CATEGORY_NOT_FOUND);
    }
    Statement row = connection.prepare(QStringLiteral("SELECT ") + CATEGORY_COLUMNS +
                                       QStringLiteral(" FROM categories AS c WHERE c.id = ?1"));
    row.bind_all(category_id);
    if (!row.step()) {
        throw NotFoundError(CATEGORY_NOT_FOUND);
    }
    return read_category(row, *path);
}

// read_unit() reads these columns by position, so a column added or moved here must change there
// too. The text ends after the table name, so that callers can append their own WHERE and ORDER
// BY.
const QString UNIT_SELECT =
    QStringLiteral("SELECT id, name, symbol, allow_decimals, active, created_at, updated_at FROM units");

Unit read_unit(const Statement& row) {
    Unit unit;
    unit.id = row.int64(0);
    unit.name = row.text(1);
    unit.symbol = row.text(2);
    unit.allow_decimals = row.boolean(3);
    unit.active = row.boolean(4);
    unit.created_at = row.text(5);
    unit.updated_at = row.text(6);
    return unit;
}

// Runs on the caller's connection, so within a write it sees the rows that write has just changed.
// An unknown id throws NotFoundError instead of giving an empty unit.
Unit fetch_unit(Connection& connection, Id unit_id) {
    Statement row = connection.prepare(UNIT_SELECT + QStringLiteral(" WHERE id = ?"));
    row.bind_all(unit_id);
    if (!row.step()) {
        throw NotFoundError(UNIT_NOT_FOUND);
    }
    return read_unit(row);
}

// True when an article of the unit holds a non-whole total stock or a non-whole minimum, so that
// only a unit with decimals can take it over.
bool unit_articles_need_decimals(Connection& connection, Id unit_id) {
    // The LEFT JOIN keeps articles without a balance row, whose stock counts as 0 and is whole,
    // because their minimum may still be fractional. A stock of 2.5 rounds to 3 and differs by
    // 0.5, so it needs decimals; 3.0000000001 differs by 0.0000000001, below the tolerance, and
    // counts as whole. One arg() call fills both %1 places. EXISTS yields a row with 0 or 1 in
    // every case, so the result can be dereferenced.
    return *connection.query_int64(
               QStringLiteral("SELECT EXISTS (SELECT 1 FROM materials AS m"
                              " LEFT JOIN stock_balances AS b ON b.material_id = m.id"
                              " WHERE m.unit_id = ?1"
                              " AND (abs(COALESCE(b.quantity, 0) - ROUND(COALESCE(b.quantity, 0))) > %1"
                              " OR abs(m.minimum_stock - ROUND(m.minimum_stock)) > %1))")
                   .arg(WHOLE_TOLERANCE),
               unit_id) != 0;
}

// The unit that takes over the articles of a deleted unit: another active unit, "Unidad" first, then
// "Sin unidad", then the oldest; it must allow decimals when the articles need them. Without a
// fitting unit, "Sin unidad" (or "Unidad" when the deleted unit is "Sin unidad" itself) is created
// with decimals, or re-activated with decimals when a unit of that name already exists.
Id replacement_unit(Connection& connection, Id deleted_id, const QString& deleted_name, bool needs_decimals) {
    // The unit being deleted is still in the table and must be excluded, or it could replace
    // itself. With needs_decimals false, ?2 = 0 holds and the decimals test drops out. The CASE
    // ranks the two preferred names 0 and 1 and the rest 2, and the lowest id decides within a
    // rank.
    const std::optional<Id> existing = connection.query_int64(
        QStringLiteral("SELECT id FROM units"
                       " WHERE id <> ?1 AND active = 1 AND (?2 = 0 OR allow_decimals = 1)"
                       " ORDER BY CASE WHEN name = ?3 THEN 0 WHEN name = ?4 THEN 1 ELSE 2 END, id"
                       " LIMIT 1"),
        deleted_id, needs_decimals, UNIT_NAME, NO_UNIT_NAME);
    if (existing) {
        return *existing;
    }

    // The new name must differ from the deleted unit's, whose row still exists at this point. The
    // folded comparison also catches other spellings of the same name.
    const QString name = equal_folded(deleted_name, NO_UNIT_NAME) ? UNIT_NAME : NO_UNIT_NAME;
    // An active unit that fits would have been returned above, so a namesake found here is
    // inactive or lacks the decimals the articles need. For example, when "Sin unidad" is deleted
    // while holding 2.5 of an article and "Unidad" without decimals is the only other unit,
    // "Unidad" is the namesake and is given decimals.
    const std::optional<Id> namesake = connection.query_int64(
        QStringLiteral("SELECT id FROM units WHERE name = ?1 AND id <> ?2"), name, deleted_id);
    if (namesake) {
        connection.execute(QStringLiteral("UPDATE units SET active = 1, allow_decimals = 1,"
                                          " updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                           *namesake);
        return *namesake;
    }
    connection.execute(
        QStringLiteral("INSERT INTO units (name, symbol, allow_decimals, active) VALUES (?1, '', 1, 1)"),
        name);
    return connection.last_insert_id();
}

}  // namespace

SQLiteCatalogRepository::SQLiteCatalogRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// ---- categories ----

std::vector<Category> SQLiteCatalogRepository::list_categories(bool include_inactive) {
    return database_->read([&](Connection& connection) {
        // The path follows the seven category columns, hence index 7 below. Binding true to ?1
        // makes the condition hold for each row. Otherwise the category's own active flag is
        // tested here, not that of its ancestors.
        Statement rows = connection.prepare(tree_queries::with_recursive({tree_queries::category_paths()}) +
                                            QStringLiteral("SELECT ") + CATEGORY_COLUMNS +
                                            QStringLiteral(", p.path FROM category_paths AS p"
                                                           " JOIN categories AS c ON c.id = p.id"
                                                           " WHERE ?1 OR c.active = 1"
                                                           " ORDER BY p.sort_key"));
        rows.bind_all(include_inactive);
        std::vector<Category> categories;
        while (rows.step()) {
            categories.push_back(read_category(rows, rows.text(7)));
        }
        return categories;
    });
}

Category SQLiteCatalogRepository::get_category(Id category_id) {
    return database_->read([&](Connection& connection) { return fetch_category(connection, category_id); });
}

Category SQLiteCatalogRepository::create_category(const CategoryFields& fields) {
    // The translation wraps the whole write() call, so an integrity error that leaves the
    // transaction passes through it as well as one raised by the INSERT.
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            connection.execute(
                QStringLiteral(
                    "INSERT INTO categories (name, description, parent_id, active) VALUES (?, ?, ?, ?)"),
                fields.name, fields.description, fields.parent_id, fields.active);
            return fetch_category(connection, connection.last_insert_id());
        });
    });
}

Category SQLiteCatalogRepository::update_category(Id category_id, const CategoryUpdate& update) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            connection.execute(
                QStringLiteral("UPDATE categories SET name = ?1, description = ?2, active = ?3,"
                               " parent_id = ?4, updated_at = CURRENT_TIMESTAMP WHERE id = ?5"),
                update.name, update.description, update.active, update.parent_id, category_id);
            // SQLite counts matched rows even when the new values equal the old ones, so zero
            // means that the id does not exist, not that nothing differed.
            if (connection.changes() == 0) {
                throw NotFoundError(CATEGORY_NOT_FOUND);
            }
            // Reading back also walks the new parent chain, so a parent that leaves the category
            // without a way up to a root surfaces as NotFoundError.
            return fetch_category(connection, category_id);
        });
    });
}

// Works in three steps whose order matters: collect the ids of the subtree, detach the articles,
// delete the categories. The second step evaluates the subtree again, so it has to run while the
// categories still exist.
void SQLiteCatalogRepository::delete_category(Id category_id) {
    database_->write([&](Connection& connection) {
        const QString subtree =
            tree_queries::with_recursive({tree_queries::category_subtree(QStringLiteral("?1"))});
        std::vector<Id> doomed;
        {
            // Deepest categories come first, so that a child is deleted before the parent it
            // refers to. With 1 above 2 above 3 the order is 3, 2, 1. Grouping by id lists a
            // category once, at its greatest depth, even if the subtree query yields it more than
            // once. The block ends this statement before the tables it reads are changed.
            Statement rows =
                connection.prepare(subtree + QStringLiteral("SELECT id FROM category_subtree GROUP BY id"
                                                            " ORDER BY MAX(depth) DESC, id DESC"));
            rows.bind_all(category_id);
            while (rows.step()) {
                doomed.push_back(rows.int64(0));
            }
        }
        if (doomed.empty()) {
            throw NotFoundError(CATEGORY_NOT_FOUND);
        }
        connection.execute(
            subtree + QStringLiteral("UPDATE materials SET category_id = NULL,"
                                     " updated_at = CURRENT_TIMESTAMP"
                                     " WHERE category_id IN (SELECT id FROM category_subtree)"),
            category_id);
        // One prepared statement serves the whole loop. SQLite requires a reset before a statement
        // that has run can take new bindings.
        Statement remove = connection.prepare(QStringLiteral("DELETE FROM categories WHERE id = ?"));
        for (const Id id : doomed) {
            remove.reset();
            remove.bind_all(id);
            remove.run();
        }
    });
}

// ---- units ----

std::vector<Unit> SQLiteCatalogRepository::list_units(bool include_inactive) {
    return database_->read([&](Connection& connection) {
        // NOCASE ignores case for ASCII letters only, and the id gives equal names a stable order.
        Statement rows = connection.prepare(
            UNIT_SELECT + QStringLiteral(" WHERE ?1 OR active = 1 ORDER BY name COLLATE NOCASE, id"));
        rows.bind_all(include_inactive);
        std::vector<Unit> units;
        while (rows.step()) {
            units.push_back(read_unit(rows));
        }
        return units;
    });
}

Unit SQLiteCatalogRepository::get_unit(Id unit_id) {
    return database_->read([&](Connection& connection) { return fetch_unit(connection, unit_id); });
}

Unit SQLiteCatalogRepository::create_unit(const UnitFields& fields) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            connection.execute(
                QStringLiteral(
                    "INSERT INTO units (name, symbol, allow_decimals, active) VALUES (?, ?, ?, ?)"),
                fields.name, fields.symbol, fields.allow_decimals, fields.active);
            return fetch_unit(connection, connection.last_insert_id());
        });
    });
}

Unit SQLiteCatalogRepository::update_unit(Id unit_id, const UnitUpdate& update) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            connection.execute(QStringLiteral("UPDATE units SET name = ?1, symbol = ?2, allow_decimals = ?3,"
                                              " active = ?4, updated_at = CURRENT_TIMESTAMP WHERE id = ?5"),
                               update.name, update.symbol, update.allow_decimals, update.active, unit_id);
            if (connection.changes() == 0) {
                throw NotFoundError(UNIT_NOT_FOUND);
            }
            return fetch_unit(connection, unit_id);
        });
    });
}

bool SQLiteCatalogRepository::unit_has_fractional_stock(Id unit_id) {
    return database_->read([&](Connection& connection) {
        // Unlike unit_articles_need_decimals(), this looks at stock alone and ignores minimums, so
        // an inner join is enough: an article without a balance row has nothing fractional to
        // find.
        return *connection.query_int64(QStringLiteral("SELECT EXISTS (SELECT 1 FROM materials AS m"
                                                      " JOIN stock_balances AS b ON b.material_id = m.id"
                                                      " WHERE m.unit_id = ?1"
                                                      " AND abs(b.quantity - ROUND(b.quantity)) > %1)")
                                           .arg(WHOLE_TOLERANCE),
                                       unit_id) != 0;
    });
}

// The name is read before anything changes because replacement_unit() needs it, and an unknown id
// throws here. The articles move before the DELETE, so that none is left pointing at the removed
// unit.
void SQLiteCatalogRepository::delete_unit(Id unit_id) {
    database_->write([&](Connection& connection) {
        const Unit unit = fetch_unit(connection, unit_id);
        const std::int64_t users = *connection.query_int64(
            QStringLiteral("SELECT COUNT(*) FROM materials WHERE unit_id = ?"), unit_id);
        // Without articles no replacement is sought, so deleting an unused unit neither creates
        // nor re-activates another one.
        if (users > 0) {
            const Id replacement = replacement_unit(connection, unit_id, unit.name,
                                                    unit_articles_need_decimals(connection, unit_id));
            connection.execute(
                QStringLiteral("UPDATE materials SET unit_id = ?1, updated_at = CURRENT_TIMESTAMP"
                               " WHERE unit_id = ?2"),
                replacement, unit_id);
        }
        connection.execute(QStringLiteral("DELETE FROM units WHERE id = ?"), unit_id);
    });
}

}  // namespace almacenario
