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
    void SetUp() override {
        QSettings::setDefaultFormat(QSettings::NativeFormat);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           folder_.filePath(QStringLiteral("native")));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           folder_.filePath(QStringLiteral("ini")));
    }
    void TearDown() override { QSettings::setDefaultFormat(QSettings::NativeFormat); }

    PathEnvironment environment(std::optional<QString> portable, bool packaged = false) {
        PathEnvironment env;
        env.portable = std::move(portable);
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
    struct Case {
        QVariant stored;
        bool default_value;
        bool expected;
    };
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
        settings->setValue(SETTING_SETUP_FIRST_RUN_COMPLETED, c.stored);
        if (!c.stored.isValid()) {
            settings->remove(SETTING_SETUP_FIRST_RUN_COMPLETED);
        }
        EXPECT_EQ(bool_setting(*settings, SETTING_SETUP_FIRST_RUN_COMPLETED, c.default_value), c.expected)
            << qPrintable(c.stored.toString());
    }
}

TEST_F(SettingsTest, StoredValuesSurviveReopeningTheStore) {
    {
        auto settings = open_settings();
        EXPECT_EQ(settings->organizationName(), QStringLiteral("Kestrova"));
        EXPECT_EQ(settings->applicationName(), QStringLiteral("Almacenario"));
        settings->setValue(SETTING_UPDATES_CHECK_ON_START, false);
        settings->setValue(SETTING_INSTALL_FRESH_START, QStringLiteral("yes"));
    }
    EXPECT_FALSE(bool_setting(SETTING_UPDATES_CHECK_ON_START, true));
    EXPECT_TRUE(bool_setting(SETTING_INSTALL_FRESH_START, false));
}

TEST_F(SettingsTest, PortableModeIsTheSameTestAsTheFolderRules) {
    EXPECT_TRUE(portable_mode(environment(QStringLiteral(" 1 "))));
    EXPECT_FALSE(portable_mode(environment(QStringLiteral("true"))));
    EXPECT_FALSE(portable_mode(environment(std::nullopt)));

    PathEnvironment packaged = environment(std::nullopt, true);
    ASSERT_TRUE(QDir().mkpath(packaged.executable_directory));
    QFile marker(QDir(packaged.executable_directory).filePath(QStringLiteral("portable.mode")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    EXPECT_TRUE(portable_mode(packaged));
    packaged.packaged = false;
    EXPECT_FALSE(portable_mode(packaged));
}

TEST_F(SettingsTest, PortableSettingsLiveInAnIniFileBesideTheExecutable) {
    EXPECT_EQ(configure_portable_qsettings(environment(QStringLiteral("0"))), std::nullopt);
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::NativeFormat);

    const PathEnvironment portable = environment(QStringLiteral("1"));
    const QString expected_folder = folder_.filePath(QStringLiteral("program/portable_data/settings"));
    EXPECT_EQ(configure_portable_qsettings(portable), expected_folder);
    EXPECT_EQ(QSettings::defaultFormat(), QSettings::IniFormat);
    {
        auto settings = open_settings();
        settings->setValue(SETTING_UI_THEME, QStringLiteral("claro"));
        settings->sync();
        EXPECT_EQ(settings->fileName(), expected_folder + QStringLiteral("/Kestrova/Almacenario.ini"));
    }
    EXPECT_TRUE(QFile::exists(expected_folder + QStringLiteral("/Kestrova/Almacenario.ini")));
    EXPECT_EQ(open_settings()->value(SETTING_UI_THEME).toString(), QStringLiteral("claro"));
}

TEST_F(SettingsTest, PortableSettingsFolderThatCannotBeCreatedIsAnError) {
    PathEnvironment portable = environment(QStringLiteral("1"));
    QFile blocker(folder_.filePath(QStringLiteral("program")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_THROW(configure_portable_qsettings(portable), std::runtime_error);
}

}  // namespace
}  // namespace almacenario
