#include "infrastructure/files/rotating_log.h"

#include <QDir>
#include <stdexcept>

namespace almacenario {

RotatingLog::RotatingLog(QString path, qint64 max_bytes, int backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count) {
    if (!open()) {
        throw std::runtime_error(QStringLiteral("No se puede abrir el archivo de registro %1: %2")
                                     .arg(QDir::toNativeSeparators(path_), file_.errorString())
                                     .toStdString());
    }
}

bool RotatingLog::open() {
    file_.setFileName(path_);
    // The log may hold names and paths of the user's data: readable by the user only, whatever the umask
    // (also a file an older version left readable by everybody).
    constexpr auto owner_only = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append, owner_only)) {
        return false;
    }
    file_.setPermissions(owner_only);
    size_ = file_.size();
    return true;
}

QString RotatingLog::backup_name(int number) const {
    return path_ + QLatin1Char('.') + QString::number(number);
}

void RotatingLog::rotate() {
    file_.close();
    if (backup_count_ > 0) {
        for (int number = backup_count_ - 1; number >= 1; --number) {
            const QString source = backup_name(number);
            if (QFile::exists(source)) {
                QFile::remove(backup_name(number + 1));
                QFile::rename(source, backup_name(number + 1));
            }
        }
        QFile::remove(backup_name(1));
        QFile::rename(path_, backup_name(1));
    } else {
        QFile::remove(path_);
    }
    // If the rename failed the old file is simply appended to: losing records would be worse than a long
    // file.
    open();
}

bool RotatingLog::write(const QByteArray& record) {
    if (!file_.isOpen() && !open()) {
        return false;
    }
    // An empty file is never rotated, so a single record larger than the limit cannot rotate for ever.
    if (size_ > 0 && size_ + record.size() >= max_bytes_) {
        rotate();
        if (!file_.isOpen()) {
            return false;
        }
    }
    const qint64 written = file_.write(record);
    file_.flush();
    if (written > 0) {
        size_ += written;
    }
    return written == record.size();
}

}  // namespace almacenario
