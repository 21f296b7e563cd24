#pragma once

#include "domain/records.h"

#include <QVariant>
#include <optional>

namespace almacenario {

// Where the lists and choice boxes of the interface keep a record's id: Qt::UserRole of column 0 in
// tables and trees, the item data in combo boxes.
inline constexpr int RECORD_ID_ROLE = Qt::UserRole;

inline QVariant id_data(Id id) {
    return QVariant::fromValue<qint64>(id);
}

// The id kept by id_data, or none for an entry without one ("— Sin categoría —").
inline std::optional<Id> id_of(const QVariant& data) {
    if (!data.isValid()) {
        return std::nullopt;
    }
    return data.value<qint64>();
}

}  // namespace almacenario
