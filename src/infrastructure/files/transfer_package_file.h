#pragma once

#include "application/maintenance/transfer_package_port.h"

#include <cstdint>

namespace almacenario {

// How much a package may make the program read or write. The database entry is the only large one;
// its inflated size may not pass `max_database_bytes`, and beyond `ratio_free_bytes` it may not be more
// than `max_compression_ratio` times its compressed size (a real database compresses far less).
struct TransferPackageLimits {
    std::int64_t max_database_bytes = std::int64_t{16} * 1024 * 1024 * 1024;
    std::int64_t max_json_bytes = 1024 * 1024;
    std::int64_t ratio_free_bytes = 64 * 1024 * 1024;
    std::int64_t max_compression_ratio = 200;
};

// The transfer package as a deflate-compressed ZIP with the entries data/almacenario.db,
// settings.json and manifest.json (both JSON files UTF-8, indented by 2 spaces).
class ZipTransferPackage final : public TransferPackagePort {
public:
    explicit ZipTransferPackage(TransferPackageLimits limits = {});

    void write_package(const QString& destination, const QString& database_file,
                       const TransferSettings& settings, const TransferManifest& manifest,
                       const ProgressCallback& progress) override;
    TransferManifest read_manifest(const QString& source) override;
    TransferSettings extract_package(const QString& source, const QString& database_destination,
                                     const ProgressCallback& progress) override;

private:
    TransferPackageLimits limits_;
};

// The JSON texts of a package, as written into it.
QByteArray transfer_settings_json(const TransferSettings& settings);
QByteArray transfer_manifest_json(const TransferManifest& manifest);
// Parsed back; ValidationError when the text is not a JSON object. Members whose value is not a text,
// number or boolean are left out of the settings.
TransferSettings parse_transfer_settings(const QByteArray& json);
TransferManifest parse_transfer_manifest(const QByteArray& json);

}  // namespace almacenario
