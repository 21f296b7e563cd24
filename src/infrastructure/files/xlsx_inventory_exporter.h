#pragma once

#include "application/maintenance/inventory_export_port.h"

namespace almacenario {

// The inventory workbook (five sheets, written in constant memory with libxlsxwriter) and the
// article CSV and the purchase list.
class XlsxInventoryExporter final : public InventoryExportPort {
public:
    QString export_xlsx(const QString& destination, const InventoryExportData& data,
                        const ProgressCallback& progress) override;
    QString export_materials_csv(const QString& destination, const std::vector<Material>& materials,
                                 const ProgressCallback& progress) override;
    QString export_purchase_list(const QString& destination,
                                 const std::vector<ReplenishmentRow>& rows) override;
};

}  // namespace almacenario
