#include "app/build_services.h"

#include "application/assets/material_asset_service.h"
#include "application/auth/auth_service.h"
#include "application/catalog/catalog_service.h"
#include "application/commercial/commercial_service.h"
#include "application/importing/material_import_service.h"
#include "application/inventory/inventory_service.h"
#include "application/maintenance/maintenance_service.h"
#include "application/reports/report_service.h"
#include "application/operations/inventory_operations_service.h"
#include "infrastructure/database/database.h"
#include "infrastructure/files/csv_pdf_report_exporter.h"
#include "infrastructure/files/spreadsheet_material_import_reader.h"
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

ApplicationServices build_services(const std::shared_ptr<Database>& database, const AppPaths& paths,
                                   const AuthServiceOptions& auth_options) {
    if (!database) {
        throw std::invalid_argument("build_services needs a database");
    }
    auto catalog_store = std::make_shared<SQLiteCatalogRepository>(database);
    auto location_store = std::make_shared<SQLiteLocationRepository>(database);
    auto material_store = std::make_shared<SQLiteMaterialRepository>(database);
    auto stock_store = std::make_shared<SQLiteStockRepository>(database);

    ApplicationServices services;
    services.catalog = std::make_shared<CatalogService>(catalog_store, location_store);
    services.inventory =
        std::make_shared<InventoryService>(catalog_store, location_store, material_store, stock_store);
    services.maintenance = std::make_shared<MaintenanceService>(
        services.catalog, services.inventory, std::make_shared<XlsxInventoryExporter>(),
        std::make_shared<SQLiteBackupGateway>(database), MaintenanceFolders{paths.backups, paths.exports});
    services.assets = std::make_shared<MaterialAssetService>(
        material_store, std::make_shared<SQLiteMaterialAssetGateway>(database));
    services.importing =
        std::make_shared<MaterialImportService>(std::make_shared<SpreadsheetMaterialImportReader>(),
                                                services.catalog, services.inventory, services.maintenance);
    services.commercial = std::make_shared<CommercialService>(
        std::make_shared<SQLiteCommercialGateway>(database), services.inventory, services.catalog);
    services.reports =
        std::make_shared<ReportService>(services.inventory, std::make_shared<SQLiteReportGateway>(database),
                                        std::make_shared<CsvPdfReportExporter>(), services.commercial);
    services.operations = std::make_shared<InventoryOperationsService>(
        std::make_shared<SQLiteInventoryOperationsGateway>(database), services.inventory, services.catalog);

    auto auth = std::make_shared<AuthService>(std::make_shared<SQLiteAuthGateway>(database), auth_options);
    // Roles and the bootstrap administrator are repaired at every start, before any window exists.
    auth->ensure_defaults();
    services.auth = auth;
    return services;
}

BootstrappedServices bootstrap_services() {
    return bootstrap_services(get_app_paths());
}

BootstrappedServices bootstrap_services(const AppPaths& paths) {
    BootstrappedApplication application = bootstrap_application(paths);
    ApplicationServices services = build_services(application.database, application.paths);
    return {application.paths, application.database, std::move(services)};
}

}  // namespace almacenario
