/*
 * Creates the folders and opens the database inside them, turning a DamagedDatabaseError into a
 * StorageError that names the file and the backups folder; other exceptions pass through
 * unchanged.
 */
#include "app/bootstrap.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"

#include <QDir>

namespace almacenario {

BootstrappedApplication bootstrap_application() {
    return bootstrap_application(get_app_paths());
}

BootstrappedApplication bootstrap_application(const AppPaths& paths) {
    // Must come first, since the database file lives in the data folder.
    paths.ensure();
    try {
        return {paths, initialize_database(paths.database)};
    } catch (const DamagedDatabaseError& error) {
        throw StorageError(
            error.message(),
            QStringLiteral("La base de datos %1 está dañada y no se ha abierto; el archivo no se ha "
                           "modificado. Las copias de seguridad están en la carpeta %2.")
                .arg(QDir::toNativeSeparators(paths.database), QDir::toNativeSeparators(paths.backups)));
    }
}

}  // namespace almacenario
