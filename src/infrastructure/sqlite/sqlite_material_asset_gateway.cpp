/*
 * Keeps at most one photo per material in SQLite. A file passes through prepare_photo, which
 * checks and normalises it, and then store_photo_data, which normalises again and writes the row;
 * raw bytes enter at store_photo_data directly. Reading converts a row that is not already PNG but
 * does not write the result back. Image conversion stays outside the database callbacks, so a read
 * or write lasts only as long as its SQL.
 */
#include "infrastructure/sqlite/sqlite_material_asset_gateway.h"

#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "infrastructure/files/photo_normalizer.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace almacenario {

SQLiteMaterialAssetGateway::SQLiteMaterialAssetGateway(std::shared_ptr<Database> database)
    : database_(std::move(database)) {
    if (!database_) {
        throw std::invalid_argument("SQLiteMaterialAssetGateway needs a database");
    }
}

Photo SQLiteMaterialAssetGateway::prepare_photo(const QString& source) {
    const QFileInfo info(source);
    // isFile() is false for a directory as well as for a missing path, so both get this message.
    if (source.trimmed().isEmpty() || !info.isFile()) {
        throw ValidationError(QStringLiteral("El archivo de fotografía no existe."));
    }
    if (info.size() == 0) {
        throw ValidationError(QStringLiteral("La fotografía está vacía."));
    }
    if (info.size() > MAX_SOURCE_BYTES) {
        throw ValidationError(QStringLiteral("La fotografía original no puede superar 20 MB."));
    }
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ValidationError(QStringLiteral("No se puede leer la fotografía: %1").arg(file.errorString()));
    }
    // The file can grow after the size check, so the read itself is bounded too, at one byte over
    // the limit.
    return normalized_photo(file.read(MAX_SOURCE_BYTES + 1));
}

void SQLiteMaterialAssetGateway::store_photo(Id material_id, const QString& source) {
    const Photo photo = prepare_photo(source);
    // MAX_PHOTO_BYTES is therefore measured on the prepared image here, not on the source file.
    store_photo_data(material_id, photo.data, photo.mime_type);
}

void SQLiteMaterialAssetGateway::store_photo_data(Id material_id, const QByteArray& data, const QString&) {
    if (data.isEmpty()) {
        throw ValidationError(QStringLiteral("La fotografía está vacía."));
    }
    if (data.size() > MAX_PHOTO_BYTES) {
        throw ValidationError(QStringLiteral("La fotografía procesada no puede superar 10 MB."));
    }
    // Whatever type the caller declares, only data that decodes is kept, and always as a
    // normalised PNG.
    const Photo photo = normalized_photo(data);
    database_->write([&](Connection& c) {
        // An unknown material gets a readable ValidationError before the insert is tried.
        if (!c.query_int64(QStringLiteral("SELECT 1 FROM materials WHERE id = ?"), material_id)) {
            throw ValidationError(QStringLiteral("El material indicado no existe."));
        }
        // A second photo for the same material replaces the first in its row. The conflict branch
        // does not apply column defaults, so updated_at is set by hand.
        c.execute(QStringLiteral(
                      "INSERT INTO material_photos (material_id, mime_type, image_data) VALUES (?, ?, ?) "
                      "ON CONFLICT (material_id) DO UPDATE SET mime_type = excluded.mime_type, "
                      "image_data = excluded.image_data, updated_at = CURRENT_TIMESTAMP"),
                  material_id, photo.mime_type, photo.data);
    });
}

std::optional<Photo> SQLiteMaterialAssetGateway::photo_data(Id material_id) {
    const std::optional<Photo> stored = database_->read([&](Connection& c) -> std::optional<Photo> {
        Statement row = c.prepare(
            QStringLiteral("SELECT mime_type, image_data FROM material_photos WHERE material_id = ?"));
        row.bind_all(material_id);
        if (!row.step()) {
            return std::nullopt;
        }
        return Photo{row.blob(1), row.text(0)};
    });
    // Label and bytes must agree: a row marked PNG that holds JPEG bytes still goes on to
    // conversion.
    if (!stored || (stored->mime_type == PNG_MIME_TYPE && has_png_signature(stored->data))) {
        return stored;
    }
    // A photo stored by an earlier version in another format is converted on the way out only.
    try {
        return normalized_photo(stored->data);
    } catch (const ValidationError&) {
        // Data that cannot be decoded is returned with its stored type, so callers cannot assume
        // PNG.
        return stored;
    }
}

void SQLiteMaterialAssetGateway::delete_photo(Id material_id) {
    database_->write([&](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM material_photos WHERE material_id = ?"), material_id);
    });
}

}  // namespace almacenario
