/*
 * Runs material imports end to end: a CSV or XLSX file is read into a preview, and executing that
 * preview writes to a temporary SQLite database. The reader, exporter and backup gateway are the
 * real ones, so the tests cover parsing, validation and recovery together. A preview collects row
 * problems as issues, while a file that cannot be used at all throws. Execution refuses a preview
 * with issues; otherwise it takes a backup first and restores it if a row fails. The tests then
 * compare articles, catalogue entries, movements and backup files with what was imported.
 */
#include "application/importing/material_import_service.h"

#include "application/maintenance/maintenance_service.h"
#include "infrastructure/files/spreadsheet_material_import_reader.h"
#include "infrastructure/files/xlsx_inventory_exporter.h"
#include "infrastructure/sqlite/sqlite_backup_gateway.h"
#include "sqlite_services.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace almacenario {
namespace {

// Wraps an object owned elsewhere in a shared_ptr that never deletes it, so the object must
// outlive every copy of the pointer.
template <typename T>
std::shared_ptr<T> unowned(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// Backs up like the real service but fails every restore.
class RestoreFails : public MaintenanceApi {
public:
    // Keeps the real service for every other operation, so the backup before an import is a
    // genuine one.
    explicit RestoreFails(std::shared_ptr<MaintenanceApi> real) : real_(std::move(real)) {}
    QString create_backup(const std::optional<QString>& d, const ProgressCallback& p) override {
        return real_->create_backup(d, p);
    }
    void verify_backup(const QString& s, const ProgressCallback& p) override { real_->verify_backup(s, p); }
    QString restore_backup(const QString&, const ProgressCallback&) override {
        // The text reappears in the final error, and the type is deliberately not one of the
        // domain errors.
        throw std::runtime_error("disco lleno");
    }
    QString export_xlsx(const std::optional<QString>& d, const ProgressCallback& p) override {
        return real_->export_xlsx(d, p);
    }
    QString export_materials_csv(const std::optional<QString>& d, const ProgressCallback& p) override {
        return real_->export_materials_csv(d, p);
    }
    QString export_purchase_list(const std::optional<QString>& d,
                                 const std::vector<ReplenishmentRow>& rows) override {
        return real_->export_purchase_list(d, rows);
    }

private:
    std::shared_ptr<MaintenanceApi> real_;
};

// The members depend on each other in declaration order: the database, then the maintenance
// service, then the importer that uses both. No clock is passed here, unlike the folders.
class ImportTest : public ::testing::Test {
protected:
    testing::SqliteServices sqlite;
    std::shared_ptr<MaintenanceService> maintenance = std::make_shared<MaintenanceService>(
        unowned<CatalogApi>(sqlite.catalog), unowned<InventoryApi>(sqlite.inventory),
        std::make_shared<XlsxInventoryExporter>(),
        std::make_shared<SQLiteBackupGateway>(sqlite.temp.shared()),
        MaintenanceFolders{sqlite.temp.folder() + QStringLiteral("/copias"),
                           sqlite.temp.folder() + QStringLiteral("/exportaciones")});
    MaterialImportService service{std::make_shared<SpreadsheetMaterialImportReader>(),
                                  unowned<CatalogApi>(sqlite.catalog),
                                  unowned<InventoryApi>(sqlite.inventory), maintenance};

    // WriteOnly empties an existing file first, and the QFile destructor flushes and closes it on
    // return, so the caller gets the path of a complete file.
    QString file(const QString& name, const QByteArray& content) {
        const QString path = sqlite.temp.folder() + QStringLiteral("/") + name;
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content);
        return path;
    }
    // The name is fixed, so a second call replaces the first file. Preview one text before writing
    // the next.
    QString csv(const QString& text) { return file(QStringLiteral("datos.csv"), text.toUtf8()); }

    // Compares codes exactly, upper and lower case included, and also finds inactive articles. A
    // missing code records a failure but still returns a default Material, so the test goes on.
    Material material(const QString& sku) {
        for (const Material& m : sqlite.inventory.list_materials({.include_inactive = true})) {
            if (m.sku == sku) {
                return m;
            }
        }
        ADD_FAILURE() << "no article " << sku.toStdString();
        return {};
    }
};

TEST_F(ImportTest, WindowsCsvWithAccentlessCapitalHeadersCreatesArticlesAndAdjustsStock) {
    // The byte E9 is é in the Windows Latin encoding and is not valid UTF-8 in this position, so
    // reading the name correctly requires the reader to handle both encodings. The last row holds
    // only separators and must be skipped.
    const QString path = file(QStringLiteral("ventas.csv"),
                              QByteArray("CODIGO;Material;Stock\r\nA-1;Tornillo de cabeza \xe9mbolo;5\r\n"
                                         "A-2;Arandela;0\r\n;;\r\n"));
    const MaterialImportPreview preview = service.preview(path);
    // The text after the assertion is evaluated only on failure, so front() is not reached when
    // there are no issues.
    ASSERT_TRUE(preview.issues.empty()) << preview.issues.front().message.toStdString();
    ASSERT_EQ(preview.records.size(), 2u);
    EXPECT_EQ(preview.records[0].name, QStringLiteral("Tornillo de cabeza émbolo"));
    // With no unit column, the record falls back to this unit.
    EXPECT_EQ(preview.records[0].unit, QStringLiteral("Unidad"));
    // Row numbers follow the file, with the header as row 1, so the second article is row 3.
    EXPECT_EQ(preview.records[1].row_number, 3);

    const MaterialImportResult result = service.execute(preview);
    EXPECT_EQ(result.created, 2);
    EXPECT_EQ(result.updated, 0);
    // A-1 goes from 0 to 5, whereas A-2 already has the 0 that the file asks for.
    EXPECT_EQ(result.adjusted, 1);  // a stock already equal creates no movement
    EXPECT_TRUE(QFileInfo(result.backup).isFile());
    EXPECT_EQ(material(QStringLiteral("A-1")).stock, 5.0);
    const std::vector<Movement> movements = sqlite.inventory.list_movements({});
    // One movement matches the one adjustment, and its note carries the file name without the
    // folder.
    ASSERT_EQ(movements.size(), 1u);
    EXPECT_EQ(movements[0].reference, QStringLiteral("IMPORTACION"));
    EXPECT_EQ(movements[0].notes, QStringLiteral("Importación desde ventas.csv"));
}

TEST_F(ImportTest, RowProblemsBecomeIssuesOfTheirRowAndBlockTheExecution) {
    // Accepted spellings take rows 2 to 6. A comma can be the decimal separator and a space can
    // group thousands. An empty cell still gives a record, but one with no stock value.
    const struct {
        const char* stock;
        std::optional<double> value;  // nothing: the row must be an issue
    } stocks[] = {
        {"1,5", 1.5}, {"1 000", 1000.0}, {"", std::nullopt}, {"0,125", 0.125}, {"2.5e1", 25.0},
    };
    QString text = QStringLiteral("Código,Material,Stock actual,Stock mínimo\n");
    int row = 2;
    for (const auto& s : stocks) {
        // The quotes are needed because this file uses the comma as its separator: without them,
        // 1,5 would split into two cells.
        text += QStringLiteral("S%1,Artículo,\"%2\",\n").arg(row++).arg(QString::fromUtf8(s.stock));
    }
    // These take rows 7 to 13. 1,234 could mean 1234 or 1.234, so it is refused, while 0,125 above
    // is accepted because a thousands group does not start with a lone zero.
    const char* refused[] = {"-1", "nan", "inf", "1,234", "1.234,5", "doce", "1,234,567"};
    for (const char* stock : refused) {
        text += QStringLiteral("R%1,Artículo,\"%2\",\n").arg(row++).arg(QString::fromUtf8(stock));
    }
    // Rows 14 to 17 lack a code, lack a name, repeat a code and have a negative minimum. The
    // repeated code is s2, which equals the S2 of row 2 once case is ignored.
    text += QStringLiteral(",Sin código,,\nS99,,,\ns2,Repetido en minúsculas,,\nM1,Mínimo,,-3\n");
    const MaterialImportPreview preview = service.preview(csv(text));

    // Only the five accepted rows become records; a row with an issue is left out of them.
    ASSERT_EQ(preview.records.size(), std::size(stocks));
    for (std::size_t i = 0; i < std::size(stocks); ++i) {
        EXPECT_EQ(preview.records[i].current_stock, stocks[i].value) << stocks[i].stock;
    }
    QStringList issues;
    for (const ImportIssue& issue : preview.issues) {
        issues << QStringLiteral("%1: %2").arg(issue.row_number).arg(issue.message);
    }
    // Joining the list makes the comparison cover the order and number of the issues as well as
    // their texts.
    EXPECT_EQ(
        issues.join(u'\n').toStdString(),
        (QStringList{
            QStringLiteral("7: El stock actual no puede ser negativo."),
            QStringLiteral("8: El stock actual no es un número válido: «nan»."),
            QStringLiteral("9: El stock actual no es un número válido: «inf»."),
            QStringLiteral("10: El stock actual «1,234» es ambiguo: escribe el número sin separador "
                           "de miles o con punto decimal."),
            QStringLiteral("11: El stock actual no es un número válido: «1.234,5»."),
            QStringLiteral("12: El stock actual no es un número válido: «doce»."),
            QStringLiteral("13: El stock actual «1,234,567» es ambiguo: escribe el número sin separador "
                           "de miles o con punto decimal."),
            QStringLiteral("14: El código es obligatorio."),
            QStringLiteral("15: El material es obligatorio."),
            QStringLiteral("16: El código 's2' está repetido dentro del archivo."),
            QStringLiteral("17: El stock mínimo no puede ser negativo."),
        }
             .join(u'\n')
             .toStdString()));
    // A single issue blocks the whole import, so the five good rows are not written either.
    EXPECT_EQ(testing::error_message<ValidationError>([&] { service.execute(preview); }),
              QStringLiteral("La importación contiene errores. Corrígelos antes de continuar."));
    EXPECT_TRUE(sqlite.inventory.list_materials({}).empty());
}

TEST_F(ImportTest, FilesThatCannotBeImportedAreRefusedAtThePreview) {
    const QString header_only = csv(QStringLiteral("Código;Material\n"));
    const MaterialImportPreview empty = service.preview(header_only);
    ASSERT_EQ(empty.issues.size(), 1u);
    // Row 0 marks a problem of the file as a whole. The preview returns it as an issue and does
    // not throw.
    EXPECT_EQ(empty.issues[0].row_number, 0);
    EXPECT_EQ(empty.issues[0].message, QStringLiteral("El archivo no contiene materiales para importar."));

    // These files throw during the preview. The a.csv and b.csv cases also show that Nombre stands
    // in for neither required column. An empty message means only the start of the text is
    // checked.
    const struct {
        QString path;
        QString message;
    } refused[] = {
        {sqlite.temp.folder() + QStringLiteral("/nada.csv"),
         QStringLiteral("El archivo de importación no existe.")},
        {file(QStringLiteral("datos.txt"), "Código;Material\n"),
         QStringLiteral("Solo se pueden importar archivos XLSX o CSV.")},
        {file(QStringLiteral("a.csv"), "Nombre;Material\nx;y\n"),
         QStringLiteral("El archivo debe incluir una columna «Código».")},
        {file(QStringLiteral("b.csv"), "Código;Nombre\nx;y\n"),
         QStringLiteral("El archivo debe incluir una columna «Material».")},
        {file(QStringLiteral("c.xlsx"), "no es un zip"), QString()},
    };
    for (const auto& r : refused) {
        const QString message = testing::error_message<ValidationError>([&] { service.preview(r.path); });
        // An XLSX file is a zip archive, so plain text cannot be opened as one. The rest of that
        // message is left unchecked.
        if (r.message.isEmpty()) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("No se puede leer el libro de Excel")))
                << message.toStdString();
        } else {
            EXPECT_EQ(message, r.message);
        }
    }
}

TEST_F(ImportTest, AnUpdateChangesOnlyTheColumnsTheFileHas) {
    const Category category = sqlite.catalog.create_category({.name = QStringLiteral("Ferretería")});
    // Every optional field gets a value, so a field wrongly cleared by the import would show up
    // below.
    sqlite.inventory.create_material({.sku = QStringLiteral("A-1"),
                                      .name = QStringLiteral("Tornillo"),
                                      .description = QStringLiteral("M6 x 20"),
                                      .category_id = category.id,
                                      .unit_id = 1,
                                      .brand = QStringLiteral("Fix"),
                                      .barcode = QStringLiteral("8412345678905"),
                                      .notes = QStringLiteral("frágil"),
                                      .minimum_stock = 4});
    // The file says a-1 and the article is A-1. Case is ignored when matching, so this is an
    // update.
    service.execute(service.preview(csv(QStringLiteral("Código;Material;Stock\na-1;Tornillo largo;3\n"))));
    // The lookup is exact, so finding a-1 shows that the article took over the spelling in the
    // file.
    Material updated = material(QStringLiteral("a-1"));
    EXPECT_EQ(updated.name, QStringLiteral("Tornillo largo"));
    EXPECT_EQ(updated.description, QStringLiteral("M6 x 20"));
    EXPECT_EQ(updated.category_id, category.id);
    EXPECT_EQ(updated.brand, QStringLiteral("Fix"));
    EXPECT_EQ(updated.barcode, QStringLiteral("8412345678905"));
    EXPECT_EQ(updated.notes, QStringLiteral("frágil"));
    EXPECT_EQ(updated.minimum_stock, 4.0);
    EXPECT_EQ(updated.stock, 3.0);

    // A column that is there clears its field even when the cell is empty.
    const MaterialImportResult result = service.execute(service.preview(
        csv(QStringLiteral("Código;Material;Descripción;Código de barras\na-1;Tornillo largo;;\n"))));
    EXPECT_EQ(result.updated, 1);
    updated = material(QStringLiteral("a-1"));
    // A cleared description is an empty text, while a cleared barcode is no value at all. The
    // brand survives because the file has no column for it.
    EXPECT_EQ(updated.description, QString());
    EXPECT_EQ(updated.barcode, std::nullopt);
    EXPECT_EQ(updated.brand, QStringLiteral("Fix"));
}

TEST_F(ImportTest, NamedCatalogueEntriesAreReusedOrCreatedOnce) {
    const Unit box = sqlite.catalog.create_unit({.name = QStringLiteral("Caja")});
    service.execute(
        service.preview(csv(QStringLiteral("Código;Material;Unidad;Ubicación;Categoría\n"
                                           "A-1;Uno;CAJA;Nave 1 > Estante A;Tubos\n"
                                           "A-2;Dos;caja;Nave 1\\Estante A;tubos\n"
                                           "A-3;Tres;Rollo;  > Nave 1 >  ;\n"))));
    EXPECT_EQ(material(QStringLiteral("A-1")).unit_id, box.id);
    EXPECT_EQ(material(QStringLiteral("A-2")).unit_id, box.id);
    EXPECT_EQ(material(QStringLiteral("A-1")).location_id, material(QStringLiteral("A-2")).location_id);
    EXPECT_EQ(material(QStringLiteral("A-2")).location_path, QStringLiteral("Nave 1 > Estante A"));
    EXPECT_EQ(material(QStringLiteral("A-3")).location_path, QStringLiteral("Nave 1"));
    // Three rows need just two locations, Nave 1 and Estante A below it, because the third row
    // reuses the parent.
    EXPECT_EQ(sqlite.catalog.list_locations(true).size(), 2u);
    // Tubos and tubos are one category, and the empty cell in the third row creates none.
    EXPECT_EQ(sqlite.catalog.list_categories(true).size(), 1u);
    EXPECT_EQ(material(QStringLiteral("A-3")).unit_name, QStringLiteral("Rollo"));
}

TEST_F(ImportTest, HeadersAliasesFlagsAndInactiveEntries) {
    Category archived = sqlite.catalog.create_category({.name = QStringLiteral("Antigua")});
    archived.active = false;
    sqlite.catalog.update_category(archived);
    // "Notas" and "Observaciones" name the same field: the column further right wins.
    const MaterialImportPreview preview =
        service.preview(csv(QStringLiteral("cÓdigo;MATERIAL;Notas;Observaciones;Unidad;Decimales;Categoría\n"
                                           "A-1;Uno;izquierda;derecha;Litro;Sí;antigua\n"
                                           "A-2;Dos;;;Kilo;no;\n")));
    ASSERT_TRUE(preview.issues.empty());
    ASSERT_EQ(preview.records.size(), 2u);
    // The first row fills both note columns with different texts, which makes the winner visible.
    EXPECT_EQ(preview.records[0].notes, QStringLiteral("derecha"));
    // The Decimales column belongs to the unit: Litro is created allowing decimals and Kilo is
    // not, as the stored articles confirm below.
    EXPECT_TRUE(preview.records[0].unit_allows_decimals);
    EXPECT_FALSE(preview.records[1].unit_allows_decimals);
    service.execute(preview);
    EXPECT_TRUE(material(QStringLiteral("A-1")).unit_allow_decimals);
    EXPECT_FALSE(material(QStringLiteral("A-2")).unit_allow_decimals);
    // The file writes antigua, yet the article gets the existing category and not a new one.
    EXPECT_EQ(material(QStringLiteral("A-1")).category_id, archived.id);
    for (const Category& category : sqlite.catalog.list_categories(true)) {
        EXPECT_TRUE(category.active) << "the category the file names is active again";
    }
}

TEST_F(ImportTest, AFailingRowRestoresTheDatabaseAndReportsItsOwnError) {
    sqlite.inventory.create_material(
        {.sku = QStringLiteral("OLD"), .name = QStringLiteral("Previo"), .unit_id = 1});
    // The second row asks for a fractional stock of a unit without decimals.
    const MaterialImportPreview preview = service.preview(
        csv(QStringLiteral("Código;Material;Stock\nN-1;Nuevo;2\nOLD;Previo renombrado;2,5\n")));
    // The preview accepts 2,5 as a number. Whether the unit allows decimals is only checked during
    // execution, which lets the failure happen after writing has begun.
    ASSERT_TRUE(preview.issues.empty());
    // The caller sees the error of the row itself, with no mention of the restore when that
    // succeeds.
    EXPECT_EQ(testing::error_message<ValidationError>([&] { service.execute(preview); }),
              QStringLiteral("La unidad 'Unidad' no admite cantidades decimales."));
    const std::vector<Material> after = sqlite.inventory.list_materials({.include_inactive = true});
    // N-1 came before the failing row and must be gone as well, and OLD must have its former name
    // back.
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].name, QStringLiteral("Previo"));
    EXPECT_EQ(QDir(sqlite.temp.folder() + QStringLiteral("/copias")).entryList(QDir::Files).size(), 2u)
        << "the pre-import backup and the restore's emergency copy stay";

    // The same preview can run again because the restore returned the database to its earlier
    // state. Now the restore fails too, so the error becomes a ConflictError that names both
    // causes.
    MaterialImportService failing{
        std::make_shared<SpreadsheetMaterialImportReader>(), unowned<CatalogApi>(sqlite.catalog),
        unowned<InventoryApi>(sqlite.inventory), std::make_shared<RestoreFails>(maintenance)};
    const QString message = testing::error_message<ConflictError>([&] { failing.execute(preview); });
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("La importación falló (La unidad 'Unidad' no admite cantidades "
                                          "decimales.) y tampoco se pudo restaurar la copia previa (disco "
                                          "lleno).")))
        << message.toStdString();
}

TEST_F(ImportTest, LargeFilesAreWrittenInBatchesWithProgressAndAFailingBatchUndoesTheEarlierOnes) {
    // The first two calls to arg fill in the row index and the shelf, and the last one fills the
    // minimum and the name together. Row 1250 named Cambio gives "L-1250;Cambio 1250;Nave > Balda
    // 4;0,5", since 1250 % 7 is 4. A fractional_row of -1 matches no row.
    const auto rows = [](int count, int fractional_row, const QString& name) {
        QString text = QStringLiteral("Código;Material;Ubicación;Stock mínimo\n");
        for (int i = 0; i < count; ++i) {
            text += QStringLiteral("L-%1;%4 %1;Nave > Balda %2;%3\n")
                        .arg(i)
                        .arg(i % 7)
                        .arg(i == fractional_row ? QStringLiteral("0,5") : QString::number(i % 4), name);
        }
        return text;
    };
    std::vector<std::int64_t> written;
    const ProgressCallback progress = [&](const ProgressStep& step) {
        // Only the steps of writing articles are recorded; those of any other stage are ignored.
        if (step.stage == QStringLiteral("Importando artículos…")) {
            EXPECT_EQ(step.total, 1200);
            written.push_back(step.done);
        }
        return true;
    };
    const MaterialImportResult result =
        service.execute(service.preview(csv(rows(1200, -1, QStringLiteral("Lote")))), progress);
    EXPECT_EQ(result.created, 1200);
    // Batches hold 500 rows and progress is reported as a running total, so the last step adds the
    // remaining 200.
    EXPECT_EQ(written, (std::vector<std::int64_t>{500, 1000, 1200}));
    // 1199 % 7 is 2, which puts the last article on Balda 2.
    EXPECT_EQ(material(QStringLiteral("L-1199")).location_path,
              std::optional<QString>(QStringLiteral("Nave > Balda 2")));
    // The eight are Nave and the shelves Balda 0 to Balda 6.
    EXPECT_EQ(sqlite.catalog.list_locations(true).size(), 8u) << "each level is created once";

    // A minimum the unit cannot hold, in the third batch: the two batches already written are undone.
    const MaterialImportPreview failing = service.preview(csv(rows(1300, 1250, QStringLiteral("Cambio"))));
    ASSERT_TRUE(failing.issues.empty());
    EXPECT_EQ(testing::error_message<ValidationError>([&] { service.execute(failing); }),
              QStringLiteral("La unidad 'Unidad' no admite cantidades decimales."));
    // The count shows that no new article stayed, and L-3, renamed in the first batch, shows that
    // the earlier updates were undone.
    EXPECT_EQ(sqlite.inventory.list_materials({.include_inactive = true}).size(), 1200u);
    EXPECT_EQ(material(QStringLiteral("L-3")).name, QStringLiteral("Lote 3"));
}

TEST_F(ImportTest, ExportedCsvImportsBackWithFormulaLikeTextsUnchanged) {
    // Spreadsheet programs may read a cell starting with =, -, @ or + as a formula. The semicolon,
    // quotes and line break also force the exporter to quote its cells.
    sqlite.inventory.create_material({.sku = QStringLiteral("=1+1"),
                                      .name = QStringLiteral("-Junta; tórica"),
                                      .unit_id = 1,
                                      .brand = QStringLiteral("@marca"),
                                      .notes = QStringLiteral("+34 \"nota\"\nsegunda")});
    const QString exported = maintenance->export_materials_csv();
    // The export feeds straight into the importer, so its headers must be ones the importer
    // recognises.
    const MaterialImportPreview preview = service.preview(exported);
    ASSERT_TRUE(preview.issues.empty());
    ASSERT_EQ(preview.records.size(), 1u);
    EXPECT_EQ(preview.records[0].sku, QStringLiteral("=1+1"));
    EXPECT_EQ(preview.records[0].name, QStringLiteral("-Junta; tórica"));
    EXPECT_EQ(preview.records[0].brand, QStringLiteral("@marca"));
    EXPECT_EQ(preview.records[0].notes, QStringLiteral("+34 \"nota\"\nsegunda"));
    // The export includes the stock, so it comes back as 0 and not as a missing value.
    EXPECT_EQ(preview.records[0].current_stock, 0.0);
}

}  // namespace
}  // namespace almacenario
