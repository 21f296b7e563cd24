/*
 * Writes real PDF label sheets through write_label_sheet against a temporary SQLite database and
 * reads their text back to see which records were printed. The fixture fills the catalogue and the
 * inventory, then hands the same two services to the operations service and to each call. One test
 * follows the choice of records by code, by barcode or by leaving the codes out. The other sends
 * invalid requests and checks that the destination file never appears.
 */
#include "application/operations/label_sheet_request.h"

#include "application/operations/inventory_operations_service.h"
#include "application/sqlite_services.h"
#include "domain/errors.h"
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"
#include "support/gui_application.h"

#include <gtest/gtest.h>
#include <QProcess>

namespace almacenario {
namespace {

// Passing "-" makes pdftotext write to standard output, which is decoded as UTF-8 once the process
// ends or 60 seconds pass. If the tool cannot start, the result is empty and the checks that
// expect a name fail.
QString pdf_text(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Each test starts from two locations, of which only Balda is given a code, and three articles, of
// which only Tuerca is given a barcode.
class LabelSheetRequests : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its GUI application object before text can be painted, so this comes ahead of
        // any sheet.
        testing::ensure_gui_application();
        shelf =
            s.catalog.create_location({.code = QStringLiteral("B-1"), .name = QStringLiteral("Balda")}).id;
        s.catalog.create_location({.name = QStringLiteral("Pasillo")});
        s.inventory.create_material(
            {.sku = QStringLiteral("A-1"), .name = QStringLiteral("Arandela"), .unit_id = 1});
        s.inventory.create_material({.sku = QStringLiteral("T-2"),
                                     .name = QStringLiteral("Tuerca"),
                                     .unit_id = 1,
                                     .barcode = QStringLiteral("8410002")});
        const Material hidden = s.inventory.create_material(
            {.sku = QStringLiteral("V-3"), .name = QStringLiteral("Viejo"), .unit_id = 1});
        // Viejo is switched off through an update after its creation, so it exists in the database
        // but must stay out of a sheet requested without codes.
        Material inactive = hidden;
        inactive.active = false;
        s.inventory.update_material(inactive);
    }

    testing::SqliteServices s;
    // The no-op deleters lend out services that s owns. Because s is declared first, it is built
    // before ops and destroyed after it.
    InventoryOperationsService ops{std::make_shared<SQLiteInventoryOperationsGateway>(s.temp.shared()),
                                   std::shared_ptr<InventoryApi>(&s.inventory, [](InventoryApi*) {}),
                                   std::shared_ptr<CatalogApi>(&s.catalog, [](CatalogApi*) {})};
    Id shelf = 0;
};

TEST_F(LabelSheetRequests, CodesChooseTheRecordsAndNoCodesMeansEveryActiveOne) {
    const QString pdf = s.temp.folder() + QStringLiteral("/articulos.pdf");
    LabelSheetRequest request{
        .destination = pdf, .size = QStringLiteral("small"), .codes = {QStringLiteral("8410002")}};
    EXPECT_EQ(write_label_sheet(ops, s.inventory, s.catalog, request), pdf);
    QString text = pdf_text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Tuerca")));
    EXPECT_FALSE(text.contains(QStringLiteral("Arandela")));

    // The second sheet overwrites the same path, so its text has to be read again.
    request.codes.clear();
    write_label_sheet(ops, s.inventory, s.catalog, request);
    text = pdf_text(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Arandela")) && text.contains(QStringLiteral("Tuerca")));
    EXPECT_FALSE(text.contains(QStringLiteral("Viejo")));

    const QString locations = s.temp.folder() + QStringLiteral("/ubicaciones.pdf");
    // The lower-case b-1 must find the location stored as B-1.
    write_label_sheet(ops, s.inventory, s.catalog,
                      {.subject = LabelSheetRequest::Subject::Locations,
                       .destination = locations,
                       .codes = {QStringLiteral("b-1")}});
    text = pdf_text(locations);
    EXPECT_TRUE(text.contains(QStringLiteral("Balda")));
    EXPECT_FALSE(text.contains(QStringLiteral("Pasillo")));
}

TEST_F(LabelSheetRequests, ACodeOfTheWrongKindOrAnInvalidChoiceWritesNothing) {
    const QString pdf = s.temp.folder() + QStringLiteral("/x.pdf");
    // B-1 exists, but as a location, and the request keeps the default subject, which is articles.
    // The next case mirrors it with an article's code.
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  write_label_sheet(ops, s.inventory, s.catalog,
                                    {.destination = pdf, .codes = {QStringLiteral("B-1")}});
              }),
              QStringLiteral("El código «B-1» no corresponde a un artículo."));
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  write_label_sheet(ops, s.inventory, s.catalog,
                                    {.subject = LabelSheetRequest::Subject::Locations,
                                     .destination = pdf,
                                     .codes = {QStringLiteral("A-1")}});
              }),
              QStringLiteral("El código «A-1» no corresponde a una ubicación."));
    // NADA matches no record of either kind, which raises a different error type from a code of
    // the wrong kind.
    EXPECT_THROW(write_label_sheet(ops, s.inventory, s.catalog,
                                   {.destination = pdf, .codes = {QStringLiteral("NADA")}}),
                 NotFoundError);
    EXPECT_EQ(testing::error_message<ValidationError>([&] {
                  write_label_sheet(ops, s.inventory, s.catalog,
                                    {.destination = pdf, .size = QStringLiteral("A4")});
              }),
              QStringLiteral("Tamaño de etiqueta no válido."));
    // All four requests share this path, so one check covers them all.
    EXPECT_FALSE(QFile::exists(pdf));
}

}  // namespace
}  // namespace almacenario
