#pragma once

#include "app/app_paths.h"

#include <memory>

namespace almacenario {

class Database;

struct BootstrappedApplication {
    AppPaths paths;
    std::shared_ptr<Database> database;
};

// Folders created, database file created if missing and migrated. A damaged database is refused,
// untouched, with a StorageError whose message says where the backups are.
BootstrappedApplication bootstrap_application();
BootstrappedApplication bootstrap_application(const AppPaths& paths);

}  // namespace almacenario
