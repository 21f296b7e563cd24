/*
 * Writes a ZIP in two stages: libzip builds it in a hidden temporary file in the destination's
 * directory, and a rename then puts it in place. A failure before the rename therefore leaves an
 * existing destination untouched. Errors are thrown as std::runtime_error carrying the text of Qt,
 * libzip or the system.
 */
#include "infrastructure/files/zip_archive_writer.h"

#include <zip.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace almacenario {
namespace {

[[noreturn]] void fail(const QString& detail) {
    throw std::runtime_error(
        QStringLiteral("No se ha podido escribir el archivo ZIP: %1").arg(detail).toStdString());
}

// Copies the text, so it must be called before zip_discard frees the archive that holds it.
QString zip_message(zip_t* archive) {
    return QString::fromUtf8(zip_strerror(archive));
}

}  // namespace

void ZipArchiveWriter::write_archive(const QString& destination, const std::vector<ArchiveEntry>& entries) {
    const QFileInfo target(destination);
    QTemporaryFile reserved(
        QDir(target.absolutePath())
            .filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!reserved.open()) {
        fail(reserved.errorString());
    }
    // Closing keeps the file on disk; `reserved` stays in scope so that its destructor removes the
    // file on an early exit.
    const QString temporary = reserved.fileName();
    reserved.close();

    int error_code = 0;
    zip_t* archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_TRUNCATE, &error_code);
    if (archive == nullptr) {
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        fail(text);
    }
    // libzip reads the buffers when the archive is closed: keep them alive until then.
    std::vector<QByteArray> contents;
    contents.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        contents.push_back(entry.content);
        const QByteArray& data = contents.back();
        // The last argument, 0, leaves the buffer's ownership with `contents`; libzip will not
        // free it.
        zip_source_t* source =
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (source == nullptr) {
            const QString text = zip_message(archive);
            zip_discard(archive);
            fail(text);
        }
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry. The archive owns the
        // source only once this succeeds, hence the zip_source_free on failure.
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), source,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            const QString text = zip_message(archive);
            zip_source_free(source);
            zip_discard(archive);
            fail(text);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (entries.empty()) {
        // libzip writes no file for an empty archive; an empty ZIP is still a valid answer.
        zip_discard(archive);
        QFile empty(temporary);
        // The end-of-central-directory record alone: 4 signature bytes plus 18 zero bytes make the
        // 22 checked here.
        if (!empty.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            empty.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) != 22) {
            fail(empty.errorString());
        }
        empty.close();
    } else if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so its message can still be read before
        // discarding it.
        const QString text = zip_message(archive);
        zip_discard(archive);
        QFile::remove(temporary);
        fail(text);
    }
    std::error_code renamed;
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), renamed);
    if (renamed) {
        QFile::remove(temporary);
        fail(QString::fromStdString(renamed.message()));
    }
}

}  // namespace almacenario
