#pragma once

#include "application/maintenance/inventory_export_port.h"

namespace almacenario {

// The inventory workbook (five sheets, written in constant memory with libxlsxwriter) and the
// article CSV.
class XlsxInventoryExporter final : public InventoryExportPort {
public:
    QString export_xlsx(const QString& destination, const InventoryExportData& data,
                        const ProgressCallback& progress) override;
    QString export_materials_csv(const QString& destination, const std::vector<Material>& materials,
                                 const ProgressCallback& progress) override;
};

}  // namespace almacenario
