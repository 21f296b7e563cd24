/*
 * Changes the interface language and loads Qt's own texts to match. apply_language hands the code
 * to the registered switch, or records it itself when none is registered, and passes the applied
 * code on to load_qt_translations. The switch is a plain global pointer that is not owned here, so
 * whoever registers one must take it out before destroying it.
 */
#include "presentation/i18n/language_switch.h"

#include "app/settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace almacenario {
namespace {

LanguageSwitch* registered_switch = nullptr;

// The interface's Portuguese is European: Qt's European Portuguese when it is installed, else the
// Brazilian one Qt usually ships, which is still far closer than English.
QStringList qt_translation_names(const QString& code) {
    if (code == QLatin1String("pt")) {
        return {QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt"), QStringLiteral("qtbase_pt_BR")};
    }
    return {QStringLiteral("qtbase_") + code};
}

}  // namespace

const std::vector<InterfaceLanguage>& interface_languages() {
    static const std::vector<InterfaceLanguage> languages(LANGUAGE_NAMES.begin(), LANGUAGE_NAMES.end());
    return languages;
}

QString native_language_name(const QString& code) {
    for (const InterfaceLanguage& language : interface_languages()) {
        if (language.code == code) {
            return language.native_name;
        }
    }
    return {};
}

void register_language_switch(LanguageSwitch* language_switch) {
    registered_switch = language_switch;
}

LanguageSwitch* registered_language_switch() {
    return registered_switch;
}

QString apply_language(const QString& code, bool persist) {
    QString applied;
    if (registered_switch != nullptr) {
        applied = registered_switch->set_language(code, persist);
    } else {
        applied = normalize_language(code);
        if (QCoreApplication* application = QCoreApplication::instance()) {
            application->setProperty(LANGUAGE_PROPERTY, applied);
        }
        if (persist) {
            auto settings = open_settings();
            write_setting(*settings, Setting::UiLanguage, applied);
            settings->sync();
        }
    }
    // Loaded from the normalised result, not from `code`: "pt_BR" arrives here as "pt".
    load_qt_translations(applied);
    return applied;
}

bool load_qt_translations(const QString& code) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return false;
    }
    // The translator is a child of the application and dies with it; the QPointer then turns null,
    // so a later call does not delete it twice.
    static QPointer<QTranslator> installed;
    // The old translator goes before the search, so when no file loads Qt's texts fall back to
    // their built-in English instead of staying in the previous language.
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
    }
    auto* translator = new QTranslator(application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& name : qt_translation_names(normalize_language(code))) {
        if (translator->load(name, folder)) {
            QCoreApplication::installTranslator(translator);
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace almacenario
