#pragma once

#include "application/maintenance/progress.h"
#include "application/maintenance/transfer_package_port.h"

#include <QString>

namespace almacenario {

// What an import did: the settings the package carried (unchecked: the caller keeps the ones it
// knows) and the two backups of the data it replaced.
struct TransferImport {
    TransferSettings settings;
    QString safety_backup;
    QString emergency_backup;
};

// Moving the whole installation to another computer: one package with the database and the
// preferences.
class TransferApi {
public:
    virtual ~TransferApi() = default;

    // Writes a package with a fresh copy of the database, `settings` and a manifest; returns its path.
    virtual QString export_package(const QString& destination, const TransferSettings& settings,
                                   const ProgressCallback& progress = {}) = 0;
    // Replaces the active database with the package's, after a safety backup. Nothing changes when
    // the package or its database is refused.
    virtual TransferImport import_package(const QString& source, const ProgressCallback& progress = {}) = 0;
};

}  // namespace almacenario
