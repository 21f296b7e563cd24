#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace almacenario {

struct ArchiveEntry {
    QString name;  // path inside the archive, '/' separated
    QByteArray content;
};

// Writes a deflate-compressed ZIP archive.
class SupportArchivePort {
public:
    virtual ~SupportArchivePort() = default;

    // Written to a temporary file beside `destination` and renamed over it, so a failure leaves an
    // earlier file as it was. Throws std::runtime_error with a Spanish message on failure.
    virtual void write_archive(const QString& destination, const std::vector<ArchiveEntry>& entries) = 0;
};

}  // namespace almacenario
