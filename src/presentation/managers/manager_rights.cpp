/*
 * Looks up the right behind each button's operation and passes only buttons that lack one to the
 * dialog, leaving the others untouched.
 */
#include "presentation/managers/manager_rights.h"

#include "presentation/editor/record_editor_dialog.h"
#include "presentation/i18n/translation_catalog.h"
#include "presentation/rights.h"

namespace almacenario {

void restrict_to_rights(RecordEditorDialog& dialog, const AuthorizedServices& services,
                        std::string_view service, std::initializer_list<ActionRight> actions) {
    for (const ActionRight& action : actions) {
        if (const std::optional<QString> missing = missing_right(services, service, action.operation)) {
            // If the placeholder cannot be filled, the button is still restricted, with an empty
            // text.
            dialog.restrict_action(action.button,
                                   fill_placeholders(MISSING_RIGHT_TOOLTIP, {*missing}).value_or(QString()));
        }
    }
}

}  // namespace almacenario
