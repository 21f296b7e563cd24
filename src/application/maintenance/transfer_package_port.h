#pragma once

#include "application/maintenance/progress.h"

#include <QString>
#include <QVariant>
#include <vector>

namespace almacenario {

// The name a transfer package's manifest must carry, and the version of the layout written.
inline const QString TRANSFER_PACKAGE_FORMAT = QStringLiteral("kestrova-almacenario-transfer");
inline constexpr int TRANSFER_PACKAGE_FORMAT_VERSION = 1;

// One preference carried by a package: its key ("ui/language") and a text, number or boolean value.
struct TransferSetting {
    QString key;
    QVariant value;
};
using TransferSettings = std::vector<TransferSetting>;

struct TransferManifest {
    QString format;
    int format_version = 0;
    QString application_version;
    QString created_at;  // local date and time, ISO 8601 without zone
};

// The file side of the whole-installation package: a ZIP holding a copy of the database, the
// preferences and a manifest.
class TransferPackagePort {
public:
    virtual ~TransferPackagePort() = default;

    // Writes the package to a temporary file beside `destination` and renames it into place, so a
    // failure leaves no half-written package and an earlier file as it was.
    virtual void write_package(const QString& destination, const QString& database_file,
                               const TransferSettings& settings, const TransferManifest& manifest,
                               const ProgressCallback& progress) = 0;
    // The package's manifest. ValidationError when `source` is not a package (no manifest or no
    // database entry, or a manifest that is not a JSON object).
    virtual TransferManifest read_manifest(const QString& source) = 0;
    // Copies the package's database, and nothing else, into `database_destination`, and returns the
    // package's settings (none when it has no settings file). ValidationError for a database entry
    // that is too large, inflates suspiciously or is damaged.
    virtual TransferSettings extract_package(const QString& source, const QString& database_destination,
                                             const ProgressCallback& progress) = 0;
};

}  // namespace almacenario
