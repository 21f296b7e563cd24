#pragma once

#include "app/app_paths.h"

#include <memory>

namespace almacenario {

class Database;

struct BootstrappedApplication {
    AppPaths paths;
    std::shared_ptr<Database> database;
};

// Folders created, database file created if missing and migrated.
BootstrappedApplication bootstrap_application();
BootstrappedApplication bootstrap_application(const AppPaths& paths);

}  // namespace almacenario
