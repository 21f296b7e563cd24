#pragma once

#include "app/app_paths.h"
#include "application/maintenance/transfer_package_port.h"

#include <QSettings>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace almacenario {

// Every user setting of the program. Keys, defaults and the check of stored values live in one
// table (settings.cpp); callers name a setting, never a key or a default.
enum class Setting {
    UiLanguage,              // ui/language: "es", "en", "fr", "pt", "de", "it", "pl"; default "es"
    UiTheme,                 // ui/theme: "oscuro", "claro"; default "oscuro"
    InstallFreshStart,       // install/fresh_start: written by the installer; default "0"
    InstallLanguage,         // install/language: the installer's language word; no default
    SetupFirstRunCompleted,  // setup/first_run_completed: boolean; default false
    GeneralCurrency,         // general/currency: "EUR", "USD", "GBP"; default "EUR"
    GeneralDecimals,         // general/decimals: integer 0 to 4; default 2
    GeneralDefaultVat,       // general/default_vat: decimal 0 to 100 with at most 2 decimals; default "21"
    BackupFrequency,         // backup/frequency: "off", "daily", "weekly"; default "daily"
    BackupRetention,         // backup/retention: integer 1 to 100; default 10
    BackupLastAuto,          // backup/last_auto: local ISO 8601 date-time; no default
    UpdatesCheckOnStart,     // updates/check_on_start: boolean; default false
    LabelsSize,              // labels/size: "small", "medium", "large"; default "medium"
    LabelsMode,              // labels/mode: "both", "qr", "barcode"; default "both"
    BackupLastFailureAt,     // backup/last_failure_at: local ISO 8601 date-time of the last failed automatic
                             // backup
    BackupLastFailure,       // backup/last_failure: the error text of that failure; no default
};

// Every setting, in the order above.
const std::vector<Setting>& all_settings();

// The stored name of a setting ("ui/language").
QString setting_key(Setting setting);

// The default of a setting; an invalid QVariant for the settings that have none.
QVariant setting_default(Setting setting);

// The stored value in its normal form when it passes the setting's check, else nothing.
std::optional<QVariant> checked_setting_value(Setting setting, const QVariant& stored);

// The stored value when it passes the check, else the default.
QVariant read_setting(const QSettings& settings, Setting setting);
QVariant read_setting(Setting setting);

// Stores `value` in its normal form; a value the setting does not accept is refused
// (std::invalid_argument) and nothing is written.
void write_setting(QSettings& settings, Setting setting, const QVariant& value);
void remove_setting(QSettings& settings, Setting setting);

// The preferences a transfer package carries to another computer: every stored key except the
// installer's (install/*), known settings in their checked form (a stored value that fails its check
// is left out), other keys as they are stored.
TransferSettings exportable_settings(const QSettings& settings);

// Writes the preferences of a package: only known settings, never the installer's, and only values
// that pass the setting's check; everything else is dropped. Returns the keys written. Keys the
// package does not carry stay as they are. The caller flushes the store.
QStringList apply_imported_settings(QSettings& settings, const TransferSettings& imported);

inline const QString PORTABLE_SETTINGS_FOLDER = QStringLiteral("settings");

// The user settings store (organisation "Kestrova", application "Almacenario") in the format chosen at
// start-up: the platform's own store, or the INI file of portable mode.
std::unique_ptr<QSettings> open_settings();

// A stored boolean is taken as it is; any other value counts as true when, trimmed and in lower case,
// it is one of "1", "on", "si", "sí", "yes", "true". A missing value gives the default.
bool bool_setting_value(const QVariant& value, bool default_value);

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
