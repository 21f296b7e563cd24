/*
 * Presents stock movements to Qt views as a table with columns picked at construction.
 * set_movements() replaces the whole list in one reset, and data() finds the movement by row and
 * the Column by section. display_text() then gives the translated and formatted text, and
 * raw_value() the value to sort by. Notes are the one column whose tooltip differs from its cell.
 */
#include "presentation/models/movement_table_model.h"

#include "presentation/formatting.h"
#include "presentation/translation_hook.h"

namespace almacenario {
namespace {

using Column = MovementTableModel::Column;

QString default_header(Column column) {
    switch (column) {
        case Column::Date:
            return QStringLiteral("Fecha");
        case Column::Code:
            return QStringLiteral("Código");
        case Column::Article:
            return QStringLiteral("Artículo");
        case Column::Type:
            return QStringLiteral("Tipo");
        case Column::Quantity:
            return QStringLiteral("Cantidad");
        case Column::ResultingStock:
            return QStringLiteral("Stock");
        case Column::Location:
            return QStringLiteral("Ubicación");
        case Column::Reference:
            return QStringLiteral("Referencia");
        case Column::Notes:
            return QStringLiteral("Observaciones");
    }
    return {};
}

// A table row is one line high: line breaks of the notes are shown as blanks.
QString single_line(QString text) {
    // The pair goes first so that it becomes a single blank: "a\r\nb" gives "a b". If the single
    // characters were replaced first, the same text would get two blanks.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

QString display_text(const Movement& movement, Column column) {
    switch (column) {
        case Column::Date:
            // Shown as stored. raw_value() has no case of its own for the date, so sorting uses
            // this same text.
            return movement.created_at;
        case Column::Code:
            return movement.material_sku;
        case Column::Article:
            return movement.material_name;
        case Column::Type:
            return translate_ui_text(movement_type_label(movement.movement_type));
        case Column::Quantity:
            return format_quantity(movement.delta);
        case Column::ResultingStock:
            return format_quantity(movement.resulting_stock);
        case Column::Location:
            return text_or_dash(movement.location_path.value_or(QString()));
        case Column::Reference:
            return movement.reference;
        case Column::Notes:
            return single_line(movement.notes);
    }
    return {};
}

// The value for sorting. Quantities stay signed numbers, so -5 comes before 3, and the type gives
// its stored word, which does not change with the interface language. Notes keep their line
// breaks, and a missing location is an empty string. Date, code, article and reference fall
// through to the displayed text.
QVariant raw_value(const Movement& movement, Column column) {
    switch (column) {
        case Column::Quantity:
            return movement.delta;
        case Column::ResultingStock:
            return movement.resulting_stock;
        case Column::Type:
            return stored_word(movement.movement_type);
        case Column::Location:
            return movement.location_path.value_or(QString());
        case Column::Notes:
            return movement.notes;
        default:
            return display_text(movement, column);
    }
}

}  // namespace

// The columns are added in the order given, each under its enum value, so that data() can get the
// Column back from a section.
MovementTableModel::MovementTableModel(std::vector<Column> columns, QObject* parent)
    : RecordTableModel(parent) {
    for (Column column : columns) {
        add_column(static_cast<int>(column), default_header(column));
    }
}

void MovementTableModel::set_movements(std::vector<Movement> movements) {
    // The list is replaced between the two reset calls, which tell attached views to drop their
    // indexes and read the row count again.
    beginResetModel();
    movements_ = std::move(movements);
    endResetModel();
}

int MovementTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(movements_.size());
}

QVariant MovementTableModel::data(const QModelIndex& index, int role) const {
    // A valid index has no negative row or column, so only the upper bounds need checking before
    // the vector is read.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return {};
    }
    const Movement& movement = movements_[static_cast<std::size_t>(index.row())];
    const Column column = column_at(index.column());
    switch (role) {
        case Qt::DisplayRole:
            return display_text(movement, column);
        case Qt::ToolTipRole:
            // The notes tooltip uses the original text, so the line breaks that the cell flattens
            // can be seen there. The other three columns repeat the text of their cell, and the
            // rest have no tooltip.
            return column == Column::Notes || column == Column::Reference || column == Column::Article ||
                           column == Column::Location
                       ? QVariant(column == Column::Notes ? movement.notes : display_text(movement, column))
                       : QVariant();
        case Qt::TextAlignmentRole:
            // Both quantity columns are aligned to the right; an invalid value leaves the
            // alignment of the others to the view.
            if (column == Column::Quantity || column == Column::ResultingStock) {
                return static_cast<int>(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        case ID_ROLE:
            return index.column() == 0 ? QVariant::fromValue<qint64>(movement.id) : QVariant();
        case SORT_ROLE:
            return raw_value(movement, column);
        default:
            return {};
    }
}

}  // namespace almacenario
