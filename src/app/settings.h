#pragma once

#include "app/app_paths.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

namespace almacenario {

// User settings keys. Every reader and writer goes through these names.
inline const QString SETTING_UI_LANGUAGE = QStringLiteral("ui/language");
inline const QString SETTING_UI_THEME = QStringLiteral("ui/theme");
inline const QString SETTING_INSTALL_FRESH_START = QStringLiteral("install/fresh_start");
inline const QString SETTING_INSTALL_LANGUAGE = QStringLiteral("install/language");
inline const QString SETTING_SETUP_FIRST_RUN_COMPLETED = QStringLiteral("setup/first_run_completed");
inline const QString SETTING_GENERAL_CURRENCY = QStringLiteral("general/currency");
inline const QString SETTING_GENERAL_DECIMALS = QStringLiteral("general/decimals");
inline const QString SETTING_GENERAL_DEFAULT_VAT = QStringLiteral("general/default_vat");
inline const QString SETTING_BACKUP_FREQUENCY = QStringLiteral("backup/frequency");
inline const QString SETTING_BACKUP_RETENTION = QStringLiteral("backup/retention");
inline const QString SETTING_BACKUP_LAST_AUTO = QStringLiteral("backup/last_auto");
inline const QString SETTING_UPDATES_CHECK_ON_START = QStringLiteral("updates/check_on_start");
inline const QString SETTING_LABELS_SIZE = QStringLiteral("labels/size");
inline const QString SETTING_LABELS_MODE = QStringLiteral("labels/mode");

inline const QString PORTABLE_SETTINGS_FOLDER = QStringLiteral("settings");

// The user settings store (organisation "Kestrova", application "Almacenario") in the format chosen at
// start-up: the platform's own store, or the INI file of portable mode.
std::unique_ptr<QSettings> open_settings();

// A stored boolean is taken as it is; any other value counts as true when, trimmed and in lower case,
// it is one of "1", "on", "si", "sí", "yes", "true". A missing value gives the default.
bool bool_setting_value(const QVariant& value, bool default_value);
bool bool_setting(const QSettings& settings, const QString& key, bool default_value);
bool bool_setting(const QString& key, bool default_value);

// Same test as the portable choice of the data folders.
bool portable_mode(const PathEnvironment& environment);
bool portable_mode();

// portable_data/settings beside the executable, whatever the portable data root is.
QString portable_settings_folder(const PathEnvironment& environment);

// In portable mode, keeps the settings in an INI file under portable_settings_folder (created here) and
// returns that folder; otherwise changes nothing and returns no folder. Throws std::runtime_error when
// the folder cannot be created.
std::optional<QString> configure_portable_qsettings(const PathEnvironment& environment);
std::optional<QString> configure_portable_qsettings();

}  // namespace almacenario
