/*
 * Joins the article store and the photo store: the first decides whether an article exists, the
 * second does the photo work. Changes run as lookup, change, lookup. The first lookup throws
 * before the photo store is touched, and the second picks up the article as it stands after the
 * change.
 */
#include "application/assets/material_asset_service.h"

#include "domain/repositories.h"

#include <stdexcept>

namespace almacenario {

MaterialAssetService::MaterialAssetService(std::shared_ptr<MaterialRepository> materials,
                                           std::shared_ptr<MaterialAssetPort> assets)
    : materials_(std::move(materials)), assets_(std::move(assets)) {
    // The members are tested, not the parameters, because a moved-from shared_ptr is empty and
    // testing it would reject valid stores.
    if (!materials_ || !assets_) {
        throw std::invalid_argument("MaterialAssetService needs its stores");
    }
}

Photo MaterialAssetService::prepare_photo(const QString& source) {
    return assets_->prepare_photo(source);
}

Material MaterialAssetService::set_photo(Id material_id, const QString& source) {
    // The result is dropped on purpose; the call is here for the exception it throws on an unknown
    // id.
    materials_->get_material(material_id);
    assets_->store_photo(material_id, source);
    return materials_->get_material(material_id);
}

Material MaterialAssetService::set_photo_data(Id material_id, const QByteArray& data,
                                              const QString& mime_type) {
    materials_->get_material(material_id);
    assets_->store_photo_data(material_id, data, mime_type);
    return materials_->get_material(material_id);
}

Material MaterialAssetService::clear_photo(Id material_id) {
    materials_->get_material(material_id);
    assets_->delete_photo(material_id);
    return materials_->get_material(material_id);
}

std::optional<Photo> MaterialAssetService::photo_data(Id material_id) {
    materials_->get_material(material_id);
    return assets_->photo_data(material_id);
}

}  // namespace almacenario
