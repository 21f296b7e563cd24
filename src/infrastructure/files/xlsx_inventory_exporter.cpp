#include "infrastructure/files/xlsx_inventory_exporter.h"

#include "infrastructure/files/export_files.h"
#include "infrastructure/files/xlsx_workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

namespace almacenario {
namespace {

const QString WRITING_WORKBOOK = QStringLiteral("Escribiendo el libro de Excel…");
const QString WRITING_CSV = QStringLiteral("Escribiendo el archivo CSV…");
constexpr std::size_t PROGRESS_ROWS = 2000;

QString yes_no(bool value) {
    return value ? QStringLiteral("Sí") : QStringLiteral("No");
}

QString unit_label(const Material& material) {
    return material.unit_symbol.isEmpty() ? material.unit_name : material.unit_symbol;
}

void make_folder(const QString& file) {
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1").arg(folder).toStdString());
    }
}

SheetContent materials_sheet(const std::vector<Material>& materials) {
    SheetContent sheet{QStringLiteral("Materiales"),
                       {QStringLiteral("Código"), QStringLiteral("Material"), QStringLiteral("Descripción"),
                        QStringLiteral("Categoría"), QStringLiteral("Stock"), QStringLiteral("Unidad"),
                        QStringLiteral("Stock mínimo"), QStringLiteral("Ubicación"), QStringLiteral("Marca"),
                        QStringLiteral("Referencia fabricante"), QStringLiteral("Código de barras"),
                        QStringLiteral("Observaciones"), QStringLiteral("Estado"), QStringLiteral("Activo")},
                       {}};
    sheet.rows.reserve(materials.size());
    for (const Material& m : materials) {
        sheet.rows.push_back({m.sku, m.name, m.description, m.category_name.value_or(QString()), m.stock,
                              unit_label(m), m.minimum_stock, m.location_path.value_or(QString()), m.brand,
                              m.manufacturer_reference, m.barcode.value_or(QString()), m.notes,
                              m.stock_status, yes_no(m.active)});
    }
    return sheet;
}

SheetContent movements_sheet(const std::vector<Movement>& movements) {
    SheetContent sheet{
        QStringLiteral("Movimientos"),
        {QStringLiteral("Fecha"), QStringLiteral("Código"), QStringLiteral("Material"),
         QStringLiteral("Tipo"), QStringLiteral("Variación"), QStringLiteral("Stock resultante"),
         QStringLiteral("Referencia"), QStringLiteral("Notas")},
        {}};
    sheet.rows.reserve(movements.size());
    for (const Movement& m : movements) {
        sheet.rows.push_back({m.created_at, m.material_sku, m.material_name, m.movement_type, m.delta,
                              m.resulting_stock, m.reference, m.notes});
    }
    return sheet;
}

SheetContent categories_sheet(const std::vector<Category>& categories) {
    SheetContent sheet{QStringLiteral("Categorías"),
                       {QStringLiteral("Nombre"), QStringLiteral("Descripción"), QStringLiteral("Activa")},
                       {}};
    for (const Category& c : categories) {
        sheet.rows.push_back({c.name, c.description, yes_no(c.active)});
    }
    return sheet;
}

SheetContent units_sheet(const std::vector<Unit>& units) {
    SheetContent sheet{QStringLiteral("Unidades"),
                       {QStringLiteral("Nombre"), QStringLiteral("Símbolo"),
                        QStringLiteral("Admite decimales"), QStringLiteral("Activa")},
                       {}};
    for (const Unit& u : units) {
        sheet.rows.push_back({u.name, u.symbol, yes_no(u.allow_decimals), yes_no(u.active)});
    }
    return sheet;
}

SheetContent locations_sheet(const std::vector<Location>& locations) {
    SheetContent sheet{QStringLiteral("Ubicaciones"),
                       {QStringLiteral("Ruta"), QStringLiteral("Código"), QStringLiteral("Tipo"),
                        QStringLiteral("Descripción"), QStringLiteral("Activa")},
                       {}};
    for (const Location& l : locations) {
        sheet.rows.push_back({l.path.isEmpty() ? l.name : l.path, l.code.value_or(QString()), l.location_type,
                              l.description, yes_no(l.active)});
    }
    return sheet;
}

}  // namespace

QString XlsxInventoryExporter::export_xlsx(const QString& destination, const InventoryExportData& data,
                                           const ProgressCallback& progress) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".xlsx"))).absoluteFilePath();
    make_folder(target);
    write_workbook(
        target,
        {materials_sheet(data.materials), movements_sheet(data.movements), categories_sheet(data.categories),
         units_sheet(data.units), locations_sheet(data.locations)},
        progress, WRITING_WORKBOOK);
    return target;
}

QString XlsxInventoryExporter::export_materials_csv(const QString& destination,
                                                    const std::vector<Material>& materials,
                                                    const ProgressCallback& progress) {
    const QString target = QFileInfo(with_extension(destination, QStringLiteral(".csv"))).absoluteFilePath();
    make_folder(target);
    const QChar delimiter = u';';
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(QStringLiteral("No se puede escribir %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file.errorString())
                                     .toStdString());
    }
    const auto text = [](const QString& value) { return formula_guarded_text(value); };
    file.write("\xEF\xBB\xBF");
    file.write(
        csv_record({QStringLiteral("Código"), QStringLiteral("Material"), QStringLiteral("Categoría"),
                    QStringLiteral("Stock"), QStringLiteral("Unidad"), QStringLiteral("Stock mínimo"),
                    QStringLiteral("Ubicación"), QStringLiteral("Marca"),
                    QStringLiteral("Referencia fabricante"), QStringLiteral("Código de barras"),
                    QStringLiteral("Observaciones"), QStringLiteral("Estado"), QStringLiteral("Activo")},
                   delimiter)
            .toUtf8());
    const auto total = static_cast<std::int64_t>(materials.size());
    std::int64_t written = 0;
    for (const Material& m : materials) {
        file.write(csv_record({text(m.sku), text(m.name), text(m.category_name.value_or(QString())),
                               number_text(m.stock), text(unit_label(m)), number_text(m.minimum_stock),
                               text(m.location_path.value_or(QString())), text(m.brand),
                               text(m.manufacturer_reference), text(m.barcode.value_or(QString())),
                               text(m.notes), m.stock_status, yes_no(m.active)},
                              delimiter)
                       .toUtf8());
        if (++written % PROGRESS_ROWS == 0) {
            report_progress(progress, {WRITING_CSV, written, total});
        }
    }
    if (!file.commit()) {
        throw std::runtime_error(QStringLiteral("No se puede escribir %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file.errorString())
                                     .toStdString());
    }
    return target;
}

}  // namespace almacenario
