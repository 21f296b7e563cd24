#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace almacenario {

// The header texts of a read-only model's columns, replaceable through setHeaderData (the translation
// manager puts the translated texts there).
class ColumnHeaders {
public:
    void add(const QString& text) { texts_.emplace_back(text); }
    int count() const { return static_cast<int>(texts_.size()); }
    // The text of a horizontal section for the display and edit roles; none otherwise.
    std::optional<QVariant> text(int section, Qt::Orientation orientation, int role) const;
    // False when the section, orientation or role is not one of these headers.
    bool set(int section, Qt::Orientation orientation, const QVariant& value, int role);

private:
    bool holds(int section, Qt::Orientation orientation) const {
        return orientation == Qt::Horizontal && section >= 0 && section < count();
    }

    std::vector<QVariant> texts_;
};

}  // namespace almacenario
