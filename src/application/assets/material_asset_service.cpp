#include "application/assets/material_asset_service.h"

#include "application/operations/scan_payload.h"

#include "domain/repositories.h"

#include <QStringList>
#include <stdexcept>

namespace almacenario {

MaterialAssetService::MaterialAssetService(std::shared_ptr<MaterialRepository> materials,
                                           std::shared_ptr<MaterialAssetPort> assets)
    : materials_(std::move(materials)), assets_(std::move(assets)) {
    if (!materials_ || !assets_) {
        throw std::invalid_argument("MaterialAssetService needs its stores");
    }
}

Photo MaterialAssetService::prepare_photo(const QString& source) {
    return assets_->prepare_photo(source);
}

Material MaterialAssetService::set_photo(Id material_id, const QString& source) {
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

QByteArray MaterialAssetService::qr_svg(Id material_id) {
    return assets_->qr_svg(material_qr_payload(materials_->get_material(material_id)));
}

QByteArray MaterialAssetService::barcode_svg(Id material_id) {
    const Material material = materials_->get_material(material_id);
    const bool has_barcode = material.barcode && !material.barcode->trimmed().isEmpty();
    return assets_->barcode_svg(has_barcode ? *material.barcode : material.sku);
}

QString material_qr_payload(const Material& material) {
    QStringList lines = {MATERIAL_PAYLOAD_MARKER, QStringLiteral("CODIGO=") + material.sku,
                         QStringLiteral("MATERIAL=") + material.name};
    if (material.barcode && !material.barcode->isEmpty()) {
        lines << QStringLiteral("BARRAS=") + *material.barcode;
    }
    return lines.join(u'\n');
}

}  // namespace almacenario
