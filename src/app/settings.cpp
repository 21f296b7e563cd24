/*
 * Reads, checks and writes the user settings through one table that gives each setting its key,
 * default and check function. A check returns the value in its normal form or nothing; reading
 * then falls back to the default, writing throws, and export and import leave the value out. The
 * same table drives the transfer of preferences between computers. The last part moves the store
 * into an INI file for portable mode, which has to happen before open_settings is first called,
 * since that uses the default format in force at the time.
 */
#include "app/settings.h"

#include "app/constants.h"

#include <QDateTime>
#include <QDir>
#include <QMetaType>
#include <QRegularExpression>
#include <array>
#include <stdexcept>

namespace almacenario {

// Each call makes a new object for the same store, owned by the caller.
std::unique_ptr<QSettings> open_settings() {
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, VENDOR_NAME,
                                       APPLICATION_NAME);
}

bool bool_setting_value(const QVariant& value, bool default_value) {
    if (!value.isValid()) {
        return default_value;
    }
    // An INI file gives booleans back as text such as "true", so this shortcut covers only stores
    // that keep the type; the rest go through the word list.
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed().toLower();
    static const QStringList truthy = {QStringLiteral("1"),  QStringLiteral("on"),  QStringLiteral("si"),
                                       QStringLiteral("sí"), QStringLiteral("yes"), QStringLiteral("true")};
    // Text outside the list counts as false, not as missing: "maybe" and an empty text give false
    // even when default_value is true.
    return truthy.contains(text);
}

namespace {

using Check = std::optional<QVariant> (*)(const QVariant&);

// One line of the table. The default is handed out without passing the check, so it must already
// have the form and type the check returns: decimals gives an int, hence 2 and not "2". An invalid
// QVariant means there is no default.
struct SettingRow {
    Setting setting;
    const char* key;
    QVariant default_value;
    Check check;
};

QString trimmed_text(const QVariant& value) {
    return value.isValid() && !value.isNull() ? value.toString().trimmed() : QString();
}

// Accepts a value only if its trimmed text equals one of the words, and returns that text. With
// fold_case, " Claro " becomes "claro"; without it, case must match. A missing value becomes empty
// text and matches no word.
template <std::size_t N>
std::optional<QVariant> one_of(const QVariant& value, const std::array<const char*, N>& words,
                               bool fold_case) {
    QString text = trimmed_text(value);
    if (fold_case) {
        text = text.toLower();
    }
    for (const char* word : words) {
        if (text == QLatin1String(word)) {
            return QVariant(text);
        }
    }
    return std::nullopt;
}

std::optional<QVariant> whole_number_between(const QVariant& value, int low, int high) {
    bool ok = false;
    // Empty text, "2.5" and numbers too large for an int all leave ok false, so they are refused
    // like a number out of range. Both limits are allowed.
    const int number = trimmed_text(value).toInt(&ok);
    if (!ok || number < low || number > high) {
        return std::nullopt;
    }
    return QVariant(number);
}

std::optional<QVariant> language_code(const QVariant& value) {
    // "en_US", "EN" and "en-GB" all name English.
    const QString code = trimmed_text(value)
                             .toLower()
                             .replace(QLatin1Char('_'), QLatin1Char('-'))
                             .section(QLatin1Char('-'), 0, 0);
    // No folding is needed, as the code is already in lower case.
    return one_of(QVariant(code), std::array{"es", "en", "fr", "pt", "de", "it", "pl"}, false);
}

std::optional<QVariant> theme_name(const QVariant& value) {
    return one_of(value, std::array{"oscuro", "claro"}, true);
}

// Keeps the text untrimmed and accepts any content, so only a missing or null value is refused. An
// install/language word unknown to the program therefore passes here, and
// language_for_installer_word deals with it.
std::optional<QVariant> any_text(const QVariant& value) {
    return value.isValid() && !value.isNull() ? std::optional<QVariant>(value.toString()) : std::nullopt;
}

// The default passed on is never used, because a missing value is turned away first. What remains
// always passes, as unknown words become false.
std::optional<QVariant> boolean(const QVariant& value) {
    return value.isValid() && !value.isNull() ? std::optional<QVariant>(bool_setting_value(value, false))
                                              : std::nullopt;
}

// Case matters here: "EUR" passes and "eur" is refused.
std::optional<QVariant> currency(const QVariant& value) {
    return one_of(value, std::array{"EUR", "USD", "GBP"}, false);
}

std::optional<QVariant> decimals(const QVariant& value) {
    return whole_number_between(value, 0, 4);
}

std::optional<QVariant> vat_percent(const QVariant& value) {
    static const QRegularExpression shape(QStringLiteral("^\\d{1,3}(\\.\\d{1,2})?$"));
    const QString text = trimmed_text(value).replace(QLatin1Char(','), QLatin1Char('.'));
    // The pattern limits the digits and the comparison limits the size: "21,5" becomes "21.5" and
    // passes, "1000" and "-1" fail the pattern, and "100.01" fits it but is over 100.
    if (!shape.match(text).hasMatch() || text.toDouble() > 100.0) {
        return std::nullopt;
    }
    // Kept as text, so "21.50" keeps its final zero and no binary rounding enters.
    return QVariant(text);
}

std::optional<QVariant> backup_frequency(const QVariant& value) {
    return one_of(value, std::array{"off", "daily", "weekly"}, true);
}

std::optional<QVariant> retention(const QVariant& value) {
    return whole_number_between(value, 1, 100);
}

std::optional<QVariant> local_date_time(const QVariant& value) {
    const QString text = trimmed_text(value);
    const QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Parsing only tests the form; the trimmed text is returned as it was written, not
    // reformatted.
    return parsed.isValid() ? std::optional<QVariant>(text) : std::nullopt;
}

std::optional<QVariant> label_size(const QVariant& value) {
    return one_of(value, std::array{"small", "medium", "large"}, true);
}

std::optional<QVariant> label_mode(const QVariant& value) {
    return one_of(value, std::array{"both", "qr", "barcode"}, true);
}

// Built on first use and then shared. A new enumerator needs a row here, or every access to it
// throws in row_of; all_settings follows the order of these rows.
const std::vector<SettingRow>& setting_rows() {
    static const std::vector<SettingRow> rows = {
        {Setting::UiLanguage, "ui/language", QStringLiteral("es"), language_code},
        {Setting::UiTheme, "ui/theme", QStringLiteral("oscuro"), theme_name},
        {Setting::InstallFreshStart, "install/fresh_start", QStringLiteral("0"), any_text},
        {Setting::InstallLanguage, "install/language", QVariant(), any_text},
        {Setting::SetupFirstRunCompleted, "setup/first_run_completed", false, boolean},
        {Setting::GeneralCurrency, "general/currency", QStringLiteral("EUR"), currency},
        {Setting::GeneralDecimals, "general/decimals", 2, decimals},
        {Setting::GeneralDefaultVat, "general/default_vat", QStringLiteral("21"), vat_percent},
        {Setting::BackupFrequency, "backup/frequency", QStringLiteral("daily"), backup_frequency},
        {Setting::BackupRetention, "backup/retention", 10, retention},
        {Setting::BackupLastAuto, "backup/last_auto", QVariant(), local_date_time},
        {Setting::UpdatesCheckOnStart, "updates/check_on_start", false, boolean},
        {Setting::LabelsSize, "labels/size", QStringLiteral("medium"), label_size},
        {Setting::LabelsMode, "labels/mode", QStringLiteral("both"), label_mode},
        {Setting::BackupLastFailureAt, "backup/last_failure_at", QVariant(), local_date_time},
        {Setting::BackupLastFailure, "backup/last_failure", QVariant(), any_text},
    };
    return rows;
}

const SettingRow& row_of(Setting setting) {
    for (const SettingRow& row : setting_rows()) {
        if (row.setting == setting) {
            return row;
        }
    }
    // A logic_error because this is a mistake in the program, not in the stored data.
    throw std::logic_error("setting without a row in the settings table");
}

}  // namespace

const std::vector<Setting>& all_settings() {
    static const std::vector<Setting> settings = [] {
        std::vector<Setting> all;
        for (const SettingRow& row : setting_rows()) {
            all.push_back(row.setting);
        }
        return all;
    }();
    return settings;
}

QString setting_key(Setting setting) {
    return QString::fromLatin1(row_of(setting).key);
}

QVariant setting_default(Setting setting) {
    return row_of(setting).default_value;
}

std::optional<QVariant> checked_setting_value(Setting setting, const QVariant& stored) {
    return row_of(setting).check(stored);
}

// An absent key gives an invalid QVariant, which every check refuses, so absent and unacceptable
// values both end in the default. The store is not corrected.
QVariant read_setting(const QSettings& settings, Setting setting) {
    const SettingRow& row = row_of(setting);
    return row.check(settings.value(QString::fromLatin1(row.key))).value_or(row.default_value);
}

QVariant read_setting(Setting setting) {
    // The temporary store lives until the full expression ends, long enough for the read.
    return read_setting(*open_settings(), setting);
}

void write_setting(QSettings& settings, Setting setting, const QVariant& value) {
    const SettingRow& row = row_of(setting);
    // Checked before the store is touched, so a refused value leaves the old one in place: 5 for
    // general/decimals throws and the previous number stays.
    const std::optional<QVariant> checked = row.check(value);
    if (!checked) {
        throw std::invalid_argument(
            QStringLiteral("Valor no válido para %1.").arg(QString::fromLatin1(row.key)).toStdString());
    }
    settings.setValue(QString::fromLatin1(row.key), *checked);
}

void remove_setting(QSettings& settings, Setting setting) {
    settings.remove(QString::fromLatin1(row_of(setting).key));
}

namespace {

const QString INSTALLER_PREFIX = QStringLiteral("install/");

// The reverse of setting_key. Keys must match exactly, including case; one without a row gives
// nothing.
std::optional<Setting> setting_named(const QString& key) {
    for (const SettingRow& row : setting_rows()) {
        if (key == QLatin1String(row.key)) {
            return row.setting;
        }
    }
    return std::nullopt;
}

// JSON knows texts, numbers and booleans; anything else travels as its text.
QVariant portable_value(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::QString:
            return value;
        default:
            return value.toString();
    }
}

}  // namespace

// Only keys the store lists are visited, so a setting still at its default because it was never
// written does not appear in the package.
TransferSettings exportable_settings(const QSettings& settings) {
    TransferSettings exported;
    for (const QString& key : settings.allKeys()) {
        if (key.startsWith(INSTALLER_PREFIX)) {
            continue;
        }
        const QVariant stored = settings.value(key);
        if (const std::optional<Setting> known = setting_named(key)) {
            if (const std::optional<QVariant> checked = checked_setting_value(*known, stored)) {
                exported.push_back({key, *checked});
            }
        } else {
            // A key without a row has no check to pass, so it is only reduced to a type the
            // package can carry.
            exported.push_back({key, portable_value(stored)});
        }
    }
    return exported;
}

QStringList apply_imported_settings(QSettings& settings, const TransferSettings& imported) {
    QStringList written;
    for (const TransferSetting& setting : imported) {
        const std::optional<Setting> known = setting_named(setting.key);
        if (!known || setting.key.startsWith(INSTALLER_PREFIX)) {
            continue;
        }
        // Checked here instead of calling write_setting, which would throw and stop the import at
        // the first bad value. A refused value leaves the current one alone.
        if (const std::optional<QVariant> checked = checked_setting_value(*known, setting.value)) {
            settings.setValue(setting.key, *checked);
            // If the package repeats a key, the last accepted value wins and the key is listed
            // once for each write.
            written << setting.key;
        }
    }
    return written;
}

bool portable_mode(const PathEnvironment& environment) {
    return portable_root(environment).has_value();
}

bool portable_mode() {
    return portable_mode(PathEnvironment::from_process());
}

// Built from the executable's folder, not from the result of portable_root, so the settings stay
// beside the program even when the data root is elsewhere.
QString portable_settings_folder(const PathEnvironment& environment) {
    return QDir(QDir(environment.executable_directory).filePath(PORTABLE_DATA_FOLDER))
        .filePath(PORTABLE_SETTINGS_FOLDER);
}

std::optional<QString> configure_portable_qsettings(const PathEnvironment& environment) {
    if (!portable_mode(environment)) {
        return std::nullopt;
    }
    const QString folder = portable_settings_folder(environment);
    // mkpath also succeeds when the folder already exists, so each start can come through here. A
    // failure throws before the QSettings defaults below are changed.
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1.")
                                     .arg(QDir::toNativeSeparators(folder))
                                     .toStdString());
    }
    // Both calls act on the whole process but only on QSettings objects created afterwards; a
    // store opened earlier would keep using the previous place. The format makes open_settings
    // choose INI, and the path puts that file under the portable folder.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return folder;
}

std::optional<QString> configure_portable_qsettings() {
    return configure_portable_qsettings(PathEnvironment::from_process());
}

}  // namespace almacenario
