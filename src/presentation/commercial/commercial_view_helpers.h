#pragma once

#include "application/auth/auth_session.h"
#include "application/commercial/money.h"

#include <QString>
#include <optional>
#include <string_view>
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

// The session of the main window that holds `widget`, when there is one.
std::optional<AuthSession> session_of(const QWidget* widget);

// Disables `widget` with a tooltip naming the missing right when `session` may not run the
// commercial `operation`. Without a session nothing is restricted (the service proxy still checks).
// Returns whether the operation is allowed.
bool gate_commercial_action(QWidget* widget, const std::optional<AuthSession>& session,
                            std::string_view operation);

// The tooltip of an action refused for lack of `permission`.
QString missing_right_text(const QString& permission);

}  // namespace almacenario
