#pragma once

#include "application/importing/material_import_api.h"
#include "application/importing/material_import_reader_port.h"

#include <memory>

namespace almacenario {

class CatalogApi;
class InventoryApi;
class MaintenanceApi;

class MaterialImportService final : public MaterialImportApi {
public:
    MaterialImportService(std::shared_ptr<MaterialImportReaderPort> reader,
                          std::shared_ptr<CatalogApi> catalog, std::shared_ptr<InventoryApi> inventory,
                          std::shared_ptr<MaintenanceApi> maintenance);

    MaterialImportPreview preview(const QString& source, const ProgressCallback& progress = {}) override;
    MaterialImportResult execute(const MaterialImportPreview& preview,
                                 const ProgressCallback& progress = {}) override;
    QString create_template(const QString& destination) override;

private:
    MaterialImportResult import_records(const MaterialImportPreview& preview, const QString& backup,
                                        const ProgressCallback& progress);

    std::shared_ptr<MaterialImportReaderPort> reader_;
    std::shared_ptr<CatalogApi> catalog_;
    std::shared_ptr<InventoryApi> inventory_;
    std::shared_ptr<MaintenanceApi> maintenance_;
};

// The number a cell holds for the stock fields: absent or blank is nothing; a numeric cell as it is;
// a text with its spaces removed and a lone "," read as the decimal point ("1,5" is 1.5). A text that
// is not a finite number, or that reads both ways ("1,234": a thousand or one point something), fails
// with a ValidationError naming the field; so does a negative value.
std::optional<double> import_number(const std::optional<ImportCell>& cell, const QString& field_name);

}  // namespace almacenario
