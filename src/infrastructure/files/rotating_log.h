#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace almacenario {

// Appends records to a file and, before a record would make the file reach `max_bytes`, renames it to
// ".1" (older copies move up to ".2" … `backup_count`, the oldest is deleted) and starts a new one.
class RotatingLog {
public:
    static constexpr qint64 DEFAULT_MAX_BYTES = 1'500'000;
    static constexpr int DEFAULT_BACKUP_COUNT = 4;

    // Opens (or creates) the file for appending; throws std::runtime_error when it cannot.
    explicit RotatingLog(QString path, qint64 max_bytes = DEFAULT_MAX_BYTES,
                         int backup_count = DEFAULT_BACKUP_COUNT);

    RotatingLog(const RotatingLog&) = delete;
    RotatingLog& operator=(const RotatingLog&) = delete;

    const QString& path() const { return path_; }

    // Writes one complete record (terminator included) and flushes it; false when it could not be written.
    bool write(const QByteArray& record);

private:
    bool open();
    void rotate();
    QString backup_name(int number) const;

    QString path_;
    qint64 max_bytes_;
    int backup_count_;
    QFile file_;
    qint64 size_ = 0;
};

}  // namespace almacenario
