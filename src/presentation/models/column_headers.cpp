/*
 * Stores one replaceable text per column and answers header reads and writes, checking section and
 * orientation through holds() before indexing.
 */
#include "presentation/models/column_headers.h"

namespace almacenario {

std::optional<QVariant> ColumnHeaders::text(int section, Qt::Orientation orientation, int role) const {
    if (!holds(section, orientation)) {
        return std::nullopt;
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        return texts_[static_cast<std::size_t>(section)];
    }
    // An invalid value rather than nullopt: the section exists but has nothing for this role.
    return QVariant();
}

bool ColumnHeaders::set(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    if (!holds(section, orientation) || (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return false;
    }
    texts_[static_cast<std::size_t>(section)] = value;
    return true;
}

}  // namespace almacenario
