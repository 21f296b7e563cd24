/*
 * Writes archives with the zip writer and inspects them with the external unzip program, so the
 * result is judged by an independent reader. One test covers overwriting, compression, integrity
 * and a write that fails.
 */
#include "infrastructure/files/zip_archive_writer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// With -p, unzip sends just the entry's bytes to standard output, so they can be compared
// directly.
QByteArray read_entry(const QString& archive, const QString& entry) {
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), archive, entry});
    unzip.waitForFinished();
    return unzip.readAllStandardOutput();
}

TEST(ZipArchiveWriter, ReplacesAnEarlierArchiveAndLeavesNothingBehindWhenWritingFails) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("soporte.zip"));
    ZipArchiveWriter writer;
    writer.write_archive(path, {{QStringLiteral("a.txt"), QByteArray("primera")}});
    writer.write_archive(path, {{QStringLiteral("a.txt"), QByteArray(5000, 'x')},
                                {QStringLiteral("logs/b.log"), QByteArray("línea\n")}});
    EXPECT_EQ(read_entry(path, QStringLiteral("a.txt")), QByteArray(5000, 'x'));
    EXPECT_EQ(read_entry(path, QStringLiteral("logs/b.log")), QByteArray("línea\n"));
    EXPECT_LT(QFile(path).size(), 1000) << "entries are compressed";

    // -t makes unzip verify each entry's checksum; a non-zero exit code means it found a problem.
    QProcess test;
    test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), path});
    test.waitForFinished();
    EXPECT_EQ(test.exitCode(), 0) << test.readAllStandardOutput().constData();

    // The folder "falta" does not exist, so the archive cannot be created there.
    EXPECT_THROW(writer.write_archive(folder.filePath(QStringLiteral("falta/soporte.zip")),
                                      {{QStringLiteral("a.txt"), QByteArray("x")}}),
                 std::runtime_error);
    // Hidden files are listed too, so a leftover temporary file would show up.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("soporte.zip")});
}

}  // namespace
}  // namespace almacenario
