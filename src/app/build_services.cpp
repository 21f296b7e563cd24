/*
 * Assembles the program's services by hand around one shared Database. wire_services makes the
 * SQLite stores and the core services; build_services adds maintenance, transfer, material assets
 * and importing, then has the auth service ensure its defaults. bootstrap_services runs the whole
 * start: folders and database first, services after. Objects are passed to constructors as
 * shared_ptr, so each one must be created before those that take it.
 */
#include "app/build_services.h"

#include "app/constants.h"
#include "application/assets/material_asset_service.h"
#include "application/auth/auth_service.h"
#include "application/catalog/catalog_service.h"
#include "application/commercial/commercial_service.h"
#include "application/importing/material_import_service.h"
#include "application/inventory/inventory_service.h"
#include "application/maintenance/maintenance_service.h"
#include "application/maintenance/transfer_service.h"
#include "application/operations/inventory_operations_service.h"
#include "application/reports/report_service.h"
#include "infrastructure/database/database.h"
#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "infrastructure/files/spreadsheet_material_import_reader.h"
#include "infrastructure/files/transfer_package_file.h"
#include "infrastructure/files/xlsx_inventory_exporter.h"
#include "infrastructure/sqlite/sqlite_auth_gateway.h"
#include "infrastructure/sqlite/sqlite_backup_gateway.h"
#include "infrastructure/sqlite/sqlite_catalog_repository.h"
#include "infrastructure/sqlite/sqlite_commercial_gateway.h"
#include "infrastructure/sqlite/sqlite_inventory_operations_gateway.h"
#include "infrastructure/sqlite/sqlite_location_repository.h"
#include "infrastructure/sqlite/sqlite_material_asset_gateway.h"
#include "infrastructure/sqlite/sqlite_material_repository.h"
#include "infrastructure/sqlite/sqlite_report_gateway.h"
#include "infrastructure/sqlite/sqlite_stock_repository.h"

#include <stdexcept>

namespace almacenario {

ApplicationServices build_services(const std::shared_ptr<Database>& database, const AppPaths& paths) {
    return build_services(database, paths, AuthServiceOptions{});
}

WiredServices wire_services(const std::shared_ptr<Database>& database, const WiringOptions& options) {
    if (!database) {
        throw std::invalid_argument("wire_services needs a database");
    }
    WiredServices wired;
    // The stores get named members because several services take the same one, and build_services
    // later hands material_store to the asset service.
    wired.catalog_store = std::make_shared<SQLiteCatalogRepository>(database);
    wired.location_store = std::make_shared<SQLiteLocationRepository>(database);
    wired.material_store = std::make_shared<SQLiteMaterialRepository>(database);
    wired.stock_store = std::make_shared<SQLiteStockRepository>(database);
    wired.catalog = std::make_shared<CatalogService>(wired.catalog_store, wired.location_store);
    // Takes the same catalog and location store objects as CatalogService, so the two services do
    // not work on separate instances.
    wired.inventory = std::make_shared<InventoryService>(wired.catalog_store, wired.location_store,
                                                         wired.material_store, wired.stock_store);
    // The gateway is created in place and not kept in WiredServices, so a caller of wire_services
    // gets the service but no handle on its gateway.
    wired.commercial =
        std::make_shared<CommercialService>(std::make_shared<SQLiteCommercialGateway>(database),
                                            wired.inventory, wired.catalog, options.commercial_clock);
    // Must follow inventory and commercial: a shared_ptr read before its assignment is null, and
    // it would be passed on without a compile error.
    wired.reports =
        std::make_shared<ReportService>(wired.inventory, std::make_shared<SQLiteReportGateway>(database),
                                        std::make_shared<CsvPdfReportExporter>(), wired.commercial);
    wired.operations = std::make_shared<InventoryOperationsService>(
        std::make_shared<SQLiteInventoryOperationsGateway>(database), wired.inventory, wired.catalog);
    wired.auth = std::make_shared<AuthService>(std::make_shared<SQLiteAuthGateway>(database), options.auth);
    return wired;
}

ApplicationServices build_services(const std::shared_ptr<Database>& database, const AppPaths& paths,
                                   const AuthServiceOptions& auth_options) {
    // Checked here although wire_services does the same, so that the message names the function
    // the caller used.
    if (!database) {
        throw std::invalid_argument("build_services needs a database");
    }
    // Naming just auth leaves commercial_clock empty, which selects the machine's clock.
    const WiredServices wired = wire_services(database, {.auth = auth_options});
    ApplicationServices services;
    services.catalog = wired.catalog;
    services.inventory = wired.inventory;
    services.commercial = wired.commercial;
    services.reports = wired.reports;
    services.operations = wired.operations;
    // The maintenance services work on the data folders as well as the database.
    services.maintenance = std::make_shared<MaintenanceService>(
        services.catalog, services.inventory, std::make_shared<XlsxInventoryExporter>(),
        std::make_shared<SQLiteBackupGateway>(database), MaintenanceFolders{paths.backups, paths.exports});
    // Maintenance has to be assigned by now: transfer here and importing below both receive that
    // same object.
    services.transfer = std::make_shared<TransferService>(
        services.maintenance, std::make_shared<ZipTransferPackage>(), paths.backups, PACKAGE_VERSION);
    services.assets = std::make_shared<MaterialAssetService>(
        wired.material_store, std::make_shared<SQLiteMaterialAssetGateway>(database));
    services.importing =
        std::make_shared<MaterialImportService>(std::make_shared<SpreadsheetMaterialImportReader>(),
                                                services.catalog, services.inventory, services.maintenance);
    // Roles and the bootstrap administrator are repaired at every start, before any window exists.
    wired.auth->ensure_defaults();
    // Handed over after ensure_defaults, so if that call throws, no ApplicationServices is
    // returned at all.
    services.auth = wired.auth;
    return services;
}

BootstrappedServices bootstrap_services() {
    return bootstrap_services(get_app_paths());
}

BootstrappedServices bootstrap_services(const AppPaths& paths) {
    BootstrappedApplication application = bootstrap_application(paths);
    ApplicationServices services = build_services(application.database, application.paths);
    // The paths and the database pointer are copied, while the services are moved out of a local
    // that is no longer needed. Returning the pointer too gives the caller its own share of the
    // database.
    return {application.paths, application.database, std::move(services)};
}

}  // namespace almacenario
