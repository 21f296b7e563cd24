// Transfer packages from anywhere: reading one must never crash, loop or write more than the bounds
// allow, and a refused package leaves no extracted file behind.
#include "domain/errors.h"
#include "fuzz_inputs.h"
#include "infrastructure/files/transfer_package_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

namespace almacenario::fuzz {

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

constexpr std::int64_t DATABASE_BOUND = 1024 * 1024;

}  // namespace

int transfer_package_input(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir folder;
    const QString package = folder.filePath(QStringLiteral("paquete.kvalm"));
    const QString database = folder.filePath(QStringLiteral("almacenario.db"));
    {
        QFile file(package);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    QFile::remove(database);
    ZipTransferPackage reader({.max_database_bytes = DATABASE_BOUND,
                               .max_json_bytes = 64 * 1024,
                               .ratio_free_bytes = 64 * 1024,
                               .max_compression_ratio = 50});
    try {
        reader.read_manifest(package);
    } catch (const ValidationError&) {
    }
    try {
        for (const TransferSetting& setting : reader.extract_package(package, database, {})) {
            require(setting.value.isValid());
        }
        require(QFileInfo(database).size() <= DATABASE_BOUND);
    } catch (const ValidationError&) {
        require(!QFile::exists(database));
    }
    return 0;
}

}  // namespace almacenario::fuzz

// The normal tests replay the stored inputs through the same function (tests/reliability).
#ifndef ALMACENARIO_FUZZ_REGRESSION
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return almacenario::fuzz::transfer_package_input(data, size);
}
#endif
