/*
 * Checks how settings are read, validated, written and located. The value tests store raw values
 * through open_settings and compare what the typed readers make of them. The portable tests build
 * a PathEnvironment and check whether portable mode applies and where the settings file then lies.
 * Format and path of QSettings are process-wide, so the fixture points both formats into a
 * temporary folder before each test and restores the default format afterwards.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// Keeps every settings file of the test in a temporary folder and restores the default format.
class SettingsTest : public ::testing::Test {
protected:
    // Separate subfolders keep the stores of the two formats apart. The default format is reset
    // first because a portable test switches it to INI.
    void SetUp() override {
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           folder_.filePath(QStringLiteral("native")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           folder_.filePath(QStringLiteral("ini")));
    }
    void TearDown() override { QSettings::setDefaultFormat(QSettings::NativeFormat); }

    // Describes a machine whose folders all lie inside the temporary folder. They are only named
    // here, not created, so a test can make one or put a plain file in its place.
    PathEnvironment environment(std::optional<QString> portable, bool packaged = false) {
        PathEnvironment env;
        env.portable = std::move(portable);
        // Differs from the executable folder on purpose, so that settings stored under the wrong
        // one would be noticed.
        env.portable_root = folder_.filePath(QStringLiteral("data_elsewhere"));
        env.current_directory = folder_.filePath(QStringLiteral("cwd"));
        env.home_directory = folder_.filePath(QStringLiteral("home"));
        env.executable_directory = folder_.filePath(QStringLiteral("program"));
        env.packaged = packaged;
        return env;
    }

    QTemporaryDir folder_;
};

TEST_F(SettingsTest, BoolSettingReadsTheTruthyWords) {
    // In the rows with a stored value the default is the opposite of the expected result, so a
    // pass can't come from the default.
    struct Case {
        QVariant stored;
        bool default_value;
        bool expected;
    };
    // The default applies only when nothing is stored. Any other unrecognised value is false, even
    // with a default of true: "verdadero", the empty string and the number 2 all give false. Case
    // and surrounding white space are ignored.
    const Case cases[] = {
        {QVariant(), true, true},
        {QVariant(), false, false},
        {QVariant(true), false, true},
        {QVariant(false), true, false},
        {QStringLiteral(" 1 "), false, true},
        {QStringLiteral("On"), false, true},
        {QStringLiteral("si"), false, true},
        {QStringLiteral("SÍ"), false, true},
        {QStringLiteral("Yes"), false, true},
        {QStringLiteral("TRUE\n"), false, true},
        {QStringLiteral("0"), true, false},
        {QStringLiteral("no"), true, false},
        {QStringLiteral(""), true, false},
        {QStringLiteral("verdadero"), true, false},
        {QVariant(1), false, true},
        {QVariant(2), true, false},
    };
    auto settings = open_settings();
    for (const Case& c : cases) {
        settings->setValue(setting_key(Setting::SetupFirstRunCompleted), c.stored);
        // Writing an invalid QVariant still creates an entry, so the key is removed to make it
        // truly missing.
        if (!c.stored.isValid()) {
            settings->remove(setting_key(Setting::SetupFirstRunCompleted));
        }
        EXPECT_EQ(bool_setting_value(settings->value(setting_key(Setting::SetupFirstRunCompleted)),
                                     c.default_value),
                  c.expected)
            << qPrintable(c.stored.toString());
    }
}

TEST_F(SettingsTest, StoredValuesSurviveReopeningTheStore) {
    {
        // Destroying the store at the end of the block flushes it; the reads below open the
        // settings anew.
        auto settings = open_settings();
        EXPECT_EQ(settings->organizationName(), QStringLiteral("Kestrova"));
        EXPECT_EQ(settings->applicationName(), QStringLiteral("Almacenario"));
        settings->setValue(setting_key(Setting::UpdatesCheckOnStart), false);
        settings->setValue(setting_key(Setting::InstallFreshStart), QStringLiteral("yes"));
    }
    EXPECT_FALSE(read_setting(Setting::UpdatesCheckOnStart).toBool());
    // The fallback is false, so true can only come from the stored "yes".
    EXPECT_TRUE(bool_setting_value(read_setting(Setting::InstallFreshStart), false));
}

// Reading never fails: a usable value comes back in its normal form and anything else becomes the
// setting's default.
TEST_F(SettingsTest, TypedSettingsGiveTheirDefaultForMissingOrInvalidValues) {
    struct Case {
        Setting setting;
        QVariant stored;    // invalid: nothing stored
        QVariant expected;  // what read_setting gives
    };
    // Several rows sit at a limit. Decimals accept 4, but 5 gives the default 2; retention accepts
    // 100, but 0 gives 10. For VAT, "10,5" becomes "10.5", while "100.01" is too large and "7.125"
    // has too many decimals, so both give "21". BackupLastAuto has no default, so a bad date reads
    // as an invalid QVariant.
    const Case cases[] = {
        {Setting::UiLanguage, QVariant(), QStringLiteral("es")},
        {Setting::UiLanguage, QStringLiteral(" DE "), QStringLiteral("de")},
        {Setting::UiLanguage, QStringLiteral("pt_BR"), QStringLiteral("pt")},
        {Setting::UiLanguage, QStringLiteral("klingon"), QStringLiteral("es")},
        {Setting::UiTheme, QStringLiteral("Claro"), QStringLiteral("claro")},
        {Setting::UiTheme, QStringLiteral("rosa"), QStringLiteral("oscuro")},
        {Setting::GeneralCurrency, QStringLiteral("USD"), QStringLiteral("USD")},
        {Setting::GeneralCurrency, QStringLiteral("JPY"), QStringLiteral("EUR")},
        {Setting::GeneralDecimals, QStringLiteral("4"), 4},
        {Setting::GeneralDecimals, QStringLiteral("5"), 2},
        {Setting::GeneralDefaultVat, QStringLiteral("10,5"), QStringLiteral("10.5")},
        {Setting::GeneralDefaultVat, QStringLiteral("100.01"), QStringLiteral("21")},
        {Setting::GeneralDefaultVat, QStringLiteral("7.125"), QStringLiteral("21")},
        {Setting::BackupFrequency, QStringLiteral("weekly"), QStringLiteral("weekly")},
        {Setting::BackupFrequency, QStringLiteral("monthly"), QStringLiteral("daily")},
        {Setting::BackupRetention, QStringLiteral("0"), 10},
        {Setting::BackupRetention, QStringLiteral("100"), 100},
        {Setting::BackupLastAuto, QStringLiteral("2026-12-20T14:03:00"),
         QStringLiteral("2026-12-20T14:03:00")},
        {Setting::BackupLastAuto, QStringLiteral("ayer"), QVariant()},
        {Setting::UpdatesCheckOnStart, QStringLiteral("sí"), true},
        {Setting::UpdatesCheckOnStart, QVariant(), false},
        {Setting::LabelsSize, QStringLiteral("huge"), QStringLiteral("medium")},
        {Setting::LabelsMode, QStringLiteral("QR"), QStringLiteral("qr")},
    };
    auto settings = open_settings();
    for (const Case& c : cases) {
        // Consecutive rows use the same setting, so the value of the previous row must go first.
        remove_setting(*settings, c.setting);
        if (c.stored.isValid()) {
            settings->setValue(setting_key(c.setting), c.stored);
        }
        EXPECT_EQ(read_setting(*settings, c.setting), c.expected)
            << qPrintable(setting_key(c.setting)) << " = " << qPrintable(c.stored.toString());
    }
}

TEST_F(SettingsTest, InvalidValuesAreNeverWritten) {
    auto settings = open_settings();
    // A valid value is stored first, to show that the refused 101 leaves it in place.
    write_setting(*settings, Setting::BackupRetention, 3);
    EXPECT_THROW(write_setting(*settings, Setting::BackupRetention, 101), std::invalid_argument);
    EXPECT_THROW(write_setting(*settings, Setting::UiLanguage, QStringLiteral("xx")), std::invalid_argument);
    EXPECT_EQ(read_setting(*settings, Setting::BackupRetention), 3);
    // A refused write to a missing key must not create it.
    EXPECT_FALSE(settings->contains(setting_key(Setting::UiLanguage)));
    for (const Setting setting : all_settings()) {
        EXPECT_FALSE(setting_key(setting).isEmpty());
        // Each default has to pass its own check unchanged. An invalid QVariant means that the
        // setting has no default, so there is nothing to check.
        const QVariant fallback = setting_default(setting);
        if (fallback.isValid()) {
            EXPECT_EQ(checked_setting_value(setting, fallback), fallback) << qPrintable(setting_key(setting));
        }
    }
}

// Uses the same inputs as the root folder rules: a trimmed "1", or the marker file beside a
// packaged executable.
TEST_F(SettingsTest, PortableModeIsTheSameTestAsTheFolderRules) {
    EXPECT_TRUE(portable_mode(environment(QStringLiteral(" 1 "))));
    EXPECT_FALSE(portable_mode(environment(QStringLiteral("true"))));
    EXPECT_FALSE(portable_mode(environment(std::nullopt)));

    PathEnvironment packaged = environment(std::nullopt, true);
    // The helper only names the folder, and the marker can't be created until it exists.
    ASSERT_TRUE(QDir().mkpath(packaged.executable_directory));
    QFile marker(QDir(packaged.executable_directory).filePath(QStringLiteral("portable.mode")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    EXPECT_TRUE(portable_mode(packaged));
    // Marker and folder stay as they are, so the flag alone decides the result.
    packaged.packaged = false;
    EXPECT_FALSE(portable_mode(packaged));
}

TEST_F(SettingsTest, PortableSettingsLiveInAnIniFileBesideTheExecutable) {
    // Outside portable mode the function reports no folder and leaves the default format alone.
    EXPECT_EQ(configure_portable_qsettings(environment(QStringLiteral("0"))), std::nullopt);
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::NativeFormat);

    const PathEnvironment portable = environment(QStringLiteral("1"));
    // Lies below the executable folder even though portable_root is set to another place.
    const QString expected_folder = folder_.filePath(QStringLiteral("program/portable_data/settings"));
    EXPECT_EQ(configure_portable_qsettings(portable), expected_folder);
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);
    {
        auto settings = open_settings();
        settings->setValue(setting_key(Setting::UiTheme), QStringLiteral("claro"));
        // Forces the values to disk.
        settings->sync();
        EXPECT_EQ(settings->fileName(), expected_folder + QStringLiteral("/Kestrova/Almacenario.ini"));
    }
    EXPECT_TRUE(QFile::exists(expected_folder + QStringLiteral("/Kestrova/Almacenario.ini")));
    // A newly opened store finds the value, so later calls of open_settings use the same file.
    EXPECT_EQ(open_settings()->value(setting_key(Setting::UiTheme)).toString(), QStringLiteral("claro"));
}

TEST_F(SettingsTest, PortableSettingsFolderThatCannotBeCreatedIsAnError) {
    PathEnvironment portable = environment(QStringLiteral("1"));
    // Takes the name of the executable folder, so the settings folder below it can't be created.
    QFile blocker(folder_.filePath(QStringLiteral("program")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(configure_portable_qsettings(portable), std::runtime_error);
}

}  // namespace
}  // namespace almacenario
