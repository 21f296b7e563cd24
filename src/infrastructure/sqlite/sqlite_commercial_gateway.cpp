/*
 * Stores the commercial data around articles: suppliers, their links to articles with a purchase
 * price history, selling prices per tariff, customer types and tags. Public methods run callbacks
 * through the shared Database, and the helpers work on the connection they are given, so several
 * of them can share one write. Amounts are kept as whole cents and basis points and converted only
 * when rows are read. Saves pass through translating_commercial_integrity(), and several of them
 * fetch their result in a separate read once the write has ended. Purchase prices are appended,
 * whereas a tariff price replaces the previous one.
 */
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/database/purge_guard.h"
#include "infrastructure/sqlite/commercial_integrity.h"

#include <algorithm>
#include <utility>

namespace almacenario {
namespace {

const QString SUPPLIER_NOT_FOUND = QStringLiteral("El proveedor indicado no existe.");
const QString LINK_NOT_FOUND = QStringLiteral("El proveedor no está asociado a este material.");
const QString CUSTOMER_TYPE_NOT_FOUND = QStringLiteral("El tipo de cliente indicado no existe.");
const QString TARIFF_NOT_FOUND = QStringLiteral("La tarifa indicada no existe.");

// The order is fixed by read_supplier(), which reads by position.
const QString SUPPLIER_COLUMNS = QStringLiteral(
    "id, name, contact_name, phone, email, website, address, notes, active, created_at, updated_at");

// The braces fill Supplier in the order its members are declared, so the struct, this list and
// SUPPLIER_COLUMNS have to change together. Column 8 is the active flag and the last two are the
// timestamps.
Supplier read_supplier(const Statement& row) {
    return {row.int64(0), row.text(1), row.text(2),    row.text(3), row.text(4), row.text(5),
            row.text(6),  row.text(7), row.boolean(8), row.text(9), row.text(10)};
}

// A price-history row starting at column `first`: id, link, net, gross, VAT, mode, note, recorded_at.
SupplierPrice read_price(const Statement& row, int first) {
    // The starting column lets the same reader serve a plain price query, from 0, and the link
    // listing, where seven link columns come first and the price starts at 7.
    SupplierPrice price;
    price.id = row.int64(first);
    price.material_supplier_id = row.int64(first + 1);
    price.net = cents_to_money(row.int64(first + 2));
    price.gross = cents_to_money(row.int64(first + 3));
    // Basis points are hundredths of a percent: 2100 stands for 21 percent.
    price.vat_percent = basis_points_to_percent(row.int64(first + 4));
    price.input_mode = row.text(first + 5);
    price.note = row.text(first + 6);
    price.recorded_at = row.text(first + 7);
    return price;
}

// Eight columns in the order read_price() expects. They carry the prefix h, so each query using
// them must give supplier_price_history that alias.
const QString PRICE_COLUMNS = QStringLiteral(
    "h.id, h.material_supplier_id, h.net_cents, h.gross_cents, h.vat_basis_points, h.input_mode,"
    " h.note, h.recorded_at");

// Empty when the supplier is not linked to the article. A pair has at most one link, since the ON
// CONFLICT clause in write_link() requires a unique key over both columns.
std::optional<Id> link_id(Connection& connection, Id material_id, Id supplier_id) {
    return connection.query_int64(
        QStringLiteral("SELECT id FROM material_suppliers WHERE material_id = ? AND supplier_id = ?"),
        material_id, supplier_id);
}

// Creates or updates the link; a preferred link first clears the flag on the article's other links.
void write_link(Connection& connection, Id material_id, Id supplier_id, const QString& supplier_reference,
                bool preferred) {
    // Clearing has to come first: it covers all links of the article, including the one being
    // saved, and the statement below then sets that one again. If A is preferred and B is saved as
    // preferred, A drops to 0 and B ends at 1. Saving a link as not preferred leaves the others
    // alone, so an article may have no preferred supplier.
    if (preferred) {
        connection.execute(QStringLiteral("UPDATE material_suppliers SET preferred = 0,"
                                          " updated_at = CURRENT_TIMESTAMP WHERE material_id = ?"),
                           material_id);
    }
    // An existing link is updated in place rather than replaced, so it keeps its id and the price
    // history that refers to that id stays attached.
    connection.execute(
        QStringLiteral(
            "INSERT INTO material_suppliers (material_id, supplier_id, supplier_reference, preferred)"
            " VALUES (?, ?, ?, ?) ON CONFLICT (material_id, supplier_id) DO UPDATE SET"
            " supplier_reference = excluded.supplier_reference, preferred = excluded.preferred,"
            " updated_at = CURRENT_TIMESTAMP"),
        material_id, supplier_id, supplier_reference, preferred);
}

// Adds a row to the history and leaves earlier prices untouched. The link must already exist; it
// is not created here, which is why save_link_with_price() writes the link first.
SupplierPrice append_price(Connection& connection, Id material_id, Id supplier_id, const PriceValues& price,
                           const QString& note) {
    const std::optional<Id> link = link_id(connection, material_id, supplier_id);
    if (!link) {
        throw NotFoundError(LINK_NOT_FOUND);
    }
    connection.execute(QStringLiteral("INSERT INTO supplier_price_history (material_supplier_id, net_cents,"
                                      " gross_cents, vat_basis_points, input_mode, note)"
                                      " VALUES (?, ?, ?, ?, ?, ?)"),
                       *link, price.net_cents, price.gross_cents, price.vat_basis_points, price.input_mode,
                       note);
    Statement row = connection.prepare(QStringLiteral("SELECT ") + PRICE_COLUMNS +
                                       QStringLiteral(" FROM supplier_price_history AS h WHERE h.id = ?"));
    // The id must be taken before any other insert on this connection changes it. The row is read
    // back because recorded_at is not among the inserted values and is filled in by the database.
    row.bind(1, connection.last_insert_id());
    row.step();
    return read_price(row, 0);
}

// Checked in the same transaction as the write, so an unknown or inactive tariff writes nothing.
void write_tariff_price(Connection& connection, Id material_id, const QString& tariff_code,
                        const PriceValues& price) {
    if (!connection.query_int64(QStringLiteral("SELECT 1 FROM sales_tariffs WHERE code = ? AND active = 1"),
                                tariff_code)) {
        throw NotFoundError(TARIFF_NOT_FOUND);
    }
    // There is one row per article and tariff, so a second save overwrites the amounts, the VAT
    // and the input mode, and no earlier selling price is kept.
    connection.execute(
        QStringLiteral("INSERT INTO material_sales_prices (material_id, tariff_code, net_cents, gross_cents,"
                       " vat_basis_points, input_mode) VALUES (?, ?, ?, ?, ?, ?)"
                       " ON CONFLICT (material_id, tariff_code) DO UPDATE SET net_cents = excluded.net_cents,"
                       " gross_cents = excluded.gross_cents, vat_basis_points = excluded.vat_basis_points,"
                       " input_mode = excluded.input_mode, updated_at = CURRENT_TIMESTAMP"),
        material_id, tariff_code, price.net_cents, price.gross_cents, price.vat_basis_points,
        price.input_mode);
}

// The condition is joined into the SQL text right after the table alias, so it must be empty or
// start with a space and WHERE. It is meant for fixed fragments written in this code; a value goes
// through ?1 and the id argument.
std::vector<CustomerType> read_customer_types(Connection& connection, const QString& condition, Id id = 0) {
    // The LEFT JOIN keeps a customer type whose tariff code matches no tariff, and its tariff name
    // is then empty.
    Statement rows = connection.prepare(
        QStringLiteral(
            "SELECT c.id, c.name, c.tariff_code, COALESCE(t.name, ''), c.discount_basis_points, c.active"
            " FROM customer_types AS c LEFT JOIN sales_tariffs AS t ON t.code = c.tariff_code") +
        condition + QStringLiteral(" ORDER BY c.name COLLATE NOCASE, c.id"));
    // SQLite rejects binding a parameter that the statement does not have, so the id is bound only
    // when the condition uses it. Without ?1 the id is ignored.
    if (condition.contains(QLatin1String("?1"))) {
        rows.bind(1, id);
    }
    std::vector<CustomerType> types;
    while (rows.step()) {
        types.push_back({rows.int64(0), rows.text(1), rows.text(2), rows.text(3),
                         basis_points_to_percent(rows.int64(4)), rows.boolean(5)});
    }
    return types;
}

}  // namespace

SQLiteCommercialGateway::SQLiteCommercialGateway(std::shared_ptr<Database> database)
    : database_(std::move(database)) {}

// ---- suppliers ----

std::vector<Supplier> SQLiteCommercialGateway::list_suppliers(const QString& search, bool include_inactive) {
    return database_->read([&](Connection& connection) {
        // The condition 1 = 1 is there so that each optional filter can start with AND, whichever
        // of them are present.
        QString sql =
            QStringLiteral("SELECT ") + SUPPLIER_COLUMNS + QStringLiteral(" FROM suppliers WHERE 1 = 1");
        if (!include_inactive) {
            sql += QStringLiteral(" AND active = 1");
        }
        if (!search.isEmpty()) {
            // The five comparisons share ?1, so one binding below serves them all. A supplier
            // matches when any of these fields contains the text.
            sql += QStringLiteral(
                " AND (name LIKE ?1 COLLATE NOCASE OR contact_name LIKE ?1 COLLATE NOCASE"
                " OR phone LIKE ?1 COLLATE NOCASE OR email LIKE ?1 COLLATE NOCASE"
                " OR notes LIKE ?1 COLLATE NOCASE)");
        }
        sql += QStringLiteral(" ORDER BY name COLLATE NOCASE, id");
        Statement rows = connection.prepare(sql);
        // Must follow the same test as above, because ?1 is in the statement only when there is a
        // search text. The percent signs on both sides match it anywhere: "ana" finds "Mariana".
        if (!search.isEmpty()) {
            rows.bind(1, QStringLiteral("%") + search + QStringLiteral("%"));
        }
        std::vector<Supplier> suppliers;
        while (rows.step()) {
            suppliers.push_back(read_supplier(rows));
        }
        return suppliers;
    });
}

Supplier SQLiteCommercialGateway::get_supplier(Id supplier_id) {
    return database_->read([&](Connection& connection) {
        Statement row = connection.prepare(QStringLiteral("SELECT ") + SUPPLIER_COLUMNS +
                                           QStringLiteral(" FROM suppliers WHERE id = ?"));
        row.bind(1, supplier_id);
        if (!row.step()) {
            throw NotFoundError(SUPPLIER_NOT_FOUND);
        }
        return read_supplier(row);
    });
}

// Without an id a supplier is inserted, with one the existing row is updated. The write yields
// only the id, and the full row, timestamps included, is read afterwards in a separate read.
Supplier SQLiteCommercialGateway::save_supplier(std::optional<Id> supplier_id, const SupplierValues& values) {
    const Id id = translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) -> Id {
            if (!supplier_id) {
                connection.execute(
                    QStringLiteral("INSERT INTO suppliers (name, contact_name, phone, email, website,"
                                   " address, notes, active) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    values.name, values.contact_name, values.phone, values.email, values.website,
                    values.address, values.notes, values.active);
                return connection.last_insert_id();
            }
            connection.execute(
                QStringLiteral("UPDATE suppliers SET name = ?, contact_name = ?, phone = ?, email = ?,"
                               " website = ?, address = ?, notes = ?, active = ?,"
                               " updated_at = CURRENT_TIMESTAMP WHERE id = ?"),
                values.name, values.contact_name, values.phone, values.email, values.website, values.address,
                values.notes, values.active, *supplier_id);
            // Matched rows count even if no value differs, so zero means that there is no supplier
            // with this id.
            if (connection.changes() == 0) {
                throw NotFoundError(SUPPLIER_NOT_FOUND);
            }
            return *supplier_id;
        });
    });
    return get_supplier(id);
}

// Removes the supplier together with its links and purchase prices, unlike
// remove_material_supplier(), which refuses to drop a link that has prices. Trade documents remain
// and only lose their reference.
void SQLiteCommercialGateway::delete_supplier(Id supplier_id) {
    database_->write([&](Connection& connection) {
        // Checked before anything is touched, so an unknown id is reported instead of passing as a
        // delete of zero rows.
        if (!connection.query_int64(QStringLiteral("SELECT id FROM suppliers WHERE id = ?"), supplier_id)) {
            throw NotFoundError(SUPPLIER_NOT_FOUND);
        }
        allow_explicit_hard_delete(connection, [&] {
            // Rows go from the most dependent to the least. The price history is found through the
            // links, so it must be deleted while they still exist, and the supplier goes last,
            // once nothing in these tables refers to it.
            connection.execute(
                QStringLiteral("DELETE FROM supplier_price_history WHERE material_supplier_id IN"
                               " (SELECT id FROM material_suppliers WHERE supplier_id = ?)"),
                supplier_id);
            connection.execute(QStringLiteral("DELETE FROM material_suppliers WHERE supplier_id = ?"),
                               supplier_id);
            connection.execute(
                QStringLiteral("UPDATE trade_documents SET supplier_id = NULL WHERE supplier_id = ?"),
                supplier_id);
            connection.execute(QStringLiteral("DELETE FROM suppliers WHERE id = ?"), supplier_id);
        });
    });
}

// ---- links and purchase prices ----

std::vector<MaterialSupplier> SQLiteCommercialGateway::list_material_suppliers(Id material_id,
                                                                               bool include_inactive) {
    return database_->read([&](Connection& connection) {
        // The subquery takes the highest history id as the latest price: with entries 4 and 9 it
        // joins 9. The LEFT JOIN keeps links that have no price yet. Preferred links come first,
        // then the rest by supplier name.
        Statement rows = connection.prepare(
            QStringLiteral("SELECT ms.id, ms.material_id, ms.supplier_id, s.name, ms.supplier_reference,"
                           " ms.preferred, s.active, ") +
            PRICE_COLUMNS +
            QStringLiteral(" FROM material_suppliers AS ms JOIN suppliers AS s ON s.id = ms.supplier_id"
                           " LEFT JOIN supplier_price_history AS h ON h.id ="
                           " (SELECT MAX(id) FROM supplier_price_history WHERE material_supplier_id = ms.id)"
                           " WHERE ms.material_id = ?1") +
            (include_inactive ? QString() : QStringLiteral(" AND s.active = 1")) +
            QStringLiteral(" ORDER BY ms.preferred DESC, s.name COLLATE NOCASE, ms.id"));
        rows.bind(1, material_id);
        std::vector<MaterialSupplier> links;
        while (rows.step()) {
            MaterialSupplier link{rows.int64(0), rows.int64(1),   rows.int64(2),   rows.text(3),
                                  rows.text(4),  rows.boolean(5), rows.boolean(6), std::nullopt};
            // Column 7 is the id of the price row, NULL only when the join found none. In that
            // case latest_price stays empty instead of showing a price of zero.
            if (!rows.is_null(7)) {
                link.latest_price = read_price(rows, 7);
            }
            links.push_back(std::move(link));
        }
        return links;
    });
}

MaterialSupplier SQLiteCommercialGateway::save_material_supplier(Id material_id, Id supplier_id,
                                                                 const QString& supplier_reference,
                                                                 bool preferred) {
    translating_commercial_integrity([&] {
        database_->write([&](Connection& connection) {
            write_link(connection, material_id, supplier_id, supplier_reference, preferred);
        });
    });
    // Inactive suppliers are included because the link just saved may belong to one. The listing
    // is used rather than a plain row read so that the result carries the supplier's name and
    // latest price.
    for (MaterialSupplier& link : list_material_suppliers(material_id, true)) {
        if (link.supplier_id == supplier_id) {
            // The loop variable refers to an element of a temporary list, which lives until the
            // loop ends, so the link can be moved out instead of copied.
            return std::move(link);
        }
    }
    // Reached when the link is no longer there at the time of the second read, since writing and
    // listing are separate calls.
    throw NotFoundError(LINK_NOT_FOUND);
}

void SQLiteCommercialGateway::remove_material_supplier(Id material_id, Id supplier_id) {
    database_->write([&](Connection& connection) {
        const std::optional<Id> link = link_id(connection, material_id, supplier_id);
        if (!link) {
            // A missing link is already the wanted outcome, so it is not an error and the call can
            // be repeated.
            return;
        }
        // Deleting the link would leave its price entries without an owner, so a link with even
        // one entry is refused with a message for the user. Only delete_supplier() removes such
        // links.
        if (connection
                .query_int64(
                    QStringLiteral(
                        "SELECT COUNT(*) FROM supplier_price_history WHERE material_supplier_id = ?"),
                    *link)
                .value_or(0) > 0) {
            throw ConflictError(QStringLiteral(
                "No se puede quitar esta relación porque tiene histórico de precios. Desactiva el "
                "proveedor si ya no se utiliza."));
        }
        connection.execute(QStringLiteral("DELETE FROM material_suppliers WHERE id = ?"), *link);
    });
}

SupplierPrice SQLiteCommercialGateway::add_supplier_price(Id material_id, Id supplier_id,
                                                          const PriceValues& price, const QString& note) {
    return translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) {
            return append_price(connection, material_id, supplier_id, price, note);
        });
    });
}

// Saves the link and its price in a single write, so both are kept or neither is. It calls the two
// helpers instead of save_material_supplier() and add_supplier_price(), each of which would open a
// write of its own. The order matters because append_price() looks up the link that write_link()
// has just stored.
SupplierPrice SQLiteCommercialGateway::save_link_with_price(Id material_id, Id supplier_id,
                                                            const QString& supplier_reference, bool preferred,
                                                            const PriceValues& price, const QString& note) {
    return translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) {
            write_link(connection, material_id, supplier_id, supplier_reference, preferred);
            return append_price(connection, material_id, supplier_id, price, note);
        });
    });
}

std::vector<SupplierPrice> SQLiteCommercialGateway::list_supplier_prices(Id material_id, Id supplier_id,
                                                                         int limit) {
    return database_->read([&](Connection& connection) {
        Statement rows = connection.prepare(
            QStringLiteral("SELECT ") + PRICE_COLUMNS +
            QStringLiteral(
                " FROM supplier_price_history AS h JOIN material_suppliers AS ms"
                " ON ms.id = h.material_supplier_id WHERE ms.material_id = ? AND ms.supplier_id = ?"
                " ORDER BY h.id DESC LIMIT ?"));
        // The limit is raised to at least 1, so 0 and -1 both give the latest price only. SQLite
        // would read a negative LIMIT as no limit at all.
        rows.bind_all(material_id, supplier_id, std::max(limit, 1));
        std::vector<SupplierPrice> prices;
        while (rows.step()) {
            prices.push_back(read_price(rows, 0));
        }
        return prices;
    });
}

// ---- tariffs ----

std::vector<TariffPrice> SQLiteCommercialGateway::list_tariff_prices(Id material_id) {
    return database_->read([&](Connection& connection) {
        // The article is matched in the ON clause and not in WHERE, so that active tariffs without
        // a price for it still appear. Those get zero amounts, 2100 basis points of VAT (21
        // percent) and the mode net, so the caller cannot tell them from a stored price with the
        // same values.
        Statement rows = connection.prepare(
            QStringLiteral("SELECT t.code, t.name, COALESCE(p.net_cents, 0), COALESCE(p.gross_cents, 0),"
                           " COALESCE(p.vat_basis_points, 2100), COALESCE(p.input_mode, 'net')"
                           " FROM sales_tariffs AS t LEFT JOIN material_sales_prices AS p"
                           " ON p.tariff_code = t.code AND p.material_id = ?"
                           " WHERE t.active = 1 ORDER BY t.sort_order, t.name COLLATE NOCASE"));
        rows.bind(1, material_id);
        std::vector<TariffPrice> prices;
        while (rows.step()) {
            prices.push_back({rows.text(0), rows.text(1), cents_to_money(rows.int64(2)),
                              cents_to_money(rows.int64(3)), basis_points_to_percent(rows.int64(4)),
                              rows.text(5)});
        }
        return prices;
    });
}

// Returns the article's complete list over all active tariffs, not just the ones passed in.
// Tariffs missing from the argument keep the price they had.
std::vector<TariffPrice> SQLiteCommercialGateway::save_tariff_prices(
    Id material_id, const std::vector<std::pair<QString, PriceValues>>& prices) {
    translating_commercial_integrity([&] {
        database_->write([&](Connection& connection) {
            // All prices share one write, so a tariff that is unknown or inactive undoes the
            // earlier ones of the same call too. If a code appears twice, the later entry wins.
            for (const auto& [tariff_code, price] : prices) {
                write_tariff_price(connection, material_id, tariff_code, price);
            }
        });
    });
    return list_tariff_prices(material_id);
}

TariffPrice SQLiteCommercialGateway::save_tariff_price(Id material_id, const QString& tariff_code,
                                                       const PriceValues& price) {
    translating_commercial_integrity([&] {
        database_->write(
            [&](Connection& connection) { write_tariff_price(connection, material_id, tariff_code, price); });
    });
    // The price is read back through the full listing to obtain the tariff's name as well. That
    // listing covers active tariffs only, which matches what write_tariff_price() accepts.
    for (TariffPrice& tariff : list_tariff_prices(material_id)) {
        if (tariff.tariff_code == tariff_code) {
            return std::move(tariff);
        }
    }
    // The code was accepted during the write, so this is reached only if the listing, a separate
    // read, no longer has a tariff with exactly that code.
    throw NotFoundError(TARIFF_NOT_FOUND);
}

// ---- customer types ----

std::vector<CustomerType> SQLiteCommercialGateway::list_customer_types(bool include_inactive) {
    return database_->read([&](Connection& connection) {
        return read_customer_types(connection,
                                   include_inactive ? QString() : QStringLiteral(" WHERE c.active = 1"));
    });
}

CustomerType SQLiteCommercialGateway::save_customer_type(std::optional<Id> customer_type_id,
                                                         const CustomerTypeValues& values) {
    // The lambda names Id as its return type because its two exits give different expressions, the
    // last inserted id and the id passed in, and both must yield the same type.
    const Id id = translating_commercial_integrity([&] {
        return database_->write([&](Connection& connection) -> Id {
            if (!customer_type_id) {
                connection.execute(
                    QStringLiteral("INSERT INTO customer_types (name, tariff_code, discount_basis_points,"
                                   " active) VALUES (?, ?, ?, ?)"),
                    values.name, values.tariff_code, values.discount_basis_points, values.active);
                return connection.last_insert_id();
            }
            connection.execute(
                QStringLiteral("UPDATE customer_types SET name = ?, tariff_code = ?,"
                               " discount_basis_points = ?, active = ?, updated_at = CURRENT_TIMESTAMP"
                               " WHERE id = ?"),
                values.name, values.tariff_code, values.discount_basis_points, values.active,
                *customer_type_id);
            if (connection.changes() == 0) {
                throw NotFoundError(CUSTOMER_TYPE_NOT_FOUND);
            }
            return *customer_type_id;
        });
    });
    return database_->read([&](Connection& connection) {
        // Selects by id without testing the active flag, so a type that was just saved as inactive
        // is still returned. The joined tariff name comes with it.
        std::vector<CustomerType> types =
            read_customer_types(connection, QStringLiteral(" WHERE c.id = ?1"), id);
        if (types.empty()) {
            throw NotFoundError(CUSTOMER_TYPE_NOT_FOUND);
        }
        return std::move(types.front());
    });
}

// The trade documents that used this type are kept and merely lose the reference, which is cleared
// before the row goes so that none points at a deleted type.
void SQLiteCommercialGateway::delete_customer_type(Id customer_type_id) {
    database_->write([&](Connection& connection) {
        if (!connection.query_int64(QStringLiteral("SELECT id FROM customer_types WHERE id = ?"),
                                    customer_type_id)) {
            throw NotFoundError(CUSTOMER_TYPE_NOT_FOUND);
        }
        allow_explicit_hard_delete(connection, [&] {
            connection.execute(
                QStringLiteral(
                    "UPDATE trade_documents SET customer_type_id = NULL WHERE customer_type_id = ?"),
                customer_type_id);
            connection.execute(QStringLiteral("DELETE FROM customer_types WHERE id = ?"), customer_type_id);
        });
    });
}

// ---- tags ----

QStringList SQLiteCommercialGateway::list_tags(Id material_id) {
    return database_->read([&](Connection& connection) {
        // A tag that is inactive stays linked to the article but is left out of the list.
        Statement rows = connection.prepare(
            QStringLiteral("SELECT t.name FROM material_tags AS mt JOIN tags AS t ON t.id = mt.tag_id"
                           " WHERE mt.material_id = ? AND t.active = 1 ORDER BY t.name COLLATE NOCASE"));
        rows.bind(1, material_id);
        QStringList tags;
        while (rows.step()) {
            tags.append(rows.text(0));
        }
        return tags;
    });
}

// Replaces the article's whole set of tags. An empty list removes them all, while the tags
// themselves stay in their table for other articles.
QStringList SQLiteCommercialGateway::set_tags(Id material_id, const QStringList& tags) {
    translating_commercial_integrity([&] {
        database_->write([&](Connection& connection) {
            std::vector<Id> ids;
            for (const QString& name : tags) {
                // Creates the tag or, if the name exists, makes it active again, so that a tag set
                // here is not hidden by list_tags().
                connection.execute(
                    QStringLiteral("INSERT INTO tags (name) VALUES (?) ON CONFLICT (name) DO UPDATE"
                                   " SET active = 1, updated_at = CURRENT_TIMESTAMP"),
                    name);
                // The id is looked up by name because an INSERT that turns into an UPDATE does not
                // change SQLite's last inserted id, which would then belong to some earlier row.
                // The statement above ensures that there is a row to find.
                ids.push_back(
                    *connection.query_int64(QStringLiteral("SELECT id FROM tags WHERE name = ?"), name));
            }
            // The old links are dropped before the new ones are inserted, both in one write, so a
            // failure halfway leaves the previous set in place.
            connection.execute(QStringLiteral("DELETE FROM material_tags WHERE material_id = ?"),
                               material_id);
            for (Id tag_id : ids) {
                // A name given twice yields the same id twice; OR IGNORE skips a repeated pair
                // that breaks a unique key instead of failing the whole write.
                connection.execute(
                    QStringLiteral("INSERT OR IGNORE INTO material_tags (material_id, tag_id) VALUES (?, ?)"),
                    material_id, tag_id);
            }
        });
    });
    return list_tags(material_id);
}

}  // namespace almacenario
