#pragma once

#include "application/importing/material_import_reader_port.h"

namespace almacenario {

// Reads import files: the active sheet of an XLSX workbook or a CSV file; writes the template.
class SpreadsheetMaterialImportReader final : public MaterialImportReaderPort {
public:
    ImportSheet read_rows(const QString& source, const ProgressCallback& progress) override;
    QString create_template(const QString& destination) override;
};

}  // namespace almacenario
