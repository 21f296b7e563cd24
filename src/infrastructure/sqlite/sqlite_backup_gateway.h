#pragma once

#include "application/maintenance/backup_port.h"

#include <memory>

namespace almacenario {

class Database;

// Backups of the active database through SQLite's online backup, their verification and the
// guarded restore with its emergency copy.
class SQLiteBackupGateway final : public BackupPort {
public:
    explicit SQLiteBackupGateway(std::shared_ptr<Database> database);

    QString create_backup(const QString& destination, const ProgressCallback& progress) override;
    void verify_backup(const QString& source, const ProgressCallback& progress) override;
    QString restore_backup(const QString& source, const QString& emergency_backup,
                           const ProgressCallback& progress) override;

    // The working file a restore prepares beside the active database.
    QString restore_working_file() const;

private:
    void replace_active_database(const QString& prepared, const ProgressCallback& progress);
    void recover_from(const QString& emergency_backup);

    std::shared_ptr<Database> database_;
};

}  // namespace almacenario
