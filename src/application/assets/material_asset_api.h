#pragma once

#include "application/assets/material_asset_port.h"

namespace almacenario {

// The photo of each article. Every operation that names an article loads it first, so an unknown
// id fails with the article store's NotFoundError.
class MaterialAssetApi {
public:
    virtual ~MaterialAssetApi() = default;

    // The normalised photo of an image file, not stored (for a preview).
    virtual Photo prepare_photo(const QString& source) = 0;
    // Store a photo and return the article reloaded.
    virtual Material set_photo(Id material_id, const QString& source) = 0;
    virtual Material set_photo_data(Id material_id, const QByteArray& data,
                                    const QString& mime_type = PNG_MIME_TYPE) = 0;
    // Removes the photo (nothing happens without one); returns the article reloaded.
    virtual Material clear_photo(Id material_id) = 0;
    virtual std::optional<Photo> photo_data(Id material_id) = 0;
};

}  // namespace almacenario
