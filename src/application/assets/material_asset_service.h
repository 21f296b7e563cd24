/*
 * Implements the photo operations over two shared stores and keeps no state of its own besides
 * them.
 */
#pragma once

#include "application/assets/material_asset_api.h"

#include <memory>

namespace almacenario {

// A forward declaration is enough for a shared_ptr member; the source file includes the full type
// where it calls it.
class MaterialRepository;

class MaterialAssetService final : public MaterialAssetApi {
public:
    MaterialAssetService(std::shared_ptr<MaterialRepository> materials,
                         std::shared_ptr<MaterialAssetPort> assets);

    Photo prepare_photo(const QString& source) override;
    Material set_photo(Id material_id, const QString& source) override;
    // Default arguments follow the static type of the caller's pointer, so this one must stay
    // equal to the one in MaterialAssetApi.
    Material set_photo_data(Id material_id, const QByteArray& data,
                            const QString& mime_type = PNG_MIME_TYPE) override;
    Material clear_photo(Id material_id) override;
    std::optional<Photo> photo_data(Id material_id) override;

private:
    std::shared_ptr<MaterialRepository> materials_;
    std::shared_ptr<MaterialAssetPort> assets_;
};

}  // namespace almacenario
