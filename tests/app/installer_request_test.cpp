/*
 * Checks how the --first-start option turns into a request naming the language to preselect, and
 * how that request reaches the settings. The first test only passes arguments and system languages
 * to first_start_request and compares the result. The fixture tests redirect QSettings to an INI
 * file in a temporary folder and check what is stored there.
 */
#include "app/installer_request.h"

#include "app/settings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// A recognised language in the option wins. Without one, the system languages are tried in order,
// and Spanish is the last resort.
TEST(InstallerRequestTest, FirstStartOptionNamesTheLanguageToPreselect) {
    struct Case {
        QStringList arguments;
        QStringList system_languages;
        std::optional<QString> word;  // absent: no request
        // The word that was not recognised, or empty when there is nothing to report.
        QString unknown;
    };
    const QString program = QStringLiteral("almacenario");
    // The region is ignored: "de-AT" selects german although English follows it in the list.
    const QStringList german_system = {QStringLiteral("de-AT"), QStringLiteral("en-US")};
    // An unknown word such as "klingon" gives spanish rather than the system's german. When the
    // option is repeated the last one counts, so "en" followed by "de" gives german.
    // "--first-start-later" shows that a matching prefix is not enough.
    const Case cases[] = {
        {{program}, german_system, std::nullopt, {}},
        {{program, QStringLiteral("--smoke-test")}, german_system, std::nullopt, {}},
        {{program, QStringLiteral("--first-start-later")}, german_system, std::nullopt, {}},
        // The program name itself is not an option.
        {{QStringLiteral("--first-start=german")}, german_system, std::nullopt, {}},
        {{program, QStringLiteral("--first-start")}, german_system, QStringLiteral("german"), {}},
        {{program, QStringLiteral("--first-start=")}, german_system, QStringLiteral("german"), {}},
        {{program, QStringLiteral("--first-start")},
         {QStringLiteral("ja-JP"), QStringLiteral("pt-BR")},
         QStringLiteral("portuguese"),
         {}},
        {{program, QStringLiteral("--first-start")}, {QStringLiteral("C")}, QStringLiteral("spanish"), {}},
        {{program, QStringLiteral("--first-start")}, {}, QStringLiteral("spanish"), {}},
        {{program, QStringLiteral("--first-start=Polish ")}, german_system, QStringLiteral("polish"), {}},
        {{program, QStringLiteral("--first-start=it")}, german_system, QStringLiteral("italian"), {}},
        {{program, QStringLiteral("--first-start=fr_CA")}, german_system, QStringLiteral("french"), {}},
        {{program, QStringLiteral("--first-start=klingon")},
         german_system,
         QStringLiteral("spanish"),
         QStringLiteral("klingon")},
        {{program, QStringLiteral("--first-start=en"), QStringLiteral("--first-start=de")},
         {},
         QStringLiteral("german"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const std::optional<FirstStartRequest> request = first_start_request(c.arguments, c.system_languages);
        // Stops here on a mismatch, since the dereference of c.word below relies on both being
        // present together.
        ASSERT_EQ(request.has_value(), c.word.has_value());
        if (request) {
            EXPECT_EQ(request->language_word, *c.word);
            EXPECT_EQ(request->unknown_language, c.unknown);
        }
    }
}

class RecordedRequestTest : public ::testing::Test {
protected:
    // Both calls change process-wide state and affect only QSettings objects created later, so
    // they must come before a store is opened.
    void SetUp() override {
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder_.path());
    }
    void TearDown() override { QSettings::setDefaultFormat(QSettings::NativeFormat); }

    QTemporaryDir folder_;
};

TEST_F(RecordedRequestTest, WritesBothInstallKeysAndKeepsEverythingElse) {
    {
        // The block matters: destroying the store writes its values to disk before the option is
        // applied.
        auto settings = open_settings();
        // A stale "0" shows that the request replaces an existing value instead of only filling a
        // gap.
        settings->setValue(setting_key(Setting::InstallFreshStart), QStringLiteral("0"));
        settings->setValue(setting_key(Setting::UiTheme), QStringLiteral("claro"));
        settings->setValue(setting_key(Setting::SetupFirstRunCompleted), true);
    }
    apply_first_start_option({QStringLiteral("almacenario"), QStringLiteral("--first-start=german")});

    // Read back from the file itself, as the next start will.
    QSettings stored(folder_.filePath(QStringLiteral("Kestrova/Almacenario.ini")), QSettings::IniFormat);
    EXPECT_EQ(stored.value(setting_key(Setting::InstallFreshStart)).toString(), QStringLiteral("1"));
    EXPECT_EQ(stored.value(setting_key(Setting::InstallLanguage)).toString(), QStringLiteral("german"));
    EXPECT_EQ(stored.value(setting_key(Setting::UiTheme)).toString(), QStringLiteral("claro"));
    // A completed first run stays marked as completed; the request is recorded beside it.
    EXPECT_TRUE(stored.value(setting_key(Setting::SetupFirstRunCompleted)).toBool());
}

TEST_F(RecordedRequestTest, WithoutTheOptionNothingIsWritten) {
    apply_first_start_option({QStringLiteral("almacenario"), QStringLiteral("--smoke-test")});
    // Not even an empty settings file may appear.
    EXPECT_FALSE(QFile::exists(folder_.filePath(QStringLiteral("Kestrova/Almacenario.ini"))));
}

TEST_F(RecordedRequestTest, ASettingsStoreThatCannotBeWrittenIsAnError) {
    // A plain file takes the name of the folder that the INI file needs, so the folder can't be
    // created.
    QFile blocker(folder_.filePath(QStringLiteral("Kestrova")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(
        record_first_start_request({.language_word = QStringLiteral("english"), .unknown_language = {}}),
        std::runtime_error);
}

}  // namespace
}  // namespace almacenario
