#pragma once

#include "application/commercial/money.h"

#include <QString>
#include <optional>
#include <vector>

class QPushButton;
class QWidget;

namespace almacenario {

// A push button; a primary one carries the object name the theme styles as the main action.
QPushButton* make_button(const QString& text, bool primary, QWidget* parent);

// "12.50 €": two decimals, a point, a blank and the euro sign; "—" when absent. Built from whole cents.
QString money_text(const Money& amount);
QString money_text(const std::optional<Money>& amount);
// "21.00 %".
QString percent_text(const Percent& percent);

// The document types in the order the type combos offer them, with their labels.
struct TypeLabel {
    QString code;
    QString label;
};
const std::vector<TypeLabel>& type_labels();
// The label of a code, or the code itself when it is not a known type.
QString type_label(const QString& code);

}  // namespace almacenario
