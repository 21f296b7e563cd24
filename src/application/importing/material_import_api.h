#pragma once

#include "application/importing/import_records.h"
#include "application/maintenance/progress.h"

namespace almacenario {

// Articles created and updated in bulk from a spreadsheet: a preview that changes nothing, then the
// execution of a preview without issues, undone from a backup if any row fails.
class MaterialImportApi {
public:
    virtual ~MaterialImportApi() = default;

    virtual MaterialImportPreview preview(const QString& source, const ProgressCallback& progress = {}) = 0;
    virtual MaterialImportResult execute(const MaterialImportPreview& preview,
                                         const ProgressCallback& progress = {}) = 0;
    virtual QString create_template(const QString& destination) = 0;
};

}  // namespace almacenario
