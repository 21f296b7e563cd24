#pragma once

#include "application/importing/import_records.h"
#include "application/maintenance/progress.h"

#include <QString>

namespace almacenario {

// The file side of the import: reading a workbook's active sheet or a CSV file, and writing the
// template workbook.
class MaterialImportReaderPort {
public:
    virtual ~MaterialImportReaderPort() = default;

    // ValidationError for a missing file, another extension, an unreadable file or a header without
    // the required "Código" and "Material" columns.
    virtual ImportSheet read_rows(const QString& source, const ProgressCallback& progress) = 0;
    virtual QString create_template(const QString& destination) = 0;
};

}  // namespace almacenario
