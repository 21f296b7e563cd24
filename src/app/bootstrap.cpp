#include "app/bootstrap.h"

#include "infrastructure/database/database.h"

namespace almacenario {

BootstrappedApplication bootstrap_application() {
    return bootstrap_application(get_app_paths());
}

BootstrappedApplication bootstrap_application(const AppPaths& paths) {
    paths.ensure();
    return {paths, initialize_database(paths.database)};
}

}  // namespace almacenario
