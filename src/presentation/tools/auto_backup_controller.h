#pragma once

#include "app/app_paths.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace almacenario {

class MaintenanceApi;

inline constexpr int AUTO_BACKUP_CHECK_INTERVAL_MS = 3'600'000;
inline constexpr int AUTO_BACKUP_FIRST_CHECK_MS = 20'000;
// How long a check waits when a restore, an import or another modal window is busy.
inline constexpr int AUTO_BACKUP_RETRY_MS = 60'000;

// Whether an automatic backup is due now. `frequency` is the normalised stored value ("off",
// "daily", "weekly"); `last` is the stored time of the last automatic backup, empty or unreadable
// when there is none. A last time later than now (a clock put back, a hand-edited store) is due too.
bool auto_backup_due(const QString& frequency, const QString& last, const QDateTime& now);

// The file name of an automatic backup started at `when`: auto_20250131_084500.db.
QString auto_backup_file_name(const QDateTime& when);

// Whether `path` is a backup this program made on its own: its name has the automatic pattern and
// the file begins with the SQLite database header.
bool is_automatic_backup(const QString& path);

// Deletes the automatic backups of `folder` beyond the newest `retention` (by modification time).
// Files with another name or content are never touched; a file that cannot be deleted is skipped.
// Returns the files deleted.
QStringList trim_automatic_backups(const QString& folder, int retention);

// Writes a backup into the backups folder when one is due, once an hour and 20 seconds after start.
// The copy runs in steps with the window repainting; it never starts while a modal window (a restore,
// an import, a progress window) is open, and then tries again a minute later.
class AutoBackupController : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    AutoBackupController(AppPaths paths, std::shared_ptr<MaintenanceApi> maintenance, QObject* parent,
                         Clock clock = &QDateTime::currentDateTime);

    enum class Outcome { NotDue, Busy, Made, Failed };
    Outcome run_if_due();

signals:
    void backup_made(const QString& path);
    // `when` is the local time of the failed attempt.
    void backup_failed(const QDateTime& when, const QString& error);

private:
    AppPaths paths_;
    std::shared_ptr<MaintenanceApi> maintenance_;
    Clock clock_;
    QTimer* retry_ = nullptr;
    bool running_ = false;
};

// The status-bar line after a failed automatic backup.
QString auto_backup_failure_message(const QDateTime& when);

}  // namespace almacenario
