#pragma once

#include "application/assets/material_asset_api.h"
#include "application/authorization/permission_table.h"

#include <memory>

namespace almacenario {

// The photo service as the user interface sees it: each operation first checks the session's
// permission for it, then forwards.
class AuthorizedMaterialAssetService final : public MaterialAssetApi {
public:
    AuthorizedMaterialAssetService(std::shared_ptr<MaterialAssetApi> service, AuthSession session);

    Photo prepare_photo(const QString& source) override;
    Material set_photo(Id material_id, const QString& source) override;
    Material set_photo_data(Id material_id, const QByteArray& data,
                            const QString& mime_type = PNG_MIME_TYPE) override;
    Material clear_photo(Id material_id) override;
    std::optional<Photo> photo_data(Id material_id) override;

private:
    std::shared_ptr<MaterialAssetApi> service_;
    PermissionGuard guard_;
};

}  // namespace almacenario
