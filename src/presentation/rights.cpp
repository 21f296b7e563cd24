/*
 * Greys out widgets and actions whose operation the session may not call and explains why in their
 * tool tip. Both overloads look up the missing right and hand it to one shared template.
 */
#include "presentation/rights.h"

#include "application/authorization/permission_table.h"
#include "presentation/i18n/translation_catalog.h"

#include <QAction>
#include <QWidget>

namespace almacenario {
namespace {

constexpr const char* OWN_TOOLTIP_PROPERTY = "almacenarioOwnToolTip";

template <typename Target>
void apply(Target* target, const std::optional<QString>& missing, bool available) {
    if (target == nullptr) {
        return;
    }
    // Saved once per target: a later call may find the refusal text in place of the original. An
    // empty tool tip still makes a valid property, so it too is saved once.
    if (!target->property(OWN_TOOLTIP_PROPERTY).isValid()) {
        target->setProperty(OWN_TOOLTIP_PROPERTY, target->toolTip());
    }
    // A missing right outweighs `available`; with the right held but `available` false, the target
    // is disabled under its own tool tip.
    target->setEnabled(available && !missing);
    target->setToolTip(missing ? fill_placeholders(MISSING_RIGHT_TOOLTIP, {*missing}).value_or(QString())
                               : target->property(OWN_TOOLTIP_PROPERTY).toString());
}

}  // namespace

std::optional<QString> missing_right(const AuthorizedServices& services, std::string_view service,
                                     std::string_view operation) {
    if (!services.session) {
        return std::nullopt;
    }
    return missing_permission(*services.session, service, operation);
}

void offer_if_allowed(QWidget* widget, const AuthorizedServices& services, std::string_view service,
                      std::string_view operation, bool available) {
    apply(widget, missing_right(services, service, operation), available);
}

void offer_if_allowed(QAction* action, const AuthorizedServices& services, std::string_view service,
                      std::string_view operation, bool available) {
    apply(action, missing_right(services, service, operation), available);
}

}  // namespace almacenario
