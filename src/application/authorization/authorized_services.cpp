/*
 * Turns the plain services into the set handed out after login. The session is tested first, then
 * each service that is present gets a proxy of its own bound to that session, and at the end the
 * account service and the session are added. A new service needs an entry here, a proxy class and
 * rows in the permission table.
 */
#include "application/authorization/authorized_services.h"

#include "application/application_services.h"
#include "application/auth/auth_api.h"
#include "application/authorization/authorized_catalog_service.h"
#include "application/authorization/authorized_commercial_service.h"
#include "application/authorization/authorized_inventory_operations_service.h"
#include "application/authorization/authorized_inventory_service.h"
#include "application/authorization/authorized_maintenance_service.h"
#include "application/authorization/authorized_material_asset_service.h"
#include "application/authorization/authorized_material_import_service.h"
#include "application/authorization/authorized_report_service.h"
#include "application/authorization/authorized_transfer_service.h"


namespace almacenario {

AuthorizedServices authorize_services(const ApplicationServices& services, const AuthSession& session) {
    // Stands before any wrapping, so a session that must still change its password gets no
    // services at all, not even the account service.
    if (session.must_change_password) {
        throw PermissionDeniedError(
            QStringLiteral("Debes cambiar la contraseña inicial antes de continuar."));
    }
    AuthorizedServices authorized;
    // An absent service stays an empty pointer in the result. The test is needed because a proxy
    // constructor such as that of AuthorizedMaintenanceService throws std::invalid_argument on
    // null.
    if (services.catalog) {
        authorized.catalog = std::make_shared<AuthorizedCatalogService>(services.catalog, session);
    }
    if (services.inventory) {
        authorized.inventory = std::make_shared<AuthorizedInventoryService>(services.inventory, session);
    }
    if (services.maintenance) {
        authorized.maintenance =
            std::make_shared<AuthorizedMaintenanceService>(services.maintenance, session);
    }
    if (services.assets) {
        authorized.assets = std::make_shared<AuthorizedMaterialAssetService>(services.assets, session);
    }
    if (services.importing) {
        authorized.importing = std::make_shared<AuthorizedMaterialImportService>(services.importing, session);
    }
    if (services.commercial) {
        authorized.commercial = std::make_shared<AuthorizedCommercialService>(services.commercial, session);
    }
    if (services.reports) {
        authorized.reports = std::make_shared<AuthorizedReportService>(services.reports, session);
    }
    if (services.operations) {
        authorized.operations =
            std::make_shared<AuthorizedInventoryOperationsService>(services.operations, session);
    }
    if (services.transfer) {
        authorized.transfer = std::make_shared<AuthorizedTransferService>(services.transfer, session);
    }
    // Handed on without a proxy; the permission table has no rows for it.
    authorized.auth = services.auth;
    // The same session that the proxies received, so rights read from it match what they enforce.
    authorized.session = session;
    return authorized;
}

}  // namespace almacenario
