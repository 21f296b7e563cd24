/*
 * Hands the text unchanged to translate_text and returns what it gives.
 */
#include "presentation/translation_hook.h"

#include "presentation/i18n/translation_manager.h"

namespace almacenario {

QString translate_ui_text(const QString& spanish) {
    return translate_text(spanish);
}

}  // namespace almacenario
