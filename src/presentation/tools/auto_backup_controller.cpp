/*
 * Decides when an automatic database backup is due, makes it and deletes surplus older ones.
 * Timers lead into one check, which compares the stored time of the last backup with the clock,
 * has the maintenance service write the copy, records the result in the settings and emits a
 * signal. Trimming follows only a successful copy, so a failed one never costs an existing backup.
 * The file name pattern links creation and trimming, and both must agree on it.
 */
#include "presentation/tools/auto_backup_controller.h"

#include "app/logging.h"
#include "app/settings.h"
#include "application/maintenance/maintenance_api.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace almacenario {
namespace {

const QByteArray SQLITE_HEADER("SQLite format 3\0", 16);

QDateTime stored_time(const QString& text) {
    return text.trimmed().isEmpty() ? QDateTime() : QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
}

// Milliseconds are written only when present, so 08:45:00.250 keeps its fraction and reads back as
// the same instant.
QString stored_text(const QDateTime& when) {
    return when.toString(when.time().msec() != 0 ? Qt::ISODateWithMs : Qt::ISODate);
}

}  // namespace

bool auto_backup_due(const QString& frequency, const QString& last, const QDateTime& now) {
    if (frequency == QStringLiteral("off")) {
        return false;
    }
    const QDateTime previous = stored_time(last);
    if (!previous.isValid() || previous > now) {
        return true;
    }
    // Any value other than "off" and "daily" counts as weekly. The limit is inclusive: after a
    // daily backup on Monday at 08:45, the next is due from Tuesday at 08:45 on.
    const int days = frequency == QStringLiteral("daily") ? 1 : 7;
    return previous.addDays(days) <= now;
}

// The name must keep matching the pattern in is_automatic_backup, otherwise trimming would
// overlook the file.
QString auto_backup_file_name(const QDateTime& when) {
    return QStringLiteral("auto_%1.db").arg(when.toString(QStringLiteral("yyyyMMdd_HHmmss")));
}

bool is_automatic_backup(const QString& path) {
    static const QRegularExpression pattern(QStringLiteral("^auto_\\d{8}_\\d{6}\\.db$"));
    const QFileInfo info(path);
    // The expression is stricter than the auto_*.db filter used for trimming: auto_old.db passes
    // the filter but is rejected here and so is never deleted.
    if (!info.isFile() || info.isSymLink() || !pattern.match(info.fileName()).hasMatch()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(SQLITE_HEADER.size()) == SQLITE_HEADER;
}

QStringList trim_automatic_backups(const QString& folder, int retention) {
    const QDir dir(folder);
    std::vector<QFileInfo> backups;
    for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("auto_*.db")}, QDir::Files)) {
        if (is_automatic_backup(info.filePath())) {
            backups.push_back(info);
        }
    }
    std::stable_sort(backups.begin(), backups.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    QStringList deleted;
    // At least one backup stays even when the retention is zero or negative, and limiting before
    // the cast keeps a negative number from becoming a huge size. With five backups and a
    // retention of 3, indices 3 and 4, the oldest, are deleted.
    const auto keep = static_cast<size_t>(std::max(1, retention));
    for (size_t index = keep; index < backups.size(); ++index) {
        if (QFile::remove(backups[index].filePath())) {
            deleted.push_back(backups[index].filePath());
        }
    }
    return deleted;
}

QString auto_backup_failure_message(const QDateTime& when) {
    return QStringLiteral("La última copia automática ha fallado (%1). Consulta Herramientas > Diagnóstico.")
        .arg(when.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

AutoBackupController::AutoBackupController(AppPaths paths, std::shared_ptr<MaintenanceApi> maintenance,
                                           QObject* parent, Clock clock)
    : QObject(parent),
      paths_(std::move(paths)),
      maintenance_(std::move(maintenance)),
      clock_(std::move(clock)) {
    auto* hourly = new QTimer(this);
    hourly->setInterval(AUTO_BACKUP_CHECK_INTERVAL_MS);
    connect(hourly, &QTimer::timeout, this, [this] { run_if_due(); });
    hourly->start();
    QTimer::singleShot(AUTO_BACKUP_FIRST_CHECK_MS, this, [this] { run_if_due(); });
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    retry_->setInterval(AUTO_BACKUP_RETRY_MS);
    connect(retry_, &QTimer::timeout, this, [this] { run_if_due(); });
}

AutoBackupController::Outcome AutoBackupController::run_if_due() {
    if (running_) {
        return Outcome::Busy;
    }
    auto settings = open_settings();
    const QDateTime now = clock_();
    if (!auto_backup_due(read_setting(*settings, Setting::BackupFrequency).toString(),
                         read_setting(*settings, Setting::BackupLastAuto).toString(), now)) {
        return Outcome::NotDue;
    }
    // A restore or an import holds a modal window for as long as it runs.
    if (QApplication::activeModalWidget() != nullptr) {
        // The retry is armed only when a backup is due. The check runs again on timeout, so it
        // repeats each minute until the modal window has closed.
        retry_->start();
        return Outcome::Busy;
    }
    // The event processing below lets the timers fire during the copy; this flag turns such a
    // nested call into Busy instead of a second backup.
    running_ = true;
    const QString destination = QDir(paths_.backups).filePath(auto_backup_file_name(now));
    try {
        // Repaint and keep timers going between the steps of the copy; clicks and keys wait for the
        // end, so nothing else can start on the database while it is being copied.
        const QString written = maintenance_->create_backup(destination, [](const ProgressStep&) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        });
        // The time stored is that of the start, the same one used in the file name, so the length
        // of the copy does not shift the schedule.
        write_setting(*settings, Setting::BackupLastAuto, stored_text(now));
        settings->sync();
        trim_automatic_backups(paths_.backups, read_setting(*settings, Setting::BackupRetention).toInt());
        running_ = false;
        emit backup_made(written);
        return Outcome::Made;
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        log_warning(QStringLiteral("Copia automática fallida: ") + text);
        // BackupLastAuto is left alone when the copy throws, so the backup stays due and the next
        // hourly check tries again.
        write_setting(*settings, Setting::BackupLastFailureAt, stored_text(now));
        write_setting(*settings, Setting::BackupLastFailure, text);
        settings->sync();
        // Cleared before the signal, so that a directly connected slot may call run_if_due again.
        running_ = false;
        emit backup_failed(now, text);
        return Outcome::Failed;
    }
}

}  // namespace almacenario
