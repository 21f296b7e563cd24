#pragma once

// Widgets shown in another language: the translation manager as the program installs it.

#include "shell_test_support.h"

#include "presentation/i18n/language_switch.h"
#include "presentation/i18n/translation_manager.h"
#include "presentation/rights.h"

#include <QCoreApplication>

namespace almacenario::testing {

// The translation manager in a given language while it lives; Spanish again afterwards.
class InLanguage {
public:
    InLanguage() {
        test_application();
        made_here_ = current_translation_manager() == nullptr;
        manager_ = install_translation_manager(*QCoreApplication::instance());
    }
    ~InLanguage() {
        reset_interface_language();
        if (made_here_) {
            delete manager_;
        }
        QCoreApplication::instance()->setProperty(LANGUAGE_PROPERTY, QVariant());
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

    void set(const QString& code) {
        apply_language(code, false);
        pass();
    }
    // What the manager does after the program changed a text.
    void pass() {
        manager_->translate_all();
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private:
    TranslationManager* manager_ = nullptr;
    bool made_here_ = false;
};

// The tool tip of an action refused for lack of `permission`, in the language `code`.
inline QString missing_right_tooltip_in(const QString& code, const QString& permission) {
    return translate_text(fill_placeholders(MISSING_RIGHT_TOOLTIP, {permission}).value_or(QString()), code);
}

}  // namespace almacenario::testing
