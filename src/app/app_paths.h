#pragma once

#include <QString>
#include <optional>

namespace almacenario {

struct AppPaths {
    QString root;
    QString data;
    QString backups;
    QString exports;
    QString database;

    // Creates root, data, backups and exports (with missing parents) and returns the same record.
    // Root, data and backups are created readable by the user only (0700) whatever the umask;
    // exports follow the umask, since they are meant to be shared.
    // Throws std::runtime_error when a folder cannot be created.
    const AppPaths& ensure() const;
};

// What the folder rules look at, so they can be exercised without touching the real process.
struct PathEnvironment {
    std::optional<QString> portable;        // KESTROVA_ALMACENARIO_PORTABLE
    std::optional<QString> portable_root;   // KESTROVA_ALMACENARIO_PORTABLE_ROOT
    std::optional<QString> local_app_data;  // LOCALAPPDATA
    QString current_directory;
    QString home_directory;
    QString executable_directory;  // symbolic links resolved
    bool packaged = false;

    static PathEnvironment from_process();
};

// Creates `folder` (with missing parents); a folder it creates is readable by the user only.
// Throws std::runtime_error when it cannot be created.
void ensure_private_folder(const QString& folder);

AppPaths app_paths_for_root(const QString& root);

// The portable root, when the environment or (for the packaged program) a marker file asks for one.
std::optional<QString> portable_root(const PathEnvironment& environment);

AppPaths get_app_paths(const PathEnvironment& environment);
AppPaths get_app_paths();

}  // namespace almacenario
