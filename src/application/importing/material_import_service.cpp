/*
 * Imports articles in two stages. `preview` turns the sheet's rows into records and gathers an
 * issue for each row it has to reject, writing nothing; `execute` refuses a preview with issues,
 * takes a backup, lets `import_records` write, and restores the backup if that throws.
 * `import_records` loads the catalogue and the articles once into maps keyed by case-folded name
 * or SKU, then creates or reactivates what the rows mention and saves articles in batches, each
 * followed by its stock levels. New catalogue entries must join those maps at once, because later
 * rows rely on finding them there.
 */
#include "application/importing/material_import_service.h"

#include "application/catalog/catalog_api.h"
#include "application/inventory/inventory_api.h"
#include "application/maintenance/maintenance_api.h"
#include "domain/errors.h"
#include "domain/text_folding.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace almacenario {
namespace {

const QString UNIT_DEFAULT = QStringLiteral("Unidad");
const QString EXECUTING = QStringLiteral("Importando artículos…");
const QString PREVIEWING = QStringLiteral("Comprobando las filas del archivo…");
constexpr std::size_t PROGRESS_ROWS = 200;
// Articles written per transaction: large enough that commits cost little, small enough that the
// progress moves and memory stays flat.
constexpr std::size_t IMPORT_BATCH_ROWS = 500;

std::optional<ImportCell> cell_of(const ImportRow& row, ImportField field) {
    const auto found = row.cells.find(field);
    if (found == row.cells.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Codes and barcodes typed as numbers in a workbook arrive as doubles; 12345.0 must read "12345".
// The limit of 9e15 lies just under 2^53, up to which a double holds every integer exactly, and
// well inside a long long. Other values get 17 significant digits, enough to tell any two doubles
// apart.
QString number_as_text(double value) {
    if (std::isfinite(value) && std::fabs(value - std::round(value)) < 1e-9 && std::fabs(value) < 9e15) {
        return QString::number(static_cast<long long>(std::llround(value)));
    }
    return QString::number(value, 'g', 17);
}

QString text_of(const std::optional<ImportCell>& cell) {
    if (!cell) {
        return {};
    }
    if (const auto* text = std::get_if<QString>(&*cell)) {
        return text->trimmed();
    }
    if (const auto* number = std::get_if<double>(&*cell)) {
        return number_as_text(*number);
    }
    return std::get<bool>(*cell) ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// A number cell is compared by its text, so 1.0 becomes "1" and counts as yes. Text outside the
// list is taken as no and raises no issue.
bool boolean_of(const std::optional<ImportCell>& cell) {
    if (!cell) {
        return false;
    }
    if (const auto* value = std::get_if<bool>(&*cell)) {
        return *value;
    }
    static const QSet<QString> yes = {
        QStringLiteral("1"),   QStringLiteral("s"),    QStringLiteral("y"),         QStringLiteral("si"),
        QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("verdadero"), QStringLiteral("sí")};
    return yes.contains(fold_case(text_of(cell)));
}

// Copies the article's present values, so an update can overwrite some fields and hand the rest
// back unchanged.
MaterialFields fields_of(const Material& material) {
    return {.sku = material.sku,
            .name = material.name,
            .description = material.description,
            .category_id = material.category_id,
            .unit_id = material.unit_id,
            .location_id = material.location_id,
            .brand = material.brand,
            .manufacturer_reference = material.manufacturer_reference,
            .barcode = material.barcode,
            .notes = material.notes,
            .minimum_stock = material.minimum_stock,
            .active = material.active};
}

QString quoted(const QString& text) {
    return QStringLiteral("«") + text + QStringLiteral("»");
}

// Splits a location path at ">" (a backslash counts as ">"), trimmed, without empty parts.
QStringList location_parts(const QString& path) {
    QString normalized = path;
    normalized.replace(u'\\', u'>');
    QStringList parts;
    for (const QString& part : normalized.split(u'>')) {
        if (!part.trimmed().isEmpty()) {
            parts << part.trimmed();
        }
    }
    return parts;
}

}  // namespace

// An absent or blank cell gives no value instead of zero, and the caller decides what that means:
// `preview` takes a missing minimum as 0 but keeps a missing current stock empty. A boolean cell
// counts as 1 or 0.
std::optional<double> import_number(const std::optional<ImportCell>& cell, const QString& field_name) {
    if (!cell) {
        return std::nullopt;
    }
    double value = 0.0;
    if (const auto* number = std::get_if<double>(&*cell)) {
        value = *number;
    } else if (const auto* flag = std::get_if<bool>(&*cell)) {
        value = *flag ? 1.0 : 0.0;
    } else {
        QString text = std::get<QString>(*cell);
        // Blanks inside the number go too, so "1 250" reads as 1250.
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        if (text.isEmpty()) {
            return std::nullopt;
        }
        // "1,250" may mean 1250 or 1.25, so it is refused instead of guessed. "12,50" and "0,250"
        // do not fit the pattern and are read as decimals. "1,250.5" skips this test because of
        // its point, keeps its comma, and then fails the numeral pattern below.
        static const QRegularExpression thousands(QStringLiteral("^[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+$"));
        if (!text.contains(u'.') && thousands.match(text).hasMatch()) {
            throw ValidationError(QStringLiteral("%1 %2 es ambiguo: escribe el número sin separador de miles "
                                                 "o con punto decimal.")
                                      .arg(field_name, quoted(std::get<QString>(*cell).trimmed())));
        }
        if (text.contains(u',') && !text.contains(u'.')) {
            text.replace(u',', u'.');
        }
        static const QRegularExpression decimal(
            QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
        bool ok = decimal.match(text).hasMatch();
        if (ok) {
            value = text.toDouble(&ok);
        }
        if (!ok) {
            throw ValidationError(QStringLiteral("%1 no es un número válido: %2.")
                                      .arg(field_name, quoted(std::get<QString>(*cell).trimmed())));
        }
    }
    // Serves number cells, since text that overflows has already failed. It has to come before the
    // sign test: not-a-number compares false with zero and would pass as a valid quantity.
    if (!std::isfinite(value)) {
        throw ValidationError(QStringLiteral("%1 no es un número válido.").arg(field_name));
    }
    if (value < 0) {
        throw ValidationError(field_name + QStringLiteral(" no puede ser negativo."));
    }
    return value;
}

MaterialImportService::MaterialImportService(std::shared_ptr<MaterialImportReaderPort> reader,
                                             std::shared_ptr<CatalogApi> catalog,
                                             std::shared_ptr<InventoryApi> inventory,
                                             std::shared_ptr<MaintenanceApi> maintenance)
    : reader_(std::move(reader)),
      catalog_(std::move(catalog)),
      inventory_(std::move(inventory)),
      maintenance_(std::move(maintenance)) {
    // Tests the members, because the parameters have been moved from and are empty by now.
    if (!reader_ || !catalog_ || !inventory_ || !maintenance_) {
        throw std::invalid_argument("MaterialImportService needs its reader and services");
    }
}

MaterialImportPreview MaterialImportService::preview(const QString& source,
                                                     const ProgressCallback& progress) {
    // Outside the row loop's try, so a failure to read the file reaches the caller as an exception
    // and not as an issue.
    const ImportSheet sheet = reader_->read_rows(source, progress);
    MaterialImportPreview preview;
    preview.source = source;
    preview.columns = sheet.columns;
    QSet<QString> seen;
    std::size_t done = 0;
    for (const ImportRow& row : sheet.rows) {
        // Reports at rows 200, 400 and so on; a shorter file gets no progress from this loop.
        if (++done % PROGRESS_ROWS == 0) {
            report_progress(progress, {PREVIEWING, static_cast<std::int64_t>(done),
                                       static_cast<std::int64_t>(sheet.rows.size())});
        }
        // A row yields either one record or one issue, that of the first check it fails. Only an
        // InventoryError becomes an issue; any other exception ends the preview.
        try {
            MaterialImportRecord record;
            record.row_number = row.row_number;
            record.sku = text_of(cell_of(row, ImportField::Sku));
            record.name = text_of(cell_of(row, ImportField::Name));
            if (record.sku.isEmpty()) {
                throw ValidationError(QStringLiteral("El código es obligatorio."));
            }
            if (record.name.isEmpty()) {
                throw ValidationError(QStringLiteral("El material es obligatorio."));
            }
            const QString key = fold_case(record.sku);
            if (seen.contains(key)) {
                throw ValidationError(QStringLiteral("El código '") + record.sku +
                                      QStringLiteral("' está repetido dentro del archivo."));
            }
            // Remembered before the stock figures are checked, so a second row with the same code
            // is reported as repeated even when the first one is rejected for a bad number.
            // `import_records` depends on codes being unique: two equal new codes in one batch
            // would both be treated as articles to create.
            seen.insert(key);
            record.minimum_stock =
                import_number(cell_of(row, ImportField::MinimumStock), QStringLiteral("El stock mínimo"))
                    .value_or(0.0);
            // Stays empty for a blank cell, which leaves the article's stock alone; a typed 0 sets
            // it to zero.
            record.current_stock =
                import_number(cell_of(row, ImportField::CurrentStock), QStringLiteral("El stock actual"));
            record.description = text_of(cell_of(row, ImportField::Description));
            record.category = text_of(cell_of(row, ImportField::Category));
            record.unit = text_of(cell_of(row, ImportField::Unit));
            // The default also reaches existing articles: when the file has a unit column, a blank
            // cell in it moves the article to this unit.
            if (record.unit.isEmpty()) {
                record.unit = UNIT_DEFAULT;
            }
            record.unit_symbol = text_of(cell_of(row, ImportField::UnitSymbol));
            record.unit_allows_decimals = boolean_of(cell_of(row, ImportField::UnitAllowsDecimals));
            record.location = text_of(cell_of(row, ImportField::Location));
            record.brand = text_of(cell_of(row, ImportField::Brand));
            record.manufacturer_reference = text_of(cell_of(row, ImportField::ManufacturerReference));
            record.barcode = text_of(cell_of(row, ImportField::Barcode));
            record.notes = text_of(cell_of(row, ImportField::Notes));
            preview.records.push_back(std::move(record));
        } catch (const InventoryError& error) {
            preview.issues.push_back({row.row_number, error.message()});
        }
    }
    // Row 0 stands for the whole file. Without this issue an empty file would look like a preview
    // ready to execute.
    if (preview.records.empty() && preview.issues.empty()) {
        preview.issues.push_back({0, QStringLiteral("El archivo no contiene materiales para importar.")});
    }
    return preview;
}

MaterialImportResult MaterialImportService::execute(const MaterialImportPreview& preview,
                                                    const ProgressCallback& progress) {
    // One rejected row blocks the whole file, including its valid records.
    if (!preview.issues.empty()) {
        throw ValidationError(
            QStringLiteral("La importación contiene errores. Corrígelos antes de continuar."));
    }
    if (preview.records.empty()) {
        throw ValidationError(QStringLiteral("No hay materiales válidos para importar."));
    }
    // Taken before the try: if the backup itself fails, nothing has been written and there is
    // nothing to restore.
    const QString backup = maintenance_->create_backup(std::nullopt, progress);
    try {
        return import_records(preview, backup, progress);
    } catch (...) {
        // Kept before restoring, because a failing restore throws an exception of its own. Batches
        // are written one transaction at a time, so earlier ones may already be stored when a
        // later one fails; the restore is what undoes them. When it succeeds, the caller receives
        // this original exception.
        const std::exception_ptr failure = std::current_exception();
        try {
            maintenance_->restore_backup(backup);
        } catch (const std::exception& restore_failure) {
            QString import_message;
            try {
                // Thrown again only to read its text by type. An exception of an unknown type
                // leaves the text empty.
                std::rethrow_exception(failure);
            } catch (const InventoryError& error) {
                import_message = error.message();
            } catch (const std::exception& error) {
                import_message = QString::fromUtf8(error.what());
            } catch (...) {
            }
            // Names both failures and where the backup is, since the data may now be half imported
            // and the copy is the way back.
            throw ConflictError(
                QStringLiteral("La importación falló (%1) y tampoco se pudo restaurar la copia previa "
                               "(%2). La copia previa está en %3.")
                    .arg(import_message, QString::fromUtf8(restore_failure.what()), backup));
        }
        std::rethrow_exception(failure);
    }
}

MaterialImportResult MaterialImportService::import_records(const MaterialImportPreview& preview,
                                                           const QString& backup,
                                                           const ProgressCallback& progress) {
    // Tells whether the file has the column at all, which is different from a blank cell in it.
    const auto has = [&](ImportField field) { return preview.columns.count(field) != 0; };

    std::map<QString, Category> categories;
    // Inactive entries are loaded as well, so a row that names one reactivates it instead of
    // creating a second entry with the same name.
    for (const Category& category : catalog_->list_categories(true)) {
        categories[fold_case(category.name)] = category;
    }
    std::map<QString, Unit> units;
    for (const Unit& unit : catalog_->list_units(true)) {
        units[fold_case(unit.name)] = unit;
    }
    // Locations by parent and case-folded name.
    std::map<std::pair<std::optional<Id>, QString>, Location> locations;
    for (const Location& location : catalog_->list_locations(true)) {
        // The parent is part of the key because two locations may share a name under different
        // parents.
        locations[{location.parent_id, fold_case(location.name)}] = location;
    }
    std::map<QString, Material> materials;
    for (const Material& material : inventory_->list_materials({.include_inactive = true})) {
        materials[fold_case(material.sku)] = material;
    }

    const QString file_name = QFileInfo(preview.source).fileName();
    MaterialImportResult result;
    result.backup = backup;
    const std::size_t total = preview.records.size();
    // With 1200 records the batches cover 0 to 499, 500 to 999 and 1000 to 1199.
    for (std::size_t first = 0; first < total; first += IMPORT_BATCH_ROWS) {
        const std::size_t last = std::min(total, first + IMPORT_BATCH_ROWS);
        std::vector<MaterialSave> batch;
        batch.reserve(last - first);
        for (std::size_t index = first; index < last; ++index) {
            const MaterialImportRecord& record = preview.records[index];
            std::optional<Id> category_id;
            if (!record.category.isEmpty()) {
                auto found = categories.find(fold_case(record.category));
                if (found == categories.end()) {
                    const Category created = catalog_->create_category({.name = record.category});
                    // Added to the map straight away, so the next row with this category finds it
                    // instead of creating it again.
                    found = categories.emplace(fold_case(created.name), created).first;
                } else if (!found->second.active) {
                    Category reactivated = found->second;
                    reactivated.active = true;
                    found->second = catalog_->update_category(reactivated);
                }
                category_id = found->second.id;
            }

            const auto existing = materials.find(fold_case(record.sku));
            const bool creating = existing == materials.end();
            Id unit_id = creating ? 0 : existing->second.unit_id;
            // A new article must have a unit, so the record's unit is used even without a unit
            // column. An existing article keeps its own unit unless the file has that column.
            if (creating || has(ImportField::Unit)) {
                auto unit = units.find(fold_case(record.unit));
                if (unit == units.end()) {
                    // The symbol and the decimals flag count only here; a unit that already exists
                    // keeps its own, whatever the row says.
                    const Unit created =
                        catalog_->create_unit({.name = record.unit,
                                               .symbol = record.unit_symbol,
                                               .allow_decimals = record.unit_allows_decimals});
                    unit = units.emplace(fold_case(created.name), created).first;
                } else if (!unit->second.active) {
                    Unit reactivated = unit->second;
                    reactivated.active = true;
                    unit->second = catalog_->update_unit(reactivated);
                }
                unit_id = unit->second.id;
            }

            std::optional<Id> location_id;
            // Walks the path from the root, each location found becoming the parent of the next.
            // "Nave > Pasillo 1" looks up "nave" without a parent and then "pasillo 1" under the
            // id of Nave, creating or reactivating whatever is needed on the way. An empty path
            // leaves the article without a location.
            for (const QString& part : location_parts(record.location)) {
                const std::pair<std::optional<Id>, QString> key{location_id, fold_case(part)};
                auto found = locations.find(key);
                if (found == locations.end()) {
                    const Location created =
                        catalog_->create_location({.parent_id = location_id, .name = part});
                    found = locations.emplace(key, created).first;
                } else if (!found->second.active) {
                    Location reactivated = found->second;
                    reactivated.active = true;
                    found->second = catalog_->update_location(reactivated);
                }
                location_id = found->second.id;
            }

            const std::optional<QString> barcode =
                record.barcode.isEmpty() ? std::nullopt : std::optional<QString>(record.barcode);
            if (creating) {
                // The id is left unset, which marks the entry as a new article and later decides
                // which counter it raises.
                batch.push_back({.fields = {.sku = record.sku,
                                            .name = record.name,
                                            .description = record.description,
                                            .category_id = category_id,
                                            .unit_id = unit_id,
                                            .location_id = location_id,
                                            .brand = record.brand,
                                            .manufacturer_reference = record.manufacturer_reference,
                                            .barcode = barcode,
                                            .notes = record.notes,
                                            .minimum_stock = record.minimum_stock}});
                continue;
            }
            // Only the fields the file has a column for change; SKU and name are always there.
            MaterialFields changed = fields_of(existing->second);
            changed.sku = record.sku;
            changed.name = record.name;
            // A column that is present with a blank cell empties the stored field; a missing
            // column leaves it as it was. The same holds for the other optional texts, the
            // category and the location, while a blank minimum becomes 0.
            if (has(ImportField::Description)) {
                changed.description = record.description;
            }
            if (has(ImportField::Category)) {
                changed.category_id = category_id;
            }
            changed.unit_id = unit_id;
            if (has(ImportField::Location)) {
                changed.location_id = location_id;
            }
            if (has(ImportField::Brand)) {
                changed.brand = record.brand;
            }
            if (has(ImportField::ManufacturerReference)) {
                changed.manufacturer_reference = record.manufacturer_reference;
            }
            if (has(ImportField::Barcode)) {
                changed.barcode = barcode;
            }
            if (has(ImportField::Notes)) {
                changed.notes = record.notes;
            }
            if (has(ImportField::MinimumStock)) {
                changed.minimum_stock = record.minimum_stock;
            }
            // An inactive article that appears in the file becomes active again.
            changed.active = true;
            batch.push_back({.id = existing->second.id, .fields = changed});
        }

        // SKUs are unique within the file, so no later record of it looks these articles up again.
        const std::vector<Id> saved = inventory_->save_materials(batch);
        std::vector<std::pair<Id, double>> stock_targets;
        for (std::size_t offset = 0; offset < saved.size(); ++offset) {
            // Pairs ids with records by position, so the saved ids must come back in the order of
            // the batch. In the second batch, offset 3 belongs to record 503.
            const MaterialImportRecord& record = preview.records[first + offset];
            ++(batch[offset].id ? result.updated : result.created);
            if (record.current_stock) {
                stock_targets.emplace_back(saved[offset], *record.current_stock);
            }
        }
        // Stock comes after the save because new articles have no id until then. Rows without a
        // stock figure are not in the list, and a batch with none skips the call.
        if (!stock_targets.empty()) {
            result.adjusted += static_cast<int>(inventory_->set_stocks(
                stock_targets, {.reference = QStringLiteral("IMPORTACION"),
                                .notes = QStringLiteral("Importación desde ") + file_name}));
        }
        // `last` is the number of records finished so far, so the final report equals the total.
        report_progress(progress,
                        {EXECUTING, static_cast<std::int64_t>(last), static_cast<std::int64_t>(total)});
    }
    return result;
}

QString MaterialImportService::create_template(const QString& destination) {
    return reader_->create_template(destination);
}

}  // namespace almacenario
