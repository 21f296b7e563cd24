#pragma once

#include <memory>

namespace almacenario {

class CatalogApi;
class InventoryApi;
class MaintenanceApi;
class MaterialAssetApi;
class MaterialImportApi;
class CommercialApi;
class InventoryOperationsApi;
class AuthApi;
class ReportApi;
class TransferApi;

// Every application service, unwrapped, as start-up wires them. Start-up keeps this record for
// the life of the process; the user interface gets the permission-checking view of it
// (authorize_services) instead. catalog, inventory, maintenance, assets and importing are required
// once they exist; commercial, operations, auth, reports and transfer may be absent.
struct ApplicationServices {
    std::shared_ptr<CatalogApi> catalog{};
    std::shared_ptr<InventoryApi> inventory{};
    std::shared_ptr<MaintenanceApi> maintenance{};
    std::shared_ptr<MaterialAssetApi> assets{};
    std::shared_ptr<MaterialImportApi> importing{};
    std::shared_ptr<CommercialApi> commercial{};
    std::shared_ptr<InventoryOperationsApi> operations{};
    std::shared_ptr<AuthApi> auth{};
    std::shared_ptr<ReportApi> reports{};
    std::shared_ptr<TransferApi> transfer{};
};

}  // namespace almacenario
