/*
 * Turns a first-start option in the process arguments into two stored settings: the fresh-start
 * flag and an installer language word. Data runs one way: first_start_request works out the
 * request from the arguments and system languages without touching the store,
 * record_first_start_request writes it, and apply_first_start_option joins the two. One table
 * translates between words and codes, and language_for_installer_word turns a stored word back
 * into a code.
 */
#include "app/installer_request.h"

#include "app/settings.h"

#include <QLocale>
#include <cstdio>
#include <stdexcept>

namespace almacenario {
namespace {

const QString SPANISH_WORD = QStringLiteral("spanish");

// "pt_BR", "de-AT" and "DE" all name the language "de"/"pt".
QString language_part(const QString& code) {
    // Text without a separator comes back whole, so "german" stays "german" and matches no
    // two-letter code.
    return code.trimmed()
        .toLower()
        .replace(QLatin1Char('_'), QLatin1Char('-'))
        .section(QLatin1Char('-'), 0, 0);
}

std::optional<QString> installer_word_for(const QString& word_or_code) {
    const QString wanted = word_or_code.trimmed().toLower();
    const QString code = language_part(wanted);
    for (const InstallerLanguage& language : installer_languages()) {
        // A word must match in full, while a code matches on its first part: "German" is found by
        // word, "de_AT" by the code "de".
        if (language.word == wanted || language.code == code) {
            return language.word;
        }
    }
    return std::nullopt;
}

}  // namespace

const std::vector<InstallerLanguage>& installer_languages() {
    // Words and codes must stay in lower case here, since the lookups fold only the text they are
    // given.
    static const std::vector<InstallerLanguage> languages = {
        {SPANISH_WORD, QStringLiteral("es")},
        {QStringLiteral("english"), QStringLiteral("en")},
        {QStringLiteral("french"), QStringLiteral("fr")},
        {QStringLiteral("portuguese"), QStringLiteral("pt")},
        {QStringLiteral("german"), QStringLiteral("de")},
        {QStringLiteral("italian"), QStringLiteral("it")},
        {QStringLiteral("polish"), QStringLiteral("pl")},
    };
    return languages;
}

// Compares words only, so a code such as "de" also falls back to "es".
QString language_for_installer_word(const QString& word) {
    const QString wanted = word.trimmed().toLower();
    for (const InstallerLanguage& language : installer_languages()) {
        if (language.word == wanted) {
            return language.code;
        }
    }
    return QStringLiteral("es");
}

std::optional<FirstStartRequest> first_start_request(const QStringList& arguments,
                                                     const QStringList& system_languages) {
    // Unset means no option was given, empty means it came without a language, and other text is
    // the language asked for.
    std::optional<QString> asked;
    const QString with_value = FIRST_START_OPTION + QLatin1Char('=');
    for (const QString& argument : arguments.mid(1)) {
        if (argument == FIRST_START_OPTION) {
            // Also clears an earlier value: "--first-start=fr --first-start" ends without a
            // language.
            asked = QString();
        } else if (argument.startsWith(with_value)) {
            asked = argument.mid(with_value.size());
        }
    }
    if (!asked) {
        return std::nullopt;
    }
    FirstStartRequest request;
    if (!asked->trimmed().isEmpty()) {
        const std::optional<QString> word = installer_word_for(*asked);
        request.language_word = word.value_or(SPANISH_WORD);
        if (!word) {
            request.unknown_language = asked->trimmed();
        }
        return request;
    }
    request.language_word = SPANISH_WORD;
    for (const QString& system_language : system_languages) {
        // The list is tried in order: with "ca-ES" then "fr-FR", the first finds no row and the
        // second gives "french".
        if (const std::optional<QString> word = installer_word_for(system_language)) {
            request.language_word = *word;
            break;
        }
    }
    return request;
}

void record_first_start_request(const FirstStartRequest& request) {
    auto settings = open_settings();
    write_setting(*settings, Setting::InstallFreshStart, QStringLiteral("1"));
    write_setting(*settings, Setting::InstallLanguage, request.language_word);
    // QSettings may delay its writes, so the status is read only after this flush forces them out.
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        throw std::runtime_error(QStringLiteral("No se han podido guardar los ajustes en %1.")
                                     .arg(settings->fileName())
                                     .toStdString());
    }
}

void apply_first_start_option(const QStringList& arguments) {
    const std::optional<FirstStartRequest> request =
        first_start_request(arguments, QLocale::system().uiLanguages());
    if (!request) {
        return;
    }
    // The warning comes before the write, so it is shown even when saving throws.
    if (!request->unknown_language.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("Idioma desconocido en %1: %2. Se usará el español.")
                         .arg(FIRST_START_OPTION, request->unknown_language)
                         .toUtf8()
                         .constData());
    }
    record_first_start_request(*request);
}

}  // namespace almacenario
