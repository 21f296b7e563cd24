#pragma once

#include "application/authorization/authorized_services.h"

#include <QString>
#include <optional>
#include <string_view>

class QAction;
class QWidget;

namespace almacenario {

// The tool tip of an action the session may not use; "{}" is the missing right's code.
inline const QString MISSING_RIGHT_TOOLTIP =
    QStringLiteral("Tu usuario no tiene permiso para esta acción (falta «{}»).");

// The right the services' session lacks for `service`.`operation` (the proxy's own table), or none
// when the call is allowed or no session is known.
std::optional<QString> missing_right(const AuthorizedServices& services, std::string_view service,
                                     std::string_view operation);

// Enables `widget` when `available` holds and the session may call the operation. Refused for lack of
// a right it is disabled and its tool tip names the right; its own tool tip comes back once allowed.
void offer_if_allowed(QWidget* widget, const AuthorizedServices& services, std::string_view service,
                      std::string_view operation, bool available = true);
void offer_if_allowed(QAction* action, const AuthorizedServices& services, std::string_view service,
                      std::string_view operation, bool available = true);

}  // namespace almacenario
