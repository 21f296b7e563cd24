/*
 * Keeps the column codes and their header texts in two lists that grow in step, so one section
 * number addresses both. Derived models turn a section into a code to fill a cell, and a code into
 * a section to address a column.
 */
#include "presentation/models/record_table_model.h"

namespace almacenario {

void RecordTableModel::add_column(int code, const QString& header) {
    codes_.push_back(code);
    headers_.add(header);
}

int RecordTableModel::section_of_code(int code) const {
    for (std::size_t section = 0; section < codes_.size(); ++section) {
        if (codes_[section] == code) {
            return static_cast<int>(section);
        }
    }
    return -1;
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a flat table have no children, hence zero columns
    // below one.
    return parent.isValid() ? 0 : static_cast<int>(codes_.size());
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return headers_.text(section, orientation, role)
        .value_or(QAbstractTableModel::headerData(section, orientation, role));
}

bool RecordTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                     int role) {
    if (!headers_.set(section, orientation, value, role)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags RecordTableModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace almacenario
