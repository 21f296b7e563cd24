/*
 * Decides where the program keeps its files and creates those folders. A PathEnvironment snapshot
 * of variables and directories goes through portable_root and get_app_paths, which settle on one
 * root; app_paths_for_root then derives the subfolders and the database path from it. Working out
 * the paths creates nothing on disk: that is left to AppPaths::ensure, which has to run before the
 * database is opened.
 */
#include "app/app_paths.h"

#include "app/constants.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <stdexcept>

namespace almacenario {
namespace {

std::optional<QString> environment_value(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) {
        return std::nullopt;
    }
    return qEnvironmentVariable(name);
}

QString join(const QString& folder, const QString& name) {
    return QDir(folder).filePath(name);
}

QString resolved_executable_directory() {
    // applicationFilePath needs an application object, so without one the path comes from the
    // Linux link /proc/self/exe.
    QString executable = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (executable.isEmpty()) {
        executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    }
    // canonicalFilePath is empty for a path that does not exist; the unresolved path then serves
    // instead.
    const QString canonical = QFileInfo(executable).canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? executable : canonical).absolutePath();
}

[[noreturn]] void throw_folder_error(const QString& folder) {
    throw std::runtime_error(QStringLiteral("No se puede crear la carpeta %1.")
                                 .arg(QDir::toNativeSeparators(folder))
                                 .toStdString());
}

}  // namespace

void ensure_private_folder(const QString& folder) {
    // Looked up before mkpath, after which the folder exists either way; a folder that was already
    // there keeps its permissions.
    const bool existed = QFileInfo(folder).isDir();
    if (!QDir().mkpath(folder)) {
        throw_folder_error(folder);
    }
    if (!existed) {
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

const AppPaths& AppPaths::ensure() const {
    // Root must come first: mkpath on data would otherwise create it as a parent, and on its own
    // turn root would count as existing and miss the owner-only permissions.
    for (const QString& folder : {root, data, backups}) {
        ensure_private_folder(folder);
    }
    if (!QDir().mkpath(exports)) {
        throw_folder_error(exports);
    }
    return *this;
}

PathEnvironment PathEnvironment::from_process() {
    PathEnvironment environment;
    environment.portable = environment_value(PORTABLE_ENV);
    environment.portable_root = environment_value(PORTABLE_ROOT_ENV);
    environment.local_app_data = environment_value("LOCALAPPDATA");
    environment.current_directory = QDir::currentPath();
    environment.home_directory = QDir::homePath();
    environment.executable_directory = resolved_executable_directory();
    environment.packaged = RUNS_PACKAGED;
    return environment;
}

AppPaths app_paths_for_root(const QString& root) {
    AppPaths paths;
    paths.root = QDir::cleanPath(root);
    paths.data = join(paths.root, QStringLiteral("data"));
    paths.backups = join(paths.root, QStringLiteral("backups"));
    paths.exports = join(paths.root, QStringLiteral("exports"));
    paths.database = join(paths.data, DATABASE_FILE_NAME);
    return paths;
}

std::optional<QString> portable_root(const PathEnvironment& environment) {
    // Surrounding spaces are ignored, so " 1 " counts, while "true" or "0" falls through to the
    // marker file check.
    if (environment.portable && environment.portable->trimmed() == QLatin1String("1")) {
        return environment.portable_root ? *environment.portable_root : environment.current_directory;
    }
    if (environment.packaged && !environment.executable_directory.isEmpty() &&
        QFileInfo::exists(join(environment.executable_directory, PORTABLE_MARKER_FILE))) {
        return environment.executable_directory;
    }
    return std::nullopt;
}

// The first match wins: the portable root, then a non-empty LOCALAPPDATA, then a hidden folder in
// the home directory.
AppPaths get_app_paths(const PathEnvironment& environment) {
    if (const auto portable = portable_root(environment)) {
        return app_paths_for_root(join(*portable, PORTABLE_DATA_FOLDER));
    }
    if (environment.local_app_data && !environment.local_app_data->isEmpty()) {
        return app_paths_for_root(join(join(*environment.local_app_data, VENDOR_NAME), APPLICATION_NAME));
    }
    const QString hidden_vendor = QLatin1Char('.') + VENDOR_NAME.toLower();
    return app_paths_for_root(
        join(join(environment.home_directory, hidden_vendor), APPLICATION_NAME.toLower()));
}

AppPaths get_app_paths() {
    return get_app_paths(PathEnvironment::from_process());
}

}  // namespace almacenario
