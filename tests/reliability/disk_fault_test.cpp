/*
 * Puts a database where writes must fail and checks two results: the user sees one exact message,
 * and the file keeps its content. The first test leaves the work to the external writer driver and
 * only judges the report it prints; the second takes write permission away from a temporary folder
 * and writes from this process. Each skips itself where its fault cannot be produced.
 */
#include "domain/errors.h"
#include "infrastructure/database/database.h"
#include "reliability/writer_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace almacenario::testing {
namespace {

const QString FULL_MESSAGE = QStringLiteral(
    "No queda espacio en el disco para guardar los datos. Libera espacio e inténtalo de nuevo.");
const QString READ_ONLY_MESSAGE = QStringLiteral(
    "No se puede escribir en la base de datos porque el archivo o su carpeta son de solo lectura.");

QByteArray bytes_of(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The driver mounts a 2 MiB tmpfs in a mount namespace of its own (so nothing outlives it), fills it,
// and then mounts it read-only; it reports what the program said and whether the file kept its data.
TEST(DiskFaults, FullFileSystemAndReadOnlyFolderFailClearlyAndKeepTheFile) {
    QTemporaryDir mount_point;
    const QString output = run_writer({QStringLiteral("disk-faults"), mount_point.path()});
    if (output.startsWith(QLatin1String("skip"))) {
        GTEST_SKIP() << "a small file system cannot be mounted here (" << output.trimmed().toStdString()
                     << ")";
    }
    // Each report line is cut at its first space: "full-recovered none" becomes key
    // "full-recovered" with value "none", and a message with spaces stays whole in the value. A
    // key the driver did not print reads as an empty string, which fails the comparisons below.
    QMap<QString, QString> found;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        found[line.section(QLatin1Char(' '), 0, 0)] = line.section(QLatin1Char(' '), 1);
    }
    EXPECT_EQ(found.value(QStringLiteral("full")).toStdString(), FULL_MESSAGE.toStdString());
    EXPECT_EQ(found.value(QStringLiteral("full-unchanged")), QStringLiteral("yes"));
    EXPECT_EQ(found.value(QStringLiteral("full-recovered")), QStringLiteral("none"))
        << "no write once space is free";
    const QString read_only = found.value(QStringLiteral("readonly-open"));
    EXPECT_EQ(read_only.toStdString(), READ_ONLY_MESSAGE.toStdString());
    EXPECT_EQ(found.value(QStringLiteral("readonly-unchanged")), QStringLiteral("yes"));
    report_figures(QStringLiteral("disk: full=\"%1\" read_only=\"%2\" file_unchanged=%3")
                       .arg(found.value(QStringLiteral("full")), read_only,
                            found.value(QStringLiteral("readonly-unchanged"))));
}

// Without mount rights the read-only folder is made with file permissions (which root ignores).
TEST(DiskFaults, FolderWithoutWritePermissionFailsClearlyAndKeepsTheFile) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root writes regardless of permissions; the mounted read-only folder covers this";
    }
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("almacenario.db"));
    run_writer({QStringLiteral("setup"), path});
    const QByteArray before = bytes_of(path);
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    // The folder loses write permission too because SQLite creates its journal files beside the
    // database. It keeps the execute bit, without which the path could not be resolved at all.
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QString message;
    // Either the opening or the insert may raise the error. If neither does, the message stays
    // empty and the comparison below fails.
    try {
        auto database = initialize_database(path);
        database->write([](Connection& c) {
            c.execute(QStringLiteral(
                "INSERT INTO movements (material_id, movement_type, delta) VALUES (1, 'entrada', 1)"));
        });
    } catch (const StorageError& error) {
        message = error.user_message();
    }
    // Write permission on the folder has to come back before the test ends, or QTemporaryDir could
    // not delete the file in it.
    QFile::setPermissions(folder.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(message.toStdString(), READ_ONLY_MESSAGE.toStdString());
    EXPECT_EQ(bytes_of(path), before);
}

}  // namespace
}  // namespace almacenario::testing
