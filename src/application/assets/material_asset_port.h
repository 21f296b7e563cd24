#pragma once

#include "domain/records.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace almacenario {

// A photo as stored: its bytes and MIME type.
struct Photo {
    QByteArray data;
    QString mime_type;
};

inline const QString PNG_MIME_TYPE = QStringLiteral("image/png");

// The store of article photos, which also turns image files into the normalised PNG photos it keeps.
class MaterialAssetPort {
public:
    virtual ~MaterialAssetPort() = default;

    virtual Photo prepare_photo(const QString& source) = 0;
    virtual void store_photo(Id material_id, const QString& source) = 0;
    virtual void store_photo_data(Id material_id, const QByteArray& data, const QString& mime_type) = 0;
    virtual std::optional<Photo> photo_data(Id material_id) = 0;
    virtual void delete_photo(Id material_id) = 0;
};

}  // namespace almacenario
