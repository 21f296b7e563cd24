/*
 * Declares the SQLite implementation of MaterialAssetPort, which normalises photos on the way in
 * and finds them again by material id.
 */
#pragma once

#include "application/assets/material_asset_port.h"

#include <memory>

namespace almacenario {

class Database;

// Article photos in the table material_photos, one normalised PNG per article.
class SQLiteMaterialAssetGateway final : public MaterialAssetPort {
public:
    explicit SQLiteMaterialAssetGateway(std::shared_ptr<Database> database);

    Photo prepare_photo(const QString& source) override;
    void store_photo(Id material_id, const QString& source) override;
    void store_photo_data(Id material_id, const QByteArray& data, const QString& mime_type) override;
    // Empty when the material has no photo; one that cannot be decoded comes back as stored.
    std::optional<Photo> photo_data(Id material_id) override;
    void delete_photo(Id material_id) override;

private:
    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
