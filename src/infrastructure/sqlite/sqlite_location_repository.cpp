/*
 * Stores a tree of locations in the SQLite table `locations`, with an order among siblings and a
 * path computed on reading. Each public method does its work inside one read or write callback of
 * the database; creating, updating, moving and duplicating also go through translating_integrity
 * and end by re-reading the row, so the caller gets what was stored. The helpers before them map
 * rows, number siblings and search for free names and codes. Deletion takes the whole subtree and
 * first removes or unlinks the rows of other tables that point at it.
 */
#include "infrastructure/sqlite/sqlite_location_repository.h"

#include "domain/errors.h"
#include "domain/text_folding.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/purge_guard.h"
#include "infrastructure/sqlite/integrity.h"
#include "infrastructure/sqlite/tree_queries.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <utility>

namespace almacenario {
namespace {

const QString LOCATION_NOT_FOUND = QStringLiteral("La ubicación indicada no existe.");
const QString PARENT_NOT_FOUND = QStringLiteral("La ubicación contenedora no existe.");
const QString INACTIVE_PARENT = QStringLiteral("No se puede mover una ubicación dentro de otra inactiva.");
const QString LOCATION_CYCLE = QStringLiteral("La operación crearía un ciclo entre ubicaciones.");
const QString CODE_TAKEN = QStringLiteral("El código indicado ya pertenece a otra ubicación activa.");
// The %1 is filled with the name of the location that holds the code, while the next message takes
// the code of the namesake.
const QString CODE_TAKEN_BY = QStringLiteral("El código indicado ya pertenece a la ubicación activa «%1».");
const QString NAMESAKE_WITH_OTHER_CODE = QStringLiteral(
    "Ya existe esa ubicación activa dentro del mismo contenedor con código «%1». "
    "Edítala o elimínala antes de asignarle otro código.");

// These limits are applied by the copy helpers, which shorten the original text to leave room for
// the number they append.
constexpr int MAX_NAME_LENGTH = 120;
constexpr int MAX_CODE_LENGTH = 80;

// Columns read by read_location(), by index; the path follows them.
const QString LOCATION_COLUMNS = QStringLiteral(
    "l.id, l.parent_id, l.code, l.name, l.location_type, l.description, l.active, l.created_at, l.updated_at,"
    " l.sort_order");
// LOCATION_COLUMNS fills indexes 0 to 9, so the path is at 10. Adding a column there means moving
// this index and extending read_location() together.
constexpr int PATH_COLUMN = 10;

// Works only on a row whose query selects LOCATION_COLUMNS from `locations AS l` and then the
// path, because the fields are taken by position.
Location read_location(const Statement& row) {
    Location location;
    location.id = row.int64(0);
    location.parent_id = row.optional_int64(1);
    location.code = row.optional_text(2);
    location.name = row.text(3);
    location.location_type = row.text(4);
    location.description = row.text(5);
    location.active = row.boolean(6);
    location.created_at = row.text(7);
    location.updated_at = row.text(8);
    location.sort_order = static_cast<int>(row.int64(9));
    location.path = row.text(PATH_COLUMN);
    return location;
}

// One location, its path walked up from it; a row whose chain does not reach a root is not found.
Location fetch_location(Connection& connection, Id location_id) {
    const std::optional<QString> path =
        tree_queries::path_of(connection, tree_queries::Tree::Locations, location_id);
    if (!path) {
        throw NotFoundError(LOCATION_NOT_FOUND);
    }
    // The path is already known, so it is bound as a constant column; that gives this row the same
    // layout as the rows of list_locations().
    Statement row = connection.prepare(QStringLiteral("SELECT ") + LOCATION_COLUMNS +
                                       QStringLiteral(", ?2 FROM locations AS l WHERE l.id = ?1"));
    row.bind_all(location_id, *path);
    if (!row.step()) {
        throw NotFoundError(LOCATION_NOT_FOUND);
    }
    return read_location(row);
}

// An empty code is no code: it is stored as null so that it never collides with another one.
std::optional<QString> present_code(const std::optional<QString>& code) {
    // Trimming only serves the test: a code of blanks becomes null, while " A1 " is returned with
    // its spaces.
    if (code && !code->trimmed().isEmpty()) {
        return code;
    }
    return std::nullopt;
}

// The stored row itself, whether or not its parent chain reaches a root.
struct LocationRow {
    Id id = 0;
    std::optional<Id> parent_id;
    std::optional<QString> code;
    QString name;
    QString location_type;
    QString description;
    bool active = false;
    int sort_order = 0;
};

// The column order is a contract with read_row(). The query in duplicate_location_subtree()
// repeats it by hand and adds the depth at index 8, which read_row() leaves unread.
const QString ROW_SELECT = QStringLiteral(
    "SELECT id, parent_id, code, name, location_type, description, active, sort_order FROM locations");

// Codes pass through present_code(), so a stored empty code and a null one look the same to the
// callers.
LocationRow read_row(const Statement& row) {
    LocationRow location;
    location.id = row.int64(0);
    location.parent_id = row.optional_int64(1);
    location.code = present_code(row.optional_text(2));
    location.name = row.text(3);
    location.location_type = row.text(4);
    location.description = row.text(5);
    location.active = row.boolean(6);
    location.sort_order = static_cast<int>(row.int64(7));
    return location;
}

// Inactive rows are returned too, so a caller that needs a visible location has to test `active`
// itself.
std::optional<LocationRow> find_row(Connection& connection, Id location_id) {
    Statement row = connection.prepare(ROW_SELECT + QStringLiteral(" WHERE id = ?"));
    row.bind_all(location_id);
    if (!row.step()) {
        return std::nullopt;
    }
    return read_row(row);
}

// One more than the highest sort_order under `parent_id` (0 for the first child).
int next_sort_order(Connection& connection, std::optional<Id> parent_id, std::optional<Id> excluded,
                    bool active_only) {
    // `IS` also matches null, so a missing parent selects the root locations, where `=` would
    // match nothing. A null `excluded` leaves no row out. The aggregate yields one row even
    // without siblings, which makes the dereference valid. Orders 0, 1 and 4 give 5.
    return static_cast<int>(*connection.query_int64(
        QStringLiteral("SELECT COALESCE(MAX(sort_order) + 1, 0) FROM locations"
                       " WHERE parent_id IS ?1 AND id IS NOT ?2 AND (?3 = 0 OR active = 1)"),
        parent_id, excluded, active_only));
}

// Ids of the visible children in display order, with equal sort_order values settled by id so that
// renumber() gets a stable sequence.
std::vector<Id> active_children(Connection& connection, std::optional<Id> parent_id,
                                std::optional<Id> excluded) {
    Statement rows = connection.prepare(
        QStringLiteral("SELECT id FROM locations WHERE parent_id IS ?1 AND active = 1 AND id IS NOT ?2"
                       " ORDER BY sort_order, id"));
    rows.bind_all(parent_id, excluded);
    std::vector<Id> ids;
    while (rows.step()) {
        ids.push_back(rows.int64(0));
    }
    return ids;
}

// Gives the listed ids the positions 0, 1, 2 and so on, closing gaps and ties. Rows outside the
// list, such as hidden siblings, keep their old numbers.
void renumber(Connection& connection, const std::vector<Id>& ids) {
    Statement update =
        connection.prepare(QStringLiteral("UPDATE locations SET sort_order = ?1 WHERE id = ?2"));
    for (std::size_t position = 0; position < ids.size(); ++position) {
        // The statement is reused, and SQLite refuses new bindings on one that has been stepped
        // and not reset.
        update.reset();
        update.bind_all(static_cast<std::int64_t>(position), ids[position]);
        update.run();
    }
}

// ---- fresh names and codes for copies; lengths are counted in characters (code points) ----

int char_count(const QString& text) {
    // QString::size() counts UTF-16 units, so an emoji stored as a surrogate pair would count
    // twice; in UCS-4 it counts once.
    return static_cast<int>(text.toUcs4().size());
}

// Cutting the UCS-4 form cannot split a surrogate pair. The clamp turns a negative count into an
// empty text and a count that is too large into the whole text.
QString left_chars(const QString& text, int count) {
    const QList<uint> chars = text.toUcs4();
    const auto kept = static_cast<qsizetype>(std::clamp(count, 0, static_cast<int>(chars.size())));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kept);
}

// QChar::isDigit() also accepts digits of other scripts, which incremented() could not carry
// correctly, since it compares with '9' and writes '0'.
bool is_ascii_digit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Start of the run of ASCII digits that ends the text (text.size() when it does not end in one).
qsizetype trailing_digits_start(const QString& text) {
    // For "Pasillo 12" the result is 8, the index of the "1"; for "Pasillo" it is 7, the size.
    qsizetype start = text.size();
    while (start > 0 && is_ascii_digit(text.at(start - 1))) {
        --start;
    }
    return start;
}

// Decimal digits plus one, without leading zeros, however long the number is.
QString incremented(const QString& digits) {
    // Works on the text itself, so a long number cannot overflow an integer. "099" is first
    // reduced to "99"; a lone "0" is kept and becomes "1".
    QString number = digits;
    while (number.size() > 1 && number.front() == QLatin1Char('0')) {
        number.remove(0, 1);
    }
    // Carries from the right: "199" turns both nines into zeros, raises the 1 and returns "200".
    // "999" runs out of digits as "000", and the final return puts a 1 in front.
    for (qsizetype i = number.size() - 1; i >= 0; --i) {
        if (number.at(i) != QLatin1Char('9')) {
            number[i] = QChar(number.at(i).unicode() + 1);
            return number;
        }
        number[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + number;
}

// "Pasillo" -> "Pasillo 2", "Pasillo 3" -> "Pasillo 4", skipping every name in `taken` (case-folded).
QString fresh_copy_name(const QString& source, QSet<QString>& taken) {
    const QString name = source.trimmed();
    QString prefix = name;
    QString number = QStringLiteral("2");
    const qsizetype digits = trailing_digits_start(name);
    // The ending counts as a number only when blanks separate it from some text before it.
    // "Pasillo 3" splits into "Pasillo" and "4", but "Pasillo3" becomes "Pasillo3 2" and a name
    // that is just "3" becomes "3 2".
    if (digits < name.size() && digits > 0 && name.at(digits - 1).isSpace()) {
        qsizetype end = digits;
        while (end > 0 && name.at(end - 1).isSpace()) {
            --end;
        }
        prefix = name.left(end);
        number = incremented(name.mid(digits));
    }
    while (true) {
        const QString suffix = QLatin1Char(' ') + number;
        // The prefix is what gets shortened, never the number, so long names still yield distinct
        // candidates. With the suffix " 10", 3 characters, at most 117 of the prefix remain.
        const QString candidate =
            (left_chars(prefix, MAX_NAME_LENGTH - char_count(suffix)) + suffix).trimmed();
        if (!taken.contains(fold_case(candidate))) {
            // Recording the result in the caller's set keeps a later call with the same set from
            // handing it out again.
            taken.insert(fold_case(candidate));
            return candidate;
        }
        number = incremented(number);
    }
}

// "E01" -> "E02", "E099" -> "E100", "A-9" -> "A-10", "X" -> "X-2", skipping every code in `taken`.
QString fresh_copy_code(const QString& source, QSet<QString>& taken) {
    const QString code = source.trimmed();
    const qsizetype digits = trailing_digits_start(code);
    const bool numbered = digits < code.size();
    const QString prefix = code.left(digits);
    // The original number of digits is the minimum width. "E01" has width 2, so 2 is padded to
    // "02"; "E099" has width 3 and "100" already fills it, while "A-9" simply grows to "A-10".
    const qsizetype width = code.size() - digits;
    QString number = numbered ? incremented(code.mid(digits)) : QStringLiteral("2");
    while (true) {
        QString candidate;
        if (numbered) {
            candidate = prefix + number.rightJustified(width, QLatin1Char('0'));
        }
        // A numbered code lands here when one more digit would pass the limit: 80 characters
        // ending in a run of nines can become 81. The whole original code is then cut and given a
        // "-number" suffix, like a code without digits.
        if (!numbered || char_count(candidate) > MAX_CODE_LENGTH) {
            const QString suffix = QLatin1Char('-') + number;
            candidate = left_chars(code, MAX_CODE_LENGTH - char_count(suffix)) + suffix;
        }
        if (!taken.contains(fold_case(candidate))) {
            taken.insert(fold_case(candidate));
            return candidate;
        }
        number = incremented(number);
    }
}

// Expects a statement already prepared and bound, and reads its first column. Folding here matches
// the folding of the candidates in the fresh_copy functions; without it, texts that differ only in
// case would not be seen as taken.
QSet<QString> folded_texts(Statement&& rows) {
    QSet<QString> texts;
    while (rows.step()) {
        texts.insert(fold_case(rows.text(0)));
    }
    return texts;
}

}  // namespace

SQLiteLocationRepository::SQLiteLocationRepository(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// The paths come from the recursive query, and its sort key sets the order. The inner join leaves
// out locations for which that query gives no path, and the filter looks at the active flag of the
// row itself.
std::vector<Location> SQLiteLocationRepository::list_locations(bool include_inactive) {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(tree_queries::with_recursive({tree_queries::location_paths()}) +
                                            QStringLiteral("SELECT ") + LOCATION_COLUMNS +
                                            QStringLiteral(", p.path FROM location_paths AS p"
                                                           " JOIN locations AS l ON l.id = p.id"
                                                           " WHERE ?1 OR l.active = 1"
                                                           " ORDER BY p.sort_key"));
        rows.bind_all(include_inactive);
        std::vector<Location> locations;
        while (rows.step()) {
            locations.push_back(read_location(rows));
        }
        return locations;
    });
}

Location SQLiteLocationRepository::get_location(Id location_id) {
    return database_->read([&](Connection& connection) { return fetch_location(connection, location_id); });
}

// Creates a location, or reuses an active one with the same name under the same parent. Hidden
// rows release the name and code first, then a namesake is looked for, and only without one is a
// row inserted. The returned location can therefore have an id that existed before the call.
Location SQLiteLocationRepository::create_location(const LocationFields& fields) {
    const std::optional<QString> code = present_code(fields.code);
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            // Hidden namesakes under the same parent get their archive name, so they never block this one.
            std::vector<std::pair<Id, QString>> hidden;
            {
                // The matches are collected before any update, so the query is not walking rows
                // while their names change.
                Statement rows = connection.prepare(
                    QStringLiteral("SELECT id, name FROM locations"
                                   " WHERE active = 0 AND parent_id IS ?1 AND name = ?2 COLLATE NOCASE"));
                rows.bind_all(fields.parent_id, fields.name);
                while (rows.step()) {
                    hidden.emplace_back(rows.int64(0), rows.text(1));
                }
            }
            for (const auto& [id, name] : hidden) {
                // The id makes the archive name distinct: hidden location 7 named "Estante"
                // becomes "Estante [eliminada #7]". The test for the suffix keeps a second one
                // from being appended.
                const QString suffix = QStringLiteral(" [eliminada #%1]").arg(id);
                connection.execute(QStringLiteral("UPDATE locations SET name = ?1, code = NULL,"
                                                  " updated_at = CURRENT_TIMESTAMP WHERE id = ?2"),
                                   name.contains(suffix) ? name : name + suffix, id);
            }
            // A hidden row may hold the code under another name or parent, so this search covers
            // the whole table and not just the siblings.
            if (code) {
                connection.execute(
                    QStringLiteral("UPDATE locations SET code = NULL, updated_at = CURRENT_TIMESTAMP"
                                   " WHERE active = 0 AND code = ?1"),
                    *code);
            }

            std::optional<LocationRow> existing;
            {
                // Names are stored case-sensitively, so several may match; the exact spelling wins.
                Statement row = connection.prepare(
                    ROW_SELECT +
                    QStringLiteral(" WHERE active = 1 AND parent_id IS ?1 AND name = ?2 COLLATE NOCASE"
                                   " ORDER BY name = ?2 DESC, id LIMIT 1"));
                row.bind_all(fields.parent_id, fields.name);
                if (row.step()) {
                    existing = read_row(row);
                }
            }

            if (existing) {
                // Empty text never wipes out a type or description the location already has.
                const QString type =
                    fields.location_type.isEmpty() ? existing->location_type : fields.location_type;
                const QString description =
                    fields.description.isEmpty() ? existing->description : fields.description;
                // Two missing codes count as equal, and two present ones are compared case-folded.
                // In that case only type and description are written, so the stored spelling of
                // the name and code stays.
                const bool same_code = (!existing->code && !code) ||
                                       (existing->code && code && equal_folded(*existing->code, *code));
                if (same_code) {
                    connection.execute(
                        QStringLiteral("UPDATE locations SET location_type = ?1, description = ?2,"
                                       " updated_at = CURRENT_TIMESTAMP WHERE id = ?3"),
                        type, description, existing->id);
                } else if (!existing->code) {
                    // The namesake has no code yet and may adopt the requested one, unless another
                    // active location holds it.
                    const std::optional<Id> holder = connection.query_int64(
                        QStringLiteral(
                            "SELECT id FROM locations WHERE active = 1 AND code = ?1 AND id <> ?2"),
                        *code, existing->id);
                    if (holder) {
                        throw DuplicateError(CODE_TAKEN);
                    }
                    connection.execute(QStringLiteral("UPDATE locations SET code = ?1, location_type = ?2,"
                                                      " description = ?3, updated_at = CURRENT_TIMESTAMP"
                                                      " WHERE id = ?4"),
                                       *code, type, description, existing->id);
                } else {
                    throw DuplicateError(NAMESAKE_WITH_OTHER_CODE.arg(*existing->code));
                }
                return fetch_location(connection, existing->id);
            }

            // Looking for the holder before inserting allows an error that names it.
            if (code) {
                const std::optional<QString> holder = connection.query_text(
                    QStringLiteral(
                        "SELECT name FROM locations WHERE active = 1 AND code = ?1 ORDER BY id LIMIT 1"),
                    *code);
                if (holder) {
                    throw DuplicateError(CODE_TAKEN_BY.arg(*holder));
                }
            }
            // The order is computed over hidden siblings as well, so the new location is placed
            // after them too. The code is bound as null when it was blank.
            connection.execute(
                QStringLiteral(
                    "INSERT INTO locations (parent_id, code, name, location_type, description, active,"
                    " sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"),
                fields.parent_id, code, fields.name, fields.location_type, fields.description, fields.active,
                next_sort_order(connection, fields.parent_id, std::nullopt, false));
            return fetch_location(connection, connection.last_insert_id());
        });
    });
}

// Replaces all the editable fields at once, so the caller has to pass the unchanged ones as well;
// a blank code in the update removes the stored one.
Location SQLiteLocationRepository::update_location(Id location_id, const LocationUpdate& update) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            const std::optional<LocationRow> current = find_row(connection, location_id);
            if (!current) {
                throw NotFoundError(LOCATION_NOT_FOUND);
            }
            // A location that changes parent goes last among its new siblings; the old ones keep their order.
            const int sort_order = current->parent_id == update.parent_id
                                       ? current->sort_order
                                       : next_sort_order(connection, update.parent_id, location_id, false);
            connection.execute(
                QStringLiteral(
                    "UPDATE locations SET parent_id = ?1, code = ?2, name = ?3, location_type = ?4,"
                    " description = ?5, active = ?6, sort_order = ?7, updated_at = CURRENT_TIMESTAMP"
                    " WHERE id = ?8"),
                update.parent_id, present_code(update.code), update.name, update.location_type,
                update.description, update.active, sort_order, location_id);
            return fetch_location(connection, location_id);
        });
    });
}

// Places an active location at `position` among the active children of `parent_id`, or among the
// roots when there is no parent. It also serves to reorder within the same parent.
Location SQLiteLocationRepository::move_location(Id location_id, std::optional<Id> parent_id, int position) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            const std::optional<LocationRow> moved = find_row(connection, location_id);
            if (!moved || !moved->active) {
                throw NotFoundError(LOCATION_NOT_FOUND);
            }
            if (parent_id) {
                const std::optional<LocationRow> parent = find_row(connection, *parent_id);
                if (!parent) {
                    throw NotFoundError(PARENT_NOT_FOUND);
                }
                if (!parent->active) {
                    throw ConflictError(INACTIVE_PARENT);
                }
                // Walks up from the new parent. With A containing B and B containing C, moving A
                // into C finds A among the ancestors of C and is refused, because the branch would
                // lose its link to a root.
                const bool cycle = *connection.query_int64(
                                       tree_queries::with_recursive(
                                           {tree_queries::location_ancestry(QStringLiteral("?1"))}) +
                                           QStringLiteral("SELECT EXISTS (SELECT 1 FROM location_ancestry"
                                                          " WHERE id = ?2)"),
                                       *parent_id, location_id) != 0;
                if (cycle) {
                    throw ConflictError(LOCATION_CYCLE);
                }
            }

            // The moved location is left out of the list, so `position` counts the other siblings
            // only. This matters when it stays under the same parent, where it would otherwise
            // appear twice.
            std::vector<Id> siblings = active_children(connection, parent_id, location_id);
            // An out-of-range position goes to the nearest end: with three siblings, -1 becomes 0
            // and 9 becomes 3, which is after the last one.
            const auto slot =
                std::clamp<std::ptrdiff_t>(position, 0, static_cast<std::ptrdiff_t>(siblings.size()));
            siblings.insert(siblings.begin() + slot, location_id);

            connection.execute(
                QStringLiteral(
                    "UPDATE locations SET parent_id = ?1, updated_at = CURRENT_TIMESTAMP WHERE id = ?2"),
                parent_id, location_id);
            renumber(connection, siblings);
            // This runs after the parent has been updated, so the old parent's list no longer
            // includes the moved row. Children numbered 0, 1, 2 that lose the middle one become 0,
            // 1.
            if (moved->parent_id != parent_id) {
                renumber(connection, active_children(connection, moved->parent_id, std::nullopt));
            }
            return fetch_location(connection, location_id);
        });
    });
}

// Copies an active location and its active descendants beside the original. The root copy gets a
// fresh name and goes last among the active siblings; descendants keep name and order, because
// their parents are new and have no other children.
Location SQLiteLocationRepository::duplicate_location_subtree(Id location_id) {
    return translating_integrity([&] {
        return database_->write([&](Connection& connection) {
            const std::optional<LocationRow> source = find_row(connection, location_id);
            if (!source || !source->active) {
                throw NotFoundError(LOCATION_NOT_FOUND);
            }

            // The branch through active locations only, parents before their children.
            std::vector<LocationRow> branch;
            {
                // Grouping by id yields each location once, at its smallest depth. The loop below
                // relies on the depth order, since a child needs the new id of its parent.
                Statement rows = connection.prepare(
                    tree_queries::with_recursive(
                        {tree_queries::active_location_subtree(QStringLiteral("?1"))}) +
                    QStringLiteral("SELECT l.id, l.parent_id, l.code, l.name, l.location_type, l.description,"
                                   " l.active, l.sort_order, MIN(s.depth) AS depth"
                                   " FROM active_location_subtree AS s JOIN locations AS l ON l.id = s.id"
                                   " GROUP BY l.id ORDER BY depth, l.sort_order, l.id"));
                rows.bind_all(location_id);
                while (rows.step()) {
                    branch.push_back(read_row(rows));
                }
            }

            // Unique constraints cover hidden rows too, so inactive names and codes count as taken.
            QSet<QString> sibling_names = folded_texts([&] {
                Statement rows =
                    connection.prepare(QStringLiteral("SELECT name FROM locations WHERE parent_id IS ?1"));
                rows.bind_all(source->parent_id);
                return rows;
            }());
            // Codes are collected from the whole table, not just from the siblings, because each
            // code in the branch needs a replacement that is free everywhere.
            QSet<QString> codes = folded_texts(
                connection.prepare(QStringLiteral("SELECT code FROM locations WHERE code IS NOT NULL")));

            const int root_sort_order = next_sort_order(connection, source->parent_id, std::nullopt, true);
            // Maps the id of each original to the id of its copy.
            std::map<Id, Id> copies;
            Statement insert = connection.prepare(QStringLiteral(
                "INSERT INTO locations (parent_id, code, name, location_type, description, active,"
                " sort_order) VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)"));
            for (const LocationRow& row : branch) {
                const bool root = row.id == source->id;
                // A row whose parent was not copied is skipped, which also keeps `copies.at()`
                // below from throwing.
                if (!root && !copies.contains(row.parent_id.value_or(0))) {
                    continue;
                }
                const std::optional<Id> parent =
                    root ? source->parent_id : std::optional<Id>(copies.at(*row.parent_id));
                const QString name = root ? fresh_copy_name(row.name, sibling_names) : row.name;
                const int sort_order = root ? root_sort_order : row.sort_order;
                // The set grows with each copy. If E01 and E02 are the only codes and both are in
                // the branch, E01 becomes E03, as E02 is taken, and then E02 becomes E04.
                const std::optional<QString> code =
                    row.code ? std::optional<QString>(fresh_copy_code(*row.code, codes)) : std::nullopt;
                insert.reset();
                insert.bind_all(parent, code, name, row.location_type, row.description, sort_order);
                insert.run();
                copies[row.id] = connection.last_insert_id();
            }
            return fetch_location(connection, copies.at(source->id));
        });
    });
}

// Removes a location with all its descendants, hidden ones included, and the records held at them.
// Every statement works out the subtree again from `locations`, so those rows have to be deleted
// last; otherwise the later statements would find nothing.
bool SQLiteLocationRepository::delete_location(Id location_id) {
    database_->write([&](Connection& connection) {
        const QString with_subtree =
            tree_queries::with_recursive({tree_queries::location_subtree(QStringLiteral("?1"))});
        const QString in_subtree = QStringLiteral(" IN (SELECT id FROM location_subtree)");
        // Binds the root of the subtree as ?1, so a statement passed here cannot use that
        // parameter for anything else.
        const auto run = [&](const QString& statement) {
            connection.execute(with_subtree + statement, location_id);
        };

        std::vector<Id> doomed;
        {
            // Deepest first, so that no row is deleted while a child still refers to it through
            // parent_id.
            Statement rows =
                connection.prepare(with_subtree + QStringLiteral("SELECT id FROM location_subtree GROUP BY id"
                                                                 " ORDER BY MAX(depth) DESC, id DESC"));
            rows.bind_all(location_id);
            while (rows.step()) {
                doomed.push_back(rows.int64(0));
            }
        }
        if (doomed.empty()) {
            throw NotFoundError(LOCATION_NOT_FOUND);
        }

        allow_explicit_hard_delete(connection, [&] {
            // Counts limited to the subtree go entirely.
            run(QStringLiteral("DELETE FROM stock_count_lines WHERE session_id IN"
                               " (SELECT id FROM stock_count_sessions WHERE scope_location_id") +
                in_subtree + QLatin1Char(')'));
            run(QStringLiteral("DELETE FROM stock_count_sessions WHERE scope_location_id") + in_subtree);

            // Other counts lose their lines at the subtree; only those left empty by this purge go later.
            std::vector<Id> emptied_sessions;
            {
                // The sessions have to be noted now: once the next statement deletes these lines,
                // nothing links the sessions to the subtree.
                Statement rows = connection.prepare(
                    with_subtree +
                    QStringLiteral("SELECT DISTINCT session_id FROM stock_count_lines WHERE location_id") +
                    in_subtree);
                rows.bind_all(location_id);
                while (rows.step()) {
                    emptied_sessions.push_back(rows.int64(0));
                }
            }
            run(QStringLiteral("DELETE FROM stock_count_lines WHERE location_id") + in_subtree);

            const QString located_movements =
                QStringLiteral(" IN (SELECT id FROM movements WHERE location_id") + in_subtree +
                QLatin1Char(')');
            // Trade lines and count lines outlive the movements they point to, so the references
            // are cleared while the movements can still be found by location.
            run(QStringLiteral("UPDATE trade_lines SET movement_id = NULL WHERE movement_id") +
                located_movements);
            run(QStringLiteral("UPDATE stock_count_lines SET adjustment_movement_id = NULL"
                               " WHERE adjustment_movement_id") +
                located_movements);
            run(QStringLiteral("UPDATE trade_lines SET location_id = NULL WHERE location_id") + in_subtree);
            // A transfer goes when either end lies in the subtree, even if the other location
            // remains.
            run(QStringLiteral("DELETE FROM stock_transfers WHERE source_location_id") + in_subtree +
                QStringLiteral(" OR target_location_id") + in_subtree);
            // The articles' total stock stays as it is although these movements disappear.
            run(QStringLiteral("DELETE FROM movements WHERE location_id") + in_subtree);
            run(QStringLiteral("DELETE FROM material_location_balances WHERE location_id") + in_subtree);
            // The articles themselves stay and are left without an assigned location.
            run(QStringLiteral("UPDATE materials SET location_id = NULL, updated_at = CURRENT_TIMESTAMP"
                               " WHERE location_id") +
                in_subtree);

            // A session that still has lines at other locations is kept. One that was already
            // empty before the purge is not in the list and is left alone.
            Statement drop_empty = connection.prepare(
                QStringLiteral("DELETE FROM stock_count_sessions WHERE id = ?1"
                               " AND NOT EXISTS (SELECT 1 FROM stock_count_lines WHERE session_id = ?1)"));
            for (const Id session : emptied_sessions) {
                drop_empty.reset();
                drop_empty.bind_all(session);
                drop_empty.run();
            }

            Statement remove = connection.prepare(QStringLiteral("DELETE FROM locations WHERE id = ?"));
            for (const Id id : doomed) {
                remove.reset();
                remove.bind_all(id);
                remove.run();
            }
        });
    });
    // The result is true whenever the call returns; an id that does not exist is reported by the
    // exception above, not by false.
    return true;
}

}  // namespace almacenario
