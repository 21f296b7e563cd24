/*
 * Runs the report service against real SQLite stores and checks which rows a report selects, what
 * its summary counts and which queries it refuses. Rows arrive by two routes: through the
 * inventory service when the date does not matter, or by direct insert when a test needs an exact
 * UTC time stamp. A test then fills in a query, runs it and compares references, counters,
 * resulting stock or the text of the validation error. Services, gateway and direct inserts share
 * the fixture's one database, so a row written by one route is visible to the report at once.
 */
#include "application/reports/report_service.h"

#include "domain/errors.h"

#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "infrastructure/sqlite/sqlite_report_gateway.h"
#include "sqlite_services.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <ctime>

namespace almacenario {
namespace {

using testing::error_message;

// Runs a test body with the process's local time zone set to `zone`, then restores it.
class LocalTimeZone {
public:
    // Both members are read in the initialiser list, before the body overwrites TZ, so they hold
    // the state the process had on entry.
    explicit LocalTimeZone(const char* zone)
        : previous_(qgetenv("TZ")), had_(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        // The C library keeps the zone it last loaded, so changing the variable is not enough;
        // tzset makes it read TZ again.
        tzset();
    }
    ~LocalTimeZone() {
        // qgetenv gives an empty array both for an unset TZ and for an empty one, and the two can
        // select different zones. The flag tells them apart, so an unset variable is removed again
        // and not left behind as an empty string.
        if (had_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        // Reloads the restored zone, so tests that run later in the same process do not go on in
        // the zone of this one.
        tzset();
    }

private:
    QByteArray previous_;
    bool had_;
};

class ReportServiceTest : public ::testing::Test {
protected:
    // Must stay the first member: the initialisers below read it, and reverse destruction order
    // drops the services before the database they use.
    testing::SqliteServices data;
    // The aliasing constructor with an empty owner gives a shared_ptr that points at the fixture's
    // service without owning it. Nothing is deleted through it, so it is valid only as long as
    // data lives.
    std::shared_ptr<InventoryService> inventory{std::shared_ptr<InventoryService>{}, &data.inventory};
    ReportService reports{inventory, std::make_shared<SQLiteReportGateway>(data.temp.shared()),
                          std::make_shared<CsvPdfReportExporter>()};

    // Unit 1 is the one the schema seeds. With the default minimum of 0, an article with some
    // stock is not low.
    Id article(const QString& sku, const QString& name, double minimum = 0) {
        return data.inventory
            .create_material({.sku = sku, .name = name, .unit_id = 1, .minimum_stock = minimum})
            .id;
    }

    // A movement stored with the given UTC time stamp, as an older database holds it.
    void stored_movement(Id material, const char* type, double delta, const char* created_at,
                         const char* reference = "") {
        // Goes straight to the table, past the rules of the inventory service. The delta is bound
        // as given, so the caller supplies the sign: 50 for an "entrada", -5 for a "salida".
        data.temp.db().write([&](Connection& c) {
            c.execute(QStringLiteral(
                          "INSERT INTO movements (material_id, movement_type, delta, reference, created_at)"
                          " VALUES (?, ?, ?, ?, ?)"),
                      material, QString::fromLatin1(type), delta, QString::fromUtf8(reference),
                      QString::fromLatin1(created_at));
        });
    }

    // Keeps the report's row order, so one comparison checks both which rows were selected and how
    // they are sorted.
    QStringList references(const MovementReport& report) {
        QStringList list;
        for (const Movement& row : report.rows) {
            list << row.reference;
        }
        return list;
    }
};

TEST_F(ReportServiceTest, PeriodBoundsAreCheckedBeforeAnythingIsRead) {
    struct Case {
        const char* from;
        const char* to;
        const char* message;
    };
    // Shape and calendar errors have separate messages: "2024-2-3" has the wrong shape, while
    // "2024-02-30" has the right shape but is no real day. "2024-ab-01" gets the second message,
    // so letters do not count as a shape error. Where both bounds are bad, the initial date is the
    // one reported.
    const Case cases[] = {
        {"2024-02-30", nullptr, "La fecha inicial no es válida."},
        {"2024-2-3", nullptr, "La fecha inicial debe tener formato AAAA-MM-DD."},
        {"   ", nullptr, "La fecha inicial debe tener formato AAAA-MM-DD."},
        {"1999-12-31", nullptr, "La fecha inicial no es válida."},
        {"2024-ab-01", nullptr, "La fecha inicial no es válida."},
        {"2024-05-01", "2024/05/02", "La fecha final debe tener formato AAAA-MM-DD."},
        {"2024-02-30", "2024/05/02", "La fecha inicial no es válida."},
        {nullptr, "2024-13-01", "La fecha final no es válida."},
        {"2024-05-02", "2024-05-01", "La fecha inicial no puede ser posterior a la fecha final."},
    };
    for (const Case& c : cases) {
        MovementReportQuery query;
        // A null pointer leaves the bound at the query's default, which is not the same as the
        // blank text in the third case: that one is refused.
        if (c.from) {
            query.date_from = QString::fromLatin1(c.from);
        }
        if (c.to) {
            query.date_to = QString::fromLatin1(c.to);
        }
        EXPECT_EQ(error_message<ValidationError>([&] { reports.movement_report(query); }),
                  QString::fromUtf8(c.message))
            << (c.from ? c.from : "-") << " " << (c.to ? c.to : "-");
    }
    // A null QString means no lower bound, so only the final date limits this query.
    EXPECT_NO_THROW(
        reports.movement_report({.date_from = QString(), .date_to = QStringLiteral("2024-05-01")}));
}

TEST_F(ReportServiceTest, TypeAndLimitAreChecked) {
    EXPECT_EQ(error_message<ValidationError>(
                  [&] { reports.movement_report({.movement_type = QStringLiteral("robo")}); }),
              QStringLiteral("El tipo de movimiento seleccionado no es válido."));
    // The two nearest values outside the accepted range of 1 to 5000.
    for (const int limit : {0, 5001}) {
        EXPECT_EQ(error_message<ValidationError>([&] { reports.movement_report({.limit = limit}); }),
                  QStringLiteral("El límite de movimientos debe estar entre 1 y 5000."));
    }
    EXPECT_EQ(
        error_message<ValidationError>([&] { reports.inventory_report({.status = QStringLiteral("roto")}); }),
        QStringLiteral("El estado de almacenario seleccionado no es válido."));
}

// The period, type and search select in the query, so an old period shows its rows however many
// newer movements there are, and the summary knows how many the limit left out.
TEST_F(ReportServiceTest, FiltersSelectBeforeTheLimit) {
    const Id screw = article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));
    stored_movement(screw, "entrada", 50, "2024-05-10 08:00:00", "mayo-1");
    stored_movement(screw, "salida", -5, "2024-05-20 08:00:00", "mayo-2");
    // Twelve newer rows against a limit of 5: if the limit were applied before the period, it
    // would keep only January 2026 rows and the May report would be empty.
    for (int i = 0; i < 12; ++i) {
        stored_movement(screw, "entrada", 1, "2026-01-10 08:00:00", "nuevo");
    }
    const MovementReport may = reports.movement_report(
        {.date_from = QStringLiteral("2024-05-01"), .date_to = QStringLiteral("2024-05-31"), .limit = 5});
    EXPECT_EQ(references(may), (QStringList{QStringLiteral("mayo-2"), QStringLiteral("mayo-1")}));
    EXPECT_EQ(may.summary.total_movements, 2);
    EXPECT_EQ(may.summary.matching_movements, 2);
    EXPECT_EQ(may.summary.entries, 1);
    EXPECT_EQ(may.summary.exits, 1);
    // The stock after each row counts every newer movement, selected or not: 50, 45, then +12.
    EXPECT_EQ(may.rows[0].resulting_stock, 45.0);
    EXPECT_EQ(may.rows[1].resulting_stock, 50.0);

    const MovementReport cut = reports.movement_report({.limit = 5});
    EXPECT_EQ(cut.summary.total_movements, 5);
    // The 2 May rows and the 12 newer ones match, 14 in all, while total_movements counts just the
    // 5 rows returned.
    EXPECT_EQ(cut.summary.matching_movements, 14);

    // Spaces and capitals around a valid type are tolerated; the value selects the same rows as
    // "salida".
    const MovementReport exits = reports.movement_report({.movement_type = QStringLiteral(" Salida ")});
    EXPECT_EQ(references(exits), QStringList{QStringLiteral("mayo-2")});
    // Still 50 - 5 = 45, although the entry of 50 is not among the selected rows.
    EXPECT_EQ(exits.rows[0].resulting_stock, 45.0);
}

TEST_F(ReportServiceTest, ResultingStockMatchesTheLedgerOnEveryFilteredRow) {
    const Id a = article(QStringLiteral("A-1"), QStringLiteral("Arandela"));
    const Id b = article(QStringLiteral("B-1"), QStringLiteral("Brida"));
    // The two articles alternate, so a running total that mixed them would go wrong. Article a
    // stands at 3 - 1 = 2 after the first round and at 2 + 4 - 1 = 5 after the second.
    for (int i = 0; i < 6; ++i) {
        data.inventory.register_entry(a, 3.0 + i, {.reference = QStringLiteral("a")});
        data.inventory.register_entry(b, 1.0, {.reference = QStringLiteral("b")});
        data.inventory.register_exit(a, 1.0, {.reference = QStringLiteral("a-salida")});
    }
    const std::vector<Movement> ledger = data.inventory.list_movements({.limit = 5000});
    // Matches only the six exits of a: its entries carry the reference "a" and the rows of b carry
    // "b".
    const MovementReport report = reports.movement_report({.search = QStringLiteral("A-SALIDA")});
    ASSERT_EQ(report.rows.size(), 6u);
    for (const Movement& row : report.rows) {
        // The ledger holds 18 rows, well under its limit of 5000, so each reported row has a
        // counterpart with the same id.
        const auto same =
            std::find_if(ledger.begin(), ledger.end(), [&](const Movement& m) { return m.id == row.id; });
        ASSERT_NE(same, ledger.end());
        EXPECT_EQ(row.resulting_stock, same->resulting_stock) << row.id;
        EXPECT_EQ(row.material_id, a);
    }
}

TEST_F(ReportServiceTest, DayBoundsAreLocalDays) {
    const LocalTimeZone madrid("Europe/Madrid");  // UTC+2 in summer
    const Id screw = article(QStringLiteral("T-1"), QStringLiteral("Tornillo"));
    stored_movement(screw, "entrada", 1, "2024-05-30 22:00:00", "local 31 00:00");
    stored_movement(screw, "entrada", 1, "2024-05-31 21:59:59", "local 31 23:59:59");
    stored_movement(screw, "entrada", 1, "2024-05-31 22:00:00", "local 1 00:00");
    // Local 31 May runs from 22:00:00 UTC on the 30th to 21:59:59 UTC on the 31st. Comparing the
    // stored UTC dates directly would drop the first row and take in the third.
    const MovementReport day = reports.movement_report(
        {.date_from = QStringLiteral("2024-05-31"), .date_to = QStringLiteral("2024-05-31")});
    EXPECT_EQ(references(day),
              (QStringList{QStringLiteral("local 31 23:59:59"), QStringLiteral("local 31 00:00")}));
    const MovementReport until = reports.movement_report({.date_to = QStringLiteral("2024-05-31")});
    // With the lower bound open, the row at local midnight of 1 June is still left out.
    EXPECT_EQ(until.summary.total_movements, 2);
}

TEST_F(ReportServiceTest, SearchFoldsCaseOverArticleTypeReferenceNotesAndLocation) {
    const Id rhea = article(QStringLiteral("Ñ-1"), QStringLiteral("ÑANDÚ"));
    const Id street = article(QStringLiteral("S-1"), QStringLiteral("Straße"));
    data.inventory.register_entry(rhea, 1, {.notes = QStringLiteral("pedido 50%")});
    data.inventory.register_entry(street, 1);
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("ñandú")}).rows.size(), 1u);
    // Full case folding turns "ß" into "ss", which a plain lower-case comparison would not do.
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("STRASSE")}).rows.size(), 1u);
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("entrada")}).rows.size(), 2u);
    // The search is a text, never a pattern.
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("50%")}).rows.size(), 1u);
    // As a LIKE wildcard this would match both rows; as text it is found only in the notes "pedido
    // 50%".
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("%")}).rows.size(), 1u);
    EXPECT_EQ(reports.movement_report({.search = QStringLiteral("' OR 1=1 --")}).rows.size(), 0u);
}

TEST_F(ReportServiceTest, InventoryReportKeepsOneStatusAndCountsTheRest) {
    const Id out = article(QStringLiteral("A-1"), QStringLiteral("Agotado"));
    const Id low = article(QStringLiteral("B-1"), QStringLiteral("Bajo"), 3);
    const Id ok = article(QStringLiteral("C-1"), QStringLiteral("Correcto"));
    // Stock equal to the minimum, 3 against 3, already counts as low. The article ok has the same
    // stock over a minimum of 0, and out has no stock at all.
    data.inventory.register_entry(low, 3);
    data.inventory.register_entry(ok, 3);
    (void)out;
    const InventoryReport all = reports.inventory_report({});
    EXPECT_EQ(all.summary.total_materials, 3);
    EXPECT_EQ(all.summary.ok_materials, 1);
    EXPECT_EQ(all.summary.low_stock_materials, 1);
    EXPECT_EQ(all.summary.out_of_stock_materials, 1);
    EXPECT_EQ(all.summary.without_location, 3);

    const InventoryReport only_low = reports.inventory_report({.status = QStringLiteral(" LOW ")});
    ASSERT_EQ(only_low.rows.size(), 1u);
    EXPECT_EQ(only_low.rows[0].id, low);
    // The summary covers the rows kept by the status filter, so the other counters fall to 0.
    EXPECT_EQ(only_low.summary.ok_materials, 0);
    EXPECT_EQ(only_low.summary.out_of_stock_materials, 0);
    EXPECT_EQ(only_low.summary.low_stock_materials, 1);
}

}  // namespace
}  // namespace almacenario
