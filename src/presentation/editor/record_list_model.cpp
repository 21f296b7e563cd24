/*
 * Serves a flat vector of records to Qt views as a table or a tree. Replacing the rows derives the
 * whole structure in one pass: the folded search texts, each row's parent, its number below that
 * parent and the child lists. Navigation and data calls then only read those tables. An index
 * carries its record's position in the vector as internal id, so every table is looked up by that
 * one number, which holds until the next reset.
 */
#include "presentation/editor/record_list_model.h"

#include "domain/text_folding.h"
#include "presentation/models/record_ids.h"

#include <unordered_map>

namespace almacenario {

RecordListModel::RecordListModel(QStringList headers, QObject* parent) : QAbstractItemModel(parent) {
    for (const QString& header : headers) {
        headers_.add(header);
    }
}

void RecordListModel::set_rows(std::vector<RecordRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    const std::size_t count = rows_.size();
    search_texts_.assign(count, QString());
    parent_of_.assign(count, NO_PARENT);
    row_in_parent_.assign(count, 0);
    // Sized before the loop and not resized in it, so the reference to a parent's child list stays
    // valid while a row is appended.
    children_.assign(count, {});
    top_level_.clear();
    std::unordered_map<Id, int> seen;
    for (std::size_t i = 0; i < count; ++i) {
        const RecordRow& row = rows_[i];
        const int position = static_cast<int>(i);
        // The line break between fields keeps a search for "ab" from matching a field ending in
        // "a" followed by one starting with "b".
        search_texts_[i] = fold_case(row.search_fields.join(QLatin1Char('\n')));
        // Only earlier rows are in the map. With ids 5, 7 (parent 5), 8 (parent 9) and 9, row 7
        // goes under 5 as its row 0, while 5, 8 and 9 become top-level rows 0, 1 and 2.
        const auto parent = row.parent_id ? seen.find(*row.parent_id) : seen.end();
        std::vector<int>& siblings = parent != seen.end() ? children_[parent->second] : top_level_;
        parent_of_[i] = parent != seen.end() ? parent->second : NO_PARENT;
        row_in_parent_[i] = static_cast<int>(siblings.size());
        siblings.push_back(position);
        // For a duplicate id the first position stays: both rows are listed, but later children go
        // under the first.
        seen.emplace(row.id, position);
    }
    endResetModel();
}

const std::vector<int>& RecordListModel::children_of(int position) const {
    return position == NO_PARENT ? top_level_ : children_[static_cast<std::size_t>(position)];
}

QModelIndex RecordListModel::index(int row, int column, const QModelIndex& parent) const {
    // Children hang from column 0 alone, matching the parent indexes handed out by parent() and
    // the count given by rowCount().
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0)) {
        return {};
    }
    const std::vector<int>& siblings =
        children_of(parent.isValid() ? static_cast<int>(parent.internalId()) : NO_PARENT);
    if (row < 0 || row >= static_cast<int>(siblings.size())) {
        return {};
    }
    return createIndex(row, column, static_cast<quintptr>(siblings[static_cast<std::size_t>(row)]));
}

QModelIndex RecordListModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    const int parent = parent_of_[child.internalId()];
    if (parent == NO_PARENT) {
        return {};
    }
    return createIndex(row_in_parent_[static_cast<std::size_t>(parent)], 0, static_cast<quintptr>(parent));
}

int RecordListModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) {
        return 0;
    }
    return static_cast<int>(
        children_of(parent.isValid() ? static_cast<int>(parent.internalId()) : NO_PARENT).size());
}

int RecordListModel::columnCount(const QModelIndex& /*parent*/) const {
    return headers_.count();
}

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of another model or out of range before the internal id is used to subscript
    // the vectors.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) {
        return {};
    }
    const std::size_t position = index.internalId();
    const RecordRow& row = rows_[position];
    switch (role) {
        case Qt::DisplayRole:
            // A row with fewer cells than there are columns shows blanks in the rest.
            return index.column() < row.cells.size() ? row.cells[index.column()] : QString();
        case RECORD_ID_ROLE:
            return index.column() == 0 ? id_data(row.id) : QVariant();
        case SEARCH_ROLE:
            return index.column() == 0 ? QVariant(search_texts_[position]) : QVariant();
        default:
            return {};
    }
}

QVariant RecordListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    return headers_.text(section, orientation, role)
        .value_or(QAbstractItemModel::headerData(section, orientation, role));
}

bool RecordListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                    int role) {
    if (!headers_.set(section, orientation, value, role)) {
        return false;
    }
    // Sent only for an accepted change, so views repaint just that section.
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags RecordListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace almacenario
