#pragma once

#include "presentation/i18n/translation_catalog.h"
#include "presentation/i18n/translation_manager.h"

#include <QString>
#include <vector>

class QCoreApplication;

namespace almacenario {

// The seven interface languages (LANGUAGE_NAMES), in the order of every language menu and selector.
// normalize_language, saved_language, current_language and LANGUAGE_PROPERTY come with the
// translation catalogue and manager headers.
const std::vector<InterfaceLanguage>& interface_languages();
QString native_language_name(const QString& code);

// What switches the interface texts to another language. The translation manager implements it and
// registers itself while it lives; without one, only the choice itself and Qt's own texts follow.
class LanguageSwitch {
public:
    virtual ~LanguageSwitch() = default;
    // Switches every open window to `code` at once; with `persist` also writes ui/language and flushes
    // the settings store. Returns the code applied after normalisation.
    virtual QString set_language(const QString& code, bool persist) = 0;
};

// Registers the running switch (nullptr removes it); the caller keeps ownership.
void register_language_switch(LanguageSwitch* language_switch);
LanguageSwitch* registered_language_switch();

// The one way the shell changes language: through the registered switch when there is one, otherwise
// by recording the code in the application property (and with `persist` in ui/language); then Qt's own
// translations (standard dialog buttons) are loaded for the result. Returns the code applied.
QString apply_language(const QString& code, bool persist);

// Installs Qt's qtbase translation for `code` on the running application, replacing the previous one.
// Returns whether a translation file was found and loaded.
bool load_qt_translations(const QString& code);

}  // namespace almacenario
