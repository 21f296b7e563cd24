#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace almacenario {

// What an installer may write for the next start of the program: install/fresh_start = "1" asks for
// the first-start dialog, install/language names the language it preselects with one of these words.
struct InstallerLanguage {
    QString word;  // "spanish", "english", …
    QString code;  // the interface language it selects
};
const std::vector<InstallerLanguage>& installer_languages();

// The language code an installer word selects ("German " gives "de"); unknown words give "es".
QString language_for_installer_word(const QString& word);

// "--first-start" or "--first-start=LANG": the installer's request made by the user themselves, for
// their own settings only. LANG is an installer word or a language code; without it the first of the
// system's languages that the program speaks is used, else Spanish.
inline const QString FIRST_START_OPTION = QStringLiteral("--first-start");

struct FirstStartRequest {
    QString language_word;
    QString unknown_language;  // what was asked for when it is not one of the seven; empty otherwise
};

// The request carried by the process arguments, if any (the last such option counts).
std::optional<FirstStartRequest> first_start_request(const QStringList& arguments,
                                                     const QStringList& system_languages);

// Writes install/fresh_start = "1" and install/language into the current user's settings store and
// flushes it. Throws std::runtime_error when the store refuses the write.
void record_first_start_request(const FirstStartRequest& request);

// Start-up's hook, called once the settings store is chosen and before anything reads the install
// keys: records the request of the process arguments, if any, and says on standard error when the
// language asked for is unknown.
void apply_first_start_option(const QStringList& arguments);

}  // namespace almacenario
