#pragma once

#include <QStyledItemDelegate>

namespace almacenario {

// Shows the cells of a column that holds the program's own words (states, yes and no) in the
// interface language. The item keeps its Spanish text, so sorting and look-ups stay on the stored
// value; user data belongs in other columns and is never translated.
class ProgramTextDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant& value, const QLocale& locale) const override;
};

}  // namespace almacenario
