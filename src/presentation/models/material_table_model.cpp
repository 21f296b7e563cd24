/*
 * Presents articles to Qt views as a table whose columns are picked at construction. Every read
 * uses the compact rows in rows_, while materials_ holds the full records only when
 * set_materials() supplied them. When it is filled, both vectors share the same indexes, and
 * update_material() has to write to both. data() turns a section into a Column and then takes the
 * shown text from display_text() or the sortable value from raw_value().
 */
#include "presentation/models/material_table_model.h"

#include "presentation/components/status_pill.h"
#include "presentation/formatting.h"
#include "presentation/translation_hook.h"

namespace almacenario {
namespace {

QString default_header(MaterialTableModel::Column column) {
    using Column = MaterialTableModel::Column;
    switch (column) {
        case Column::Code:
            return QStringLiteral("Código");
        case Column::Name:
            return QStringLiteral("Artículo");
        case Column::Category:
            return QStringLiteral("Categoría");
        case Column::Stock:
            return QStringLiteral("Stock");
        case Column::Minimum:
            return QStringLiteral("Mínimo");
        case Column::Unit:
            return QStringLiteral("Unidad");
        case Column::Location:
            return QStringLiteral("Ubicación");
        case Column::Status:
            return QStringLiteral("Estado");
    }
    // Every enumerator returns above, so this is reached only by a value outside the enumeration.
    return {};
}

QString display_text(const MaterialRow& material, MaterialTableModel::Column column) {
    using Column = MaterialTableModel::Column;
    switch (column) {
        case Column::Code:
            return material.sku;
        case Column::Name:
            return material.name;
        case Column::Category:
            return text_or_dash(material.category_name.value_or(QString()));
        case Column::Stock:
            return format_quantity(material.stock);
        case Column::Minimum:
            return format_quantity(material.minimum_stock);
        case Column::Unit:
            return unit_label(material.unit_name, material.unit_symbol);
        case Column::Location:
            return text_or_dash(material.location_path.value_or(QString()));
        case Column::Status:
            return translate_ui_text(status_pill_text(stored_word(material.stock_status)));
    }
    return {};
}

// The value for sorting, free of display formatting. Quantities stay numbers, so 9 sorts before
// 10, where as text "10" would come before "9". A missing category or location gives an empty
// string instead of the placeholder shown in the cell, and the status gives its stored word
// instead of the translated text. The other columns sort by what they show.
QVariant raw_value(const MaterialRow& material, MaterialTableModel::Column column) {
    using Column = MaterialTableModel::Column;
    switch (column) {
        case Column::Stock:
            return material.stock;
        case Column::Minimum:
            return material.minimum_stock;
        case Column::Category:
            return material.category_name.value_or(QString());
        case Column::Location:
            return material.location_path.value_or(QString());
        case Column::Status:
            return stored_word(material.stock_status);
        default:
            return display_text(material, column);
    }
}

}  // namespace

// Each Column is registered under its enum value, which column_at() casts back and section_of()
// searches for.
MaterialTableModel::MaterialTableModel(std::vector<Column> columns, QObject* parent)
    : RecordTableModel(parent) {
    for (Column column : columns) {
        add_column(static_cast<int>(column), default_header(column));
    }
}

// Copies the fields the table needs. set_materials() and update_material() both build their rows
// here, so a field added to the table from Material has to be copied here too.
MaterialRow row_of_material(const Material& material) {
    MaterialRow row;
    row.id = material.id;
    row.sku = material.sku;
    row.name = material.name;
    row.category_name = material.category_name;
    row.unit_name = material.unit_name;
    row.unit_symbol = material.unit_symbol;
    row.location_path = material.location_path;
    row.minimum_stock = material.minimum_stock;
    row.stock = material.stock;
    row.stock_status = material.stock_status;
    return row;
}

void MaterialTableModel::set_rows(std::vector<MaterialRow> rows) {
    beginResetModel();
    // Swapping with an empty temporary releases the memory of the full records, which clear()
    // would keep as capacity. With materials_ empty, material_at() returns null for every row.
    std::vector<Material>().swap(materials_);
    rows_ = std::move(rows);
    endResetModel();
}

void MaterialTableModel::set_materials(std::vector<Material> materials) {
    beginResetModel();
    materials_ = std::move(materials);
    // Rows are rebuilt in the order of materials_, which is what lets one row number address both
    // vectors.
    rows_.clear();
    rows_.reserve(materials_.size());
    for (const Material& material : materials_) {
        rows_.push_back(row_of_material(material));
    }
    endResetModel();
}

// Null for a row out of range, including the -1 of an invalid index. The pointer refers into
// rows_, so it must not be kept past the next set_rows() or set_materials().
const MaterialRow* MaterialTableModel::row_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) {
        return nullptr;
    }
    return &rows_[static_cast<std::size_t>(row)];
}

const Material* MaterialTableModel::material_at(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= materials_.size()) {
        return nullptr;
    }
    return &materials_[static_cast<std::size_t>(row)];
}

// A linear search that returns the first match, or nullopt when the article is not listed.
std::optional<int> MaterialTableModel::row_of(Id material_id) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].id == material_id) {
            return static_cast<int>(row);
        }
    }
    return std::nullopt;
}

// Changes the row in place, without a reset and without moving it; an article that is not listed
// is ignored.
void MaterialTableModel::update_material(const Material& material) {
    if (const std::optional<int> row = row_of(material.id)) {
        const auto index_of_row = static_cast<std::size_t>(*row);
        rows_[index_of_row] = row_of_material(material);
        // False after set_rows(): materials_ is then empty, so even row 0 has no full record to
        // replace.
        if (index_of_row < materials_.size()) {
            materials_[index_of_row] = material;
        }
        // The signal spans the whole row, because any column may show a changed value.
        emit dataChanged(index(*row, 0), index(*row, columnCount() - 1));
    }
}

int MaterialTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant MaterialTableModel::data(const QModelIndex& index, int role) const {
    // row_at() checks the row range, so a null here covers both an invalid index and a row that no
    // longer exists.
    const MaterialRow* material = index.isValid() ? row_at(index.row()) : nullptr;
    if (material == nullptr || index.column() >= columnCount()) {
        return {};
    }
    const Column column = column_at(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return display_text(*material, column);
        case Qt::ToolTipRole:
            // Only these three text columns get a tooltip; the others return an invalid value,
            // which shows none.
            return column == Column::Name || column == Column::Category || column == Column::Location
                       ? QVariant(display_text(*material, column))
                       : QVariant();
        case Qt::TextAlignmentRole:
            if (column == Column::Stock || column == Column::Minimum) {
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case ID_ROLE:
            // Boxed explicitly as qint64, which fixes the type that readers of the variant find.
            return index.column() == 0 ? QVariant::fromValue<qint64>(material->id) : QVariant();
        case STOCK_STATUS_ROLE:
            return column == Column::Status ? QVariant(stored_word(material->stock_status)) : QVariant();
        case SORT_ROLE:
            return raw_value(*material, column);
        default:
            return {};
    }
}

}  // namespace almacenario
