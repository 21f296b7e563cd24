/*
 * Lets photo calls through only after the session has passed the check for that operation.
 * Preparing or reading a photo needs no permission, while setting or clearing one needs
 * PERM_ARTICLES_MANAGE; the permission table decides this, not the methods here.
 */
#include "application/authorization/authorized_material_asset_service.h"

#include <stdexcept>

namespace almacenario {

AuthorizedMaterialAssetService::AuthorizedMaterialAssetService(std::shared_ptr<MaterialAssetApi> service,
                                                               AuthSession session)
    : service_(std::move(service)), guard_(std::move(session), SERVICE_ASSETS) {
    // A null service is refused at construction rather than at the first photo call.
    if (!service_) {
        throw std::invalid_argument("AuthorizedMaterialAssetService needs a service");
    }
}

Photo AuthorizedMaterialAssetService::prepare_photo(const QString& source) {
    // The text must match an operation listed under SERVICE_ASSETS exactly, otherwise the lookup
    // throws std::logic_error.
    guard_.check("prepare_photo");
    return service_->prepare_photo(source);
}

Material AuthorizedMaterialAssetService::set_photo(Id material_id, const QString& source) {
    guard_.check("set_photo");
    return service_->set_photo(material_id, source);
}

Material AuthorizedMaterialAssetService::set_photo_data(Id material_id, const QByteArray& data,
                                                        const QString& mime_type) {
    guard_.check("set_photo_data");
    return service_->set_photo_data(material_id, data, mime_type);
}

Material AuthorizedMaterialAssetService::clear_photo(Id material_id) {
    guard_.check("clear_photo");
    return service_->clear_photo(material_id);
}

std::optional<Photo> AuthorizedMaterialAssetService::photo_data(Id material_id) {
    guard_.check("photo_data");
    return service_->photo_data(material_id);
}

}  // namespace almacenario
