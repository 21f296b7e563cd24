#pragma once

#include "application/authorization/permission_table.h"
#include "application/importing/material_import_api.h"

#include <memory>

namespace almacenario {

// The import service as the user interface sees it: each operation first checks the session's
// permission for it, then forwards.
class AuthorizedMaterialImportService final : public MaterialImportApi {
public:
    AuthorizedMaterialImportService(std::shared_ptr<MaterialImportApi> service, AuthSession session);

    MaterialImportPreview preview(const QString& source, const ProgressCallback& progress = {}) override;
    MaterialImportResult execute(const MaterialImportPreview& preview,
                                 const ProgressCallback& progress = {}) override;
    QString create_template(const QString& destination) override;

private:
    std::shared_ptr<MaterialImportApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
