/*
 * Runs physical stock counts and barcode scans through the operations service, its SQLite gateway
 * and a temporary database, and checks the resulting rows, stock totals, exception types and exact
 * Spanish messages. Each test gets a newly built fixture seeded with raw SQL, so the literal ids
 * in the assertions refer to those rows. A count starts by turning current stock into expected
 * lines, takes counted quantities line by line or in bulk, and then ends by being finalized, which
 * books adjustments, or cancelled, which books none. Only one count may be open at a time, so a
 * test that needs a second one must end the first.
 */
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"

#include "application/operations/inventory_operations_service.h"
#include "application/operations/scan_payload.h"
#include "application/sqlite_services.h"
#include "domain/errors.h"

#include <gtest/gtest.h>

#include <map>

namespace almacenario {
namespace {

using testing::error_message;

// Locations Almacén(1) > Estante A(2) > Balda 1(3), Almacén > Estante B(4), Taller(5, inactive).
// Articles: 1 "Tornillo" (stock 5 at Balda 1, usual location Balda 1), 2 "Tuerca" (3 at Balda 1 and
// 4 at Estante B), 3 "Arandela" (no stock, no usual location), 4 "Clavo" (10 units held at no
// location, usual location Estante B), 5 "Broca" (inactive, stock 2 at Balda 1).
class CountFixture : public ::testing::Test {
protected:
    // Ids are written explicitly because the tests address rows by number. Stock is seeded only
    // through movements, and the totals read later (5 for article 1) come from them. Article 4's
    // barcode 'EA' deliberately equals the code of location 2, which the scan test uses to check
    // precedence. Article 5 is deactivated last, after its entry, so it is inactive while still
    // holding 2 units.
    void SetUp() override {
        s.temp.db().write([](Connection& c) {
            c.execute_script(QStringLiteral(
                "INSERT INTO locations (id, name, parent_id, code, active) VALUES"
                " (1, 'Almacén', NULL, 'ALM', 1), (2, 'Estante A', 1, 'EA', 1), (3, 'Balda 1', 2, 'B1', 1),"
                " (4, 'Estante B', 1, NULL, 1), (5, 'Taller', NULL, 'TAL', 0);"
                "INSERT INTO materials (id, sku, name, unit_id, location_id, barcode, active) VALUES"
                " (1, 'TOR-1', 'Tornillo', 1, 3, '8410001', 1), (2, 'TUE-2', 'Tuerca', 1, 3, NULL, 1),"
                " (3, 'ARA-3', 'Arandela', 1, NULL, NULL, 1), (4, 'CLA-4', 'Clavo', 1, 4, 'EA', 1),"
                " (5, 'BRO-5', 'Broca', 1, 3, NULL, 1);"
                "INSERT INTO movements (material_id, movement_type, delta, location_id) VALUES"
                " (1, 'entrada', 5, 3), (2, 'entrada', 3, 3), (2, 'entrada', 4, 4), (4, 'entrada', 10, NULL),"
                " (5, 'entrada', 2, 3);"
                "UPDATE materials SET active = 0 WHERE id = 5;"));
        });
    }

    // (article, location or 0) -> expected quantity, for every line of the session.
    std::map<std::pair<Id, Id>, double> expected_lines(Id session_id) {
        // A missing location becomes key 0, which no seeded location uses. Two lines with the same
        // article and location would collapse into one entry here, so a duplicate shows up only
        // where a line total is checked as well.
        std::map<std::pair<Id, Id>, double> lines;
        for (const StockCountLine& line : ops.list_count_lines(session_id)) {
            lines[{line.material_id, line.location_id.value_or(0)}] = line.expected_quantity;
        }
        return lines;
    }
    // Returns a copy, so the result keeps the values read at this moment and must be fetched again
    // after a change. Passing nullopt matches only the line for stock held at no location. When
    // nothing matches, the exception fails the calling test.
    StockCountLine line_of(Id session_id, Id material, std::optional<Id> location) {
        for (const StockCountLine& line : ops.list_count_lines(session_id)) {
            if (line.material_id == material && line.location_id == location) {
                return line;
            }
        }
        throw std::runtime_error("no such line");
    }
    // The article's total over all places, including units held at no location; location_balance
    // gives the figure for a single place.
    double stock(Id material) { return s.inventory.get_material(material).stock; }

    // Declaration order matters: the gateway is built from this member's database and the service
    // below from both. Destruction runs in reverse, so the service and gateway go before the
    // objects they use.
    testing::SqliteServices s;
    std::shared_ptr<SQLiteInventoryOperationsGateway> gateway =
        std::make_shared<SQLiteInventoryOperationsGateway>(s.temp.shared());
    // The inventory and catalog objects are members of the fixture's services, not heap
    // allocations. The empty deleters let them be passed as shared pointers without being deleted
    // when the last pointer goes.
    InventoryOperationsService ops{gateway, std::shared_ptr<InventoryApi>(&s.inventory, [](InventoryApi*) {}),
                                   std::shared_ptr<CatalogApi>(&s.catalog, [](CatalogApi*) {})};
};

// An article gets a line for each place holding its stock, plus one for its usual location even at
// zero. Article 5 gets none despite its 2 units, because it is inactive.
TEST_F(CountFixture, ACountOfAllLocationsExpectsEveryPlaceTheStockIs) {
    const StockCountSession session = ops.start_count(std::nullopt, QStringLiteral("  Cierre de año  "));
    EXPECT_EQ(session.status, COUNT_OPEN);
    EXPECT_EQ(session.notes, QStringLiteral("Cierre de año"));
    EXPECT_EQ(session.scope_path, QStringLiteral("Todas las ubicaciones"));
    const std::map<std::pair<Id, Id>, double> expected{
        {{1, 3}, 5.0}, {{2, 3}, 3.0},  {{2, 4}, 4.0}, {{3, 0}, 0.0},  // no stock and no usual location
        {{4, 4}, 0.0}, {{4, 0}, 10.0},  // usual location, and the 10 units held at no location
    };
    EXPECT_EQ(expected_lines(session.id), expected);
    // Complements the map comparison, which would hide a repeated article and location pair.
    EXPECT_EQ(session.total_lines, 6);
    EXPECT_EQ(session.counted_lines, 0);

    const StockCountLine unlocated = line_of(session.id, 4, std::nullopt);
    EXPECT_EQ(unlocated.location_path, QStringLiteral("Sin ubicación"));
    EXPECT_EQ(line_of(session.id, 1, 3).location_path, QStringLiteral("Almacén > Estante A > Balda 1"));
    EXPECT_EQ(line_of(session.id, 1, 3).unit_symbol, QStringLiteral("ud"));

    // The refusal applies whatever the scope: the session started above is still open.
    EXPECT_EQ(error_message<ConflictError>([&] { ops.start_count(); }),
              QStringLiteral(
                  "Ya existe un recuento físico abierto. Continúalo o cancélalo antes de iniciar otro."));
}

TEST_F(CountFixture, CountingUnlocatedGoodsOnTheirShelfNeverDoublesTheTotal) {
    const StockCountSession session = ops.start_count();
    // Filling first gives every line a count, which finalizing requires. The two nail lines are
    // then overwritten with what was really found.
    ops.fill_pending_with_expected(session.id);
    // The 10 nails are really on Estante B.
    ops.set_counted_quantity(line_of(session.id, 4, 4).id, 10.0);
    ops.set_counted_quantity(line_of(session.id, 4, std::nullopt).id, 0.0);
    // Article 4 expected 0 on the shelf and 10 unlocated, and was counted as 10 and 0. The
    // differences of +10 and -10 cancel out, so the total stays 10 while the units move to
    // location 4.
    ops.finalize_count(session.id);
    EXPECT_EQ(stock(4), 10.0);
    EXPECT_EQ(s.location_balance(4, 4), 10.0);
}

TEST_F(CountFixture, AScopedCountCoversTheSubtreeAndItsArticlesUnlocatedStock) {
    EXPECT_EQ(error_message<ConflictError>([&] { ops.start_count(5); }),
              QStringLiteral("No se puede iniciar un recuento en una ubicación inactiva."));
    // Calling the gateway directly bypasses the service's own check, which words the refusal
    // differently. The store therefore has to reject an inactive or unknown scope by itself.
    EXPECT_EQ(error_message<ConflictError>([&] { gateway->start_count(5, {}); }),
              QStringLiteral("La ubicación seleccionada está inactiva."));
    EXPECT_EQ(error_message<NotFoundError>([&] { gateway->start_count(99, {}); }),
              QStringLiteral("La ubicación seleccionada no existe."));

    // Location 2 holds nothing itself; both lines come from its child, location 3. The nuts on
    // location 4 are outside the scope, and so are the nails, whose usual location is 4.
    const StockCountSession shelf = ops.start_count(2);
    EXPECT_EQ(shelf.scope_path, QStringLiteral("Almacén > Estante A"));
    EXPECT_EQ(expected_lines(shelf.id), (std::map<std::pair<Id, Id>, double>{{{1, 3}, 5.0}, {{2, 3}, 3.0}}));
    // Ends this count so that the wider one below can start.
    ops.cancel_count(shelf.id);

    // The 10 unlocated nails are included because their usual location, 4, lies under location 1.
    // Article 3 has no usual location to tie it to the scope, so there are five lines here against
    // six in an unrestricted count.
    const StockCountSession warehouse = ops.start_count(1);
    EXPECT_EQ(expected_lines(warehouse.id),
              (std::map<std::pair<Id, Id>, double>{
                  {{1, 3}, 5.0}, {{2, 3}, 3.0}, {{2, 4}, 4.0}, {{4, 4}, 0.0}, {{4, 0}, 10.0}}));
}

TEST_F(CountFixture, ScanningAddsALineOnlyWhereTheArticleBelongs) {
    const StockCountSession shelf = ops.start_count(1);
    // Two lines already: the scan cannot tell which one was meant.
    EXPECT_EQ(error_message<ConflictError>(
                  [&] { ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("tue-2")); }),
              QStringLiteral(
                  "El artículo está repartido entre varias ubicaciones del recuento. Selecciona manualmente "
                  "la línea correcta."));
    // With a single line for the article in the count, the scan returns that line.
    EXPECT_EQ(ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("TOR-1")).location_id, 3);
    // Article 3 exists and is active, but it has neither stock nor a usual location inside the
    // scope.
    EXPECT_EQ(error_message<ConflictError>(
                  [&] { ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("ARA-3")); }),
              QStringLiteral("El artículo no pertenece a la ubicación del recuento."));
    // Resolving a scan accepts inactive articles, but adding a line from one does not.
    EXPECT_EQ(error_message<NotFoundError>(
                  [&] { ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("BRO-5")); }),
              QStringLiteral("El artículo escaneado no existe o está inactivo."));
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("B1")); }),
              QStringLiteral("El código escaneado no corresponde a un artículo."));

    // A new article whose usual location lies in the scope gets its line, expecting its stock there.
    const Material bolt = s.inventory.create_material(
        {.sku = QStringLiteral("PER-6"), .name = QStringLiteral("Perno"), .unit_id = 1, .location_id = 3});
    // The entry names no location, yet the line below expects 2 units at location 3, so the goods
    // went to the article's usual location. The article was created after the count started, so no
    // line existed for it until the scan.
    s.inventory.register_entry(bolt.id, 2.0);
    const StockCountLine added = ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("PER-6"));
    EXPECT_EQ(added.location_id, 3);
    EXPECT_EQ(added.expected_quantity, 2.0);
    EXPECT_FALSE(added.counted_quantity);
    // Scanning the same article again returns the existing line and adds no second one.
    EXPECT_EQ(ops.ensure_count_line_from_scan(shelf.id, QStringLiteral("PER-6")).id, added.id);
}

TEST_F(CountFixture, ClosingAdjustsAgainstTheStockAtClosingTime) {
    const StockCountSession session = ops.start_count(2);
    const StockCountLine screws = line_of(session.id, 1, 3);
    // Copied before any counting, so the check near the end compares the quantity expected at the
    // start.
    const StockCountLine nuts = line_of(session.id, 2, 3);
    ops.set_counted_quantity(screws.id, 9.0);
    ops.set_counted_quantity(screws.id, 7.0);  // a recount overwrites
    EXPECT_EQ(
        error_message<ConflictError>([&] { ops.finalize_count(session.id); }),
        QStringLiteral("Quedan materiales sin contar. Cuenta todas las líneas o usa «Igualar pendientes»."));
    // Returns how many lines it filled. Only the nuts were pending; the screws keep their count of
    // 7.
    EXPECT_EQ(ops.fill_pending_with_expected(session.id), 1);
    // The screws differ, 7 counted against 5 expected, while the nuts were filled with exactly
    // what was expected.
    EXPECT_EQ(ops.get_count_session(session.id).difference_lines, 1);

    // An exit booked while the count is open is overridden by the count.
    s.inventory.register_exit(1, 1.0, {.location_id = 3});
    // Read after the exit, so the increase checked below comes from finalizing alone. It is one
    // movement, because the nuts match their stock and need no adjustment.
    const std::int64_t movements_before = s.movement_count();
    const StockCountSession closed = ops.finalize_count(session.id);
    EXPECT_EQ(closed.status, COUNT_CLOSED);
    EXPECT_TRUE(closed.closed_at);
    EXPECT_EQ(s.movement_count(), movements_before + 1);
    EXPECT_EQ(stock(1), 7.0);
    EXPECT_EQ(s.location_balance(1, 3), 7.0);

    const StockCountLine adjusted = line_of(session.id, 1, 3);
    ASSERT_TRUE(adjusted.adjustment_movement_id);
    // Limiting the list to one row works here because the newest movement comes first; the id
    // comparison confirms it is the adjustment.
    const Movement movement = s.inventory.list_movements({.material_id = 1, .limit = 1}).front();
    EXPECT_EQ(movement.id, *adjusted.adjustment_movement_id);
    EXPECT_EQ(movement.movement_type, MovementType::Adjustment);
    // The adjustment is measured from stock at closing: 5 less the exit of 1 leaves 4, and 7 - 4 =
    // 3. Using the initial expectation would give 7 - 5 = 2 and leave the stock at 6.
    EXPECT_EQ(movement.delta, 3.0);
    EXPECT_EQ(movement.location_id, 3);
    EXPECT_EQ(movement.reference, QStringLiteral("RECUENTO-%1").arg(session.id));
    EXPECT_EQ(
        movement.notes,
        QStringLiteral("Ajuste por recuento físico. Teórico inicial: 5; stock al cierre: 4; contado: 7."));
    EXPECT_FALSE(line_of(session.id, 2, 3).adjustment_movement_id);
    EXPECT_EQ(nuts.expected_quantity, 3.0);

    // A closed count accepts no further change, neither through the store nor the database.
    EXPECT_EQ(error_message<ConflictError>([&] { ops.set_counted_quantity(screws.id, 1.0); }),
              QStringLiteral("El recuento ya no está abierto."));
    EXPECT_EQ(error_message<ConflictError>([&] { ops.cancel_count(session.id); }),
              QStringLiteral("El recuento ya no está abierto."));
    // Raw SQL skips the service and gateway, so this refusal comes from the database itself.
    EXPECT_THROW(s.temp.db().write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM stock_count_lines WHERE id = ?"), screws.id);
    }),
                 SqliteError);
    EXPECT_EQ(ops.list_count_lines(session.id).size(), 2u);
}

TEST_F(CountFixture, CancellingKeepsTheStockAndTheLines) {
    const StockCountSession session = ops.start_count();
    // Finalizing this count would remove all 5 screws, which makes the unchanged stock below
    // meaningful.
    ops.set_counted_quantity(line_of(session.id, 1, 3).id, 0.0);
    const StockCountSession cancelled = ops.cancel_count(session.id);
    EXPECT_EQ(cancelled.status, COUNT_CANCELLED);
    EXPECT_EQ(stock(1), 5.0);
    EXPECT_EQ(ops.list_count_lines(session.id).size(), 6u);
    EXPECT_EQ(ops.start_count().status, COUNT_OPEN);  // the next count may start

    // Sessions are listed newest first, and cancelled ones stay in the list with their figures.
    const std::vector<StockCountSession> sessions = ops.list_count_sessions();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0].status, COUNT_OPEN);
    EXPECT_EQ(sessions[1].id, session.id);
    EXPECT_EQ(sessions[1].counted_lines, 1);
    // Only the screws count as a difference, 0 against 5. The five lines never counted are not
    // treated as differences.
    EXPECT_EQ(sessions[1].difference_lines, 1);
}

TEST_F(CountFixture, CountedQuantitiesAreFiniteNonNegativeAndWholeForWholeUnits) {
    const StockCountSession session = ops.start_count();
    const Id line = line_of(session.id, 1, 3).id;
    const struct {
        double quantity;
        QString message;
    } refused[] = {
        {std::nan(""), QStringLiteral("La cantidad contada debe ser numérica.")},
        {INFINITY, QStringLiteral("La cantidad contada debe ser numérica.")},
        {-1.0, QStringLiteral("La cantidad contada no puede ser negativa.")},
        {2.5, QStringLiteral("La unidad 'Unidad' no admite cantidades decimales.")},
    };
    // The values are tried on one line, and the check after the loop shows that none of the
    // refused ones was stored.
    for (const auto& c : refused) {
        EXPECT_EQ(error_message<ValidationError>([&] { ops.set_counted_quantity(line, c.quantity); }),
                  c.message)
            << c.quantity;
    }
    EXPECT_FALSE(line_of(session.id, 1, 3).counted_quantity);
    // A tiny deviation from a whole number is treated as rounding noise and stored as exactly 3,
    // whereas 2.5 above is refused for the same unit.
    EXPECT_EQ(*ops.set_counted_quantity(line, 3.0000000001).counted_quantity, 3.0);
    EXPECT_EQ(error_message<NotFoundError>([&] { ops.set_counted_quantity(999, 1.0); }),
              QStringLiteral("La línea de recuento no existe."));
    EXPECT_EQ(error_message<NotFoundError>([&] { ops.list_count_lines(999); }),
              QStringLiteral("El recuento indicado no existe."));
    EXPECT_EQ(error_message<ValidationError>([&] { ops.list_count_sessions(0); }),
              QStringLiteral("El límite de recuentos debe estar entre 1 y 1000."));
    // A count is already open here, yet the error concerns the notes, so their length, one
    // character over the limit, is checked before the open-count conflict.
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { ops.start_count(std::nullopt, QString(2001, QLatin1Char('x'))); }),
              QStringLiteral("Las observaciones no pueden superar 2000 caracteres."));
}

TEST_F(CountFixture, ScansResolveArticlesAndLocations) {
    struct Case {
        QString scanned;
        QString kind;
        Id id;
    };
    // Some rows are ambiguous on purpose. The text "ea" fits article 4's barcode and location 2's
    // code, and the article wins. The payload with id 4 carries code B1, which belongs to location
    // 3, and the id wins. Hand-written markers may vary in letter case, separator and spacing
    // around the equals sign.
    const Case cases[] = {
        {QStringLiteral("  tor-1 \n"), SCAN_MATERIAL, 1},  // SKU in any case, blanks around
        {QStringLiteral("8410001"), SCAN_MATERIAL, 1},     // barcode
        {QStringLiteral("ea"), SCAN_MATERIAL, 4},          // a barcode wins over a location code
        {QStringLiteral("b1"), SCAN_LOCATION, 3},          // plain location code
        {location_payload(4, QStringLiteral("B1"), QStringLiteral("x")), SCAN_LOCATION, 4},  // id before code
        {QStringLiteral("kestrova-ubicacion;codigo = alm"), SCAN_LOCATION, 1},
        {QStringLiteral("KESTROVA-UBICACION|ID=5"), SCAN_LOCATION, 5},  // inactive locations resolve
        {material_payload(QStringLiteral("TUE-2"), QStringLiteral("Tuerca")), SCAN_MATERIAL, 2},
        // A marker word inside the name never turns an article into a location.
        {material_payload(QStringLiteral("TUE-2"), QStringLiteral("KESTROVA-UBICACION|ID=1")), SCAN_MATERIAL,
         2},
        {QStringLiteral("BRO-5"), SCAN_MATERIAL, 5},  // inactive articles resolve
    };
    // Non-fatal checks let the remaining rows run after a mismatch, and the scanned text in the
    // message identifies the row.
    for (const Case& c : cases) {
        const ScanMatch match = ops.resolve_scan(c.scanned);
        EXPECT_EQ(match.kind, c.kind) << c.scanned.toStdString();
        EXPECT_EQ(match.entity_id, c.id) << c.scanned.toStdString();
    }
    const ScanMatch screw = ops.resolve_scan(QStringLiteral("TOR-1"));
    EXPECT_EQ(screw.code, QStringLiteral("TOR-1"));
    EXPECT_EQ(screw.label, QStringLiteral("Tornillo"));
    EXPECT_EQ(screw.secondary, QStringLiteral("Stock: 5"));
    // The label is the path stored for location 4, not the RUTA text carried in the scan, so an
    // outdated printed label still shows the current path.
    const ScanMatch shelf = ops.resolve_scan(QStringLiteral("KESTROVA-UBICACION|ID=4|CODIGO=|RUTA=x"));
    EXPECT_EQ(shelf.code, QString());
    EXPECT_EQ(shelf.label, QStringLiteral("Almacén > Estante B"));

    // Text marked as a location gets the location message when nothing matches; other text gets
    // the general one. The article payload with B1 fails even though a location has that code.
    const struct {
        QString scanned;
        QString message;
    } missing[] = {
        {QStringLiteral("KESTROVA-UBICACION|ID=77"), QStringLiteral("La ubicación escaneada no existe.")},
        {QStringLiteral("KESTROVA-UBICACION|CODIGO=NADA"),
         QStringLiteral("La ubicación escaneada no existe.")},
        // An article code that matches no article is not looked up among locations.
        {material_payload(QStringLiteral("B1"), {}),
         QStringLiteral("No se ha encontrado ningún artículo o ubicación con ese código.")},
        {QStringLiteral("NADA"),
         QStringLiteral("No se ha encontrado ningún artículo o ubicación con ese código.")},
    };
    for (const auto& c : missing) {
        EXPECT_EQ(error_message<NotFoundError>([&] { ops.resolve_scan(c.scanned); }), c.message)
            << c.scanned.toStdString();
    }
    EXPECT_EQ(error_message<ValidationError>([&] { ops.resolve_scan(QStringLiteral("  ")); }),
              QStringLiteral("Escanea o introduce un código."));
    // Oversized text is rejected as invalid input instead of being reported as not found.
    EXPECT_EQ(error_message<ValidationError>([&] { ops.resolve_scan(QString(4001, QLatin1Char('7'))); }),
              QStringLiteral("El contenido escaneado es demasiado largo."));
}

}  // namespace
}  // namespace almacenario
