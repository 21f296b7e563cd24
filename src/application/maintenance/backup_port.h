#pragma once

#include "application/maintenance/progress.h"

#include <QString>

namespace almacenario {

// The file side of backups: copies of the active database, their verification and the restore.
class BackupPort {
public:
    virtual ~BackupPort() = default;

    // Writes a verified copy of the active database to `destination`; returns the path written.
    virtual QString create_backup(const QString& destination, const ProgressCallback& progress) = 0;
    // ValidationError when `source` is not a sound copy of this program's database.
    virtual void verify_backup(const QString& source, const ProgressCallback& progress) = 0;
    // Replaces the active database with `source`, after copying the current state to
    // `emergency_backup`; returns the emergency backup's path.
    virtual QString restore_backup(const QString& source, const QString& emergency_backup,
                                   const ProgressCallback& progress) = 0;
};

}  // namespace almacenario
