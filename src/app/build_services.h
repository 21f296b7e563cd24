#pragma once

#include "app/app_paths.h"
#include "app/bootstrap.h"
#include "application/application_services.h"
#include "application/auth/auth_service.h"

#include <QString>
#include <functional>
#include <memory>

namespace almacenario {

class AuthService;
class CatalogService;
class CommercialService;
class Database;
class InventoryOperationsService;
class InventoryService;
class ReportService;
class SQLiteCatalogRepository;
class SQLiteLocationRepository;
class SQLiteMaterialRepository;
class SQLiteStockRepository;

// The concrete stores and services over one database, unwrapped, as the program wires them. Tests
// and benchmarks that drive the real objects take them from here rather than wiring their own.
struct WiredServices {
    std::shared_ptr<SQLiteCatalogRepository> catalog_store;
    std::shared_ptr<SQLiteLocationRepository> location_store;
    std::shared_ptr<SQLiteMaterialRepository> material_store;
    std::shared_ptr<SQLiteStockRepository> stock_store;
    std::shared_ptr<CatalogService> catalog;
    std::shared_ptr<InventoryService> inventory;
    std::shared_ptr<CommercialService> commercial;
    std::shared_ptr<ReportService> reports;
    std::shared_ptr<InventoryOperationsService> operations;
    // Not yet holding its built-in roles and administrator: build_services sees to those.
    std::shared_ptr<AuthService> auth;
};

struct WiringOptions {
    AuthServiceOptions auth{};
    // The local time "YYYY-MM-DD HH:MM:SS" given to documents recorded without one; the clock of the
    // machine when empty.
    std::function<QString()> commercial_clock{};
};

// Constructs every store and service over `database`; nothing is read or written.
WiredServices wire_services(const std::shared_ptr<Database>& database, const WiringOptions& options = {});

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
