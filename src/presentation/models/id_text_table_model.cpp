/*
 * Serves rows of ready texts to Qt views, and turns a cell selection into a list of row numbers.
 * set_rows() replaces the whole content in one model reset, and data() then answers each role from
 * the stored row, with the same text for display, tooltip and sorting.
 */
#include "presentation/models/id_text_table_model.h"

namespace almacenario {

IdTextTableModel::IdTextTableModel(const QStringList& headers, int first_number_column, QObject* parent)
    : RecordTableModel(parent), first_number_column_(first_number_column) {
    for (int column = 0; column < headers.size(); ++column) {
        add_column(column, headers[column]);
    }
}

void IdTextTableModel::set_rows(std::vector<IdTextRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int IdTextTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat, so a valid parent has no rows under it.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant IdTextTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const IdTextRow& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == ID_ROLE) {
        return index.column() == 0 ? id_data(row.id) : QVariant();
    }
    if (role == Qt::TextAlignmentRole) {
        return index.column() >= first_number_column_ ? static_cast<int>(Qt::AlignRight | Qt::AlignVCenter)
                                                      : QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != SORT_ROLE) {
        return {};
    }
    // A row with fewer cells than there are columns shows empty text in the rest.
    return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
}

std::vector<int> selected_rows_in_order(const QItemSelection& selection, int row_count) {
    // One flag per row removes duplicates and restores table order. With 5 rows and the ranges 4
    // to 5 and 1 to 4, the first marks row 4 (5 is past the end), the second marks 1 to 4, and the
    // result is 1, 2, 3, 4.
    std::vector<bool> chosen(static_cast<std::size_t>(std::max(row_count, 0)), false);
    for (const QItemSelectionRange& range : selection) {
        for (int row = std::max(range.top(), 0); row <= range.bottom() && row < row_count; ++row) {
            chosen[static_cast<std::size_t>(row)] = true;
        }
    }
    std::vector<int> rows;
    for (int row = 0; row < row_count; ++row) {
        if (chosen[static_cast<std::size_t>(row)]) {
            rows.push_back(row);
        }
    }
    return rows;
}

}  // namespace almacenario
