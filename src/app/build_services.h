#pragma once

#include "app/app_paths.h"
#include "application/application_services.h"
#include "app/bootstrap.h"

#include <memory>

namespace almacenario {

class Database;
struct AuthServiceOptions;

// Every store and service wired around the one database object. The built-in roles and the
// bootstrap administrator exist in the database once this returns.
ApplicationServices build_services(const std::shared_ptr<Database>& database, const AppPaths& paths);
ApplicationServices build_services(const std::shared_ptr<Database>& database, const AppPaths& paths,
                                   const AuthServiceOptions& auth_options);

struct BootstrappedServices {
    AppPaths paths;
    std::shared_ptr<Database> database;
    ApplicationServices services;
};

// Folders, database and services, in that order.
BootstrappedServices bootstrap_services();
BootstrappedServices bootstrap_services(const AppPaths& paths);

}  // namespace almacenario
