/*
 * Serves rows of prepared texts to a Qt table view, with column headers that can be replaced
 * later. The constructor fixes which columns are translated and which are right-aligned, while
 * set_rows() swaps the whole content in one reset. Translation happens when a cell is displayed,
 * so the stored rows and text() keep the original wording. Row lookups outside the list return an
 * empty result instead of failing.
 */
#include "presentation/commercial/commercial_table_model.h"

#include "presentation/translation_hook.h"

namespace almacenario {

CommercialTableModel::CommercialTableModel(QStringList headers, QSet<int> translated_columns,
                                           QSet<int> amount_columns, QObject* parent)
    : QAbstractTableModel(parent),
      headers_(std::move(headers)),
      translated_(std::move(translated_columns)),
      amounts_(std::move(amount_columns)) {}

void CommercialTableModel::set_rows(std::vector<Row> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

std::optional<Id> CommercialTableModel::id_at(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return std::nullopt;
    }
    return rows_[static_cast<std::size_t>(row)].id;
}

// Scans from the top and returns the first match, at a cost that grows with the row count. Rows
// without an id never match.
int CommercialTableModel::row_of(Id id) const {
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        if (rows_[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

QString CommercialTableModel::text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) {
        return {};
    }
    // value() yields an empty string for a column the row has no cell for, so rows may be shorter
    // than the header.
    return rows_[static_cast<std::size_t>(row)].cells.value(column);
}

int CommercialTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int CommercialTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(headers_.size());
}

QVariant CommercialTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole: {
            const QString cell = row.cells.value(index.column());
            // Either the whole column or this one cell can be marked as program text; for example,
            // a single remainder row can be translated in a column that otherwise holds user data.
            const bool translated =
                translated_.contains(index.column()) || row.translated.contains(index.column());
            return translated ? translate_ui_text(cell) : cell;
        }
        case Qt::UserRole:
            // Only column 0 carries the id, so callers must ask that column whichever cell was
            // clicked. A row without an id gives an invalid QVariant.
            if (index.column() == 0 && row.id) {
                return QVariant::fromValue<qlonglong>(*row.id);
            }
            return {};
        case Qt::TextAlignmentRole:
            if (amounts_.contains(index.column())) {
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            }
            return {};
        default:
            return {};
    }
}

QVariant CommercialTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size()) {
        return headers_.at(section);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool CommercialTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                         int role) {
    // The display role is accepted besides the edit role, so a header can be replaced under the
    // same role it is read with.
    if (orientation != Qt::Horizontal || section < 0 || section >= headers_.size() ||
        (role != Qt::EditRole && role != Qt::DisplayRole)) {
        return false;
    }
    headers_[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags CommercialTableModel::flags(const QModelIndex& index) const {
    // Without the editable flag, views never open an editor on a cell.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace almacenario
