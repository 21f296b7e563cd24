#include "app/settings.h"

#include "app/constants.h"

#include <QDir>
#include <QMetaType>
#include <stdexcept>

namespace almacenario {

std::unique_ptr<QSettings> open_settings() {
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, VENDOR_NAME,
                                       APPLICATION_NAME);
}

bool bool_setting_value(const QVariant& value, bool default_value) {
    if (!value.isValid()) {
        return default_value;
    }
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    const QString text = value.toString().trimmed().toLower();
    static const QStringList truthy = {QStringLiteral("1"),  QStringLiteral("on"),  QStringLiteral("si"),
                                       QStringLiteral("sí"), QStringLiteral("yes"), QStringLiteral("true")};
    return truthy.contains(text);
}

bool bool_setting(const QSettings& settings, const QString& key, bool default_value) {
    return bool_setting_value(settings.value(key), default_value);
}

bool bool_setting(const QString& key, bool default_value) {
    return bool_setting(*open_settings(), key, default_value);
}

bool portable_mode(const PathEnvironment& environment) {
    return portable_root(environment).has_value();
}

bool portable_mode() {
    return portable_mode(PathEnvironment::from_process());
}

QString portable_settings_folder(const PathEnvironment& environment) {
    return QDir(QDir(environment.executable_directory).filePath(PORTABLE_DATA_FOLDER))
        .filePath(PORTABLE_SETTINGS_FOLDER);
}

std::optional<QString> configure_portable_qsettings(const PathEnvironment& environment) {
    if (!portable_mode(environment)) {
        return std::nullopt;
    }
    const QString folder = portable_settings_folder(environment);
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1.")
                                     .arg(QDir::toNativeSeparators(folder))
                                     .toStdString());
    }
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
    return folder;
}

std::optional<QString> configure_portable_qsettings() {
    return configure_portable_qsettings(PathEnvironment::from_process());
}

}  // namespace almacenario
