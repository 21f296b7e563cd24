#pragma once

#include "application/inventory/replenishment.h"
#include "application/maintenance/progress.h"
#include "domain/records.h"

#include <QString>
#include <vector>

namespace almacenario {

// What an inventory export writes, in the order the rows are to appear.
struct InventoryExportData {
    std::vector<Material> materials;
    std::vector<Movement> movements;
    std::vector<Category> categories;
    std::vector<Unit> units;
    std::vector<Location> locations;
};

// The file side of the exports. Each writes to a temporary file beside the destination and rename
// it, so a failure never destroys an earlier file of that name.
class InventoryExportPort {
public:
    virtual ~InventoryExportPort() = default;

    // The five-sheet workbook; returns the path written (extension forced to .xlsx).
    virtual QString export_xlsx(const QString& destination, const InventoryExportData& data,
                                const ProgressCallback& progress) = 0;
    // The article list as CSV; returns the path written (extension forced to .csv).
    virtual QString export_materials_csv(const QString& destination, const std::vector<Material>& materials,
                                         const ProgressCallback& progress) = 0;
    // The purchase list as CSV; returns the path written (extension forced to .csv).
    virtual QString export_purchase_list(const QString& destination,
                                         const std::vector<ReplenishmentRow>& rows) = 0;
};

}  // namespace almacenario
