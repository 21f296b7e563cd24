/*
 * Writes and reads transfer packages, which are ZIP archives holding a database, its settings as
 * JSON and a JSON manifest. write_package queues the three entries on an archive under a temporary
 * name, lets zip_close do the actual compression, and renames the result to its destination.
 * read_manifest and extract_package open the archive read-only and pass entry contents through
 * read_entry, which enforces a byte limit while inflating. OpenArchive and OpenEntry release the
 * libzip handles when an exception leaves a function. Progress and cancellation during writing
 * travel through a WriteProgress shared by two libzip callbacks.
 */
#include "infrastructure/files/transfer_package_file.h"

#include "domain/errors.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <system_error>

namespace almacenario {
namespace {

using Json = nlohmann::ordered_json;

const char* const DATABASE_ENTRY = "data/almacenario.db";
const char* const SETTINGS_ENTRY = "settings.json";
const char* const MANIFEST_ENTRY = "manifest.json";

const QString NOT_A_PACKAGE = QStringLiteral("El paquete no es un Almacenario completo válido.");
const QString TOO_LARGE =
    QStringLiteral("El paquete es demasiado grande o está comprimido de forma sospechosa.");
const QString DAMAGED = QStringLiteral("El paquete está dañado y no se puede leer.");
const QString COMPRESSING = QStringLiteral("Comprimiendo el paquete…");
const QString EXTRACTING = QStringLiteral("Extrayendo la base de datos del paquete…");

constexpr qint64 CHUNK_BYTES = 1024 * 1024;
constexpr std::int64_t PROGRESS_STEPS = 1000;

[[noreturn]] void write_failed(const QString& detail) {
    throw std::runtime_error(
        QStringLiteral("No se ha podido escribir el paquete: %1").arg(detail).toStdString());
}

// Owns a libzip archive. zip_discard closes it without writing changes, which suits both reading
// and a write that failed. After a successful zip_close the handle is already freed, so the
// pointer must be set to null to keep the destructor from touching it.
struct OpenArchive {
    zip_t* archive = nullptr;
    OpenArchive() = default;
    OpenArchive(const OpenArchive&) = delete;
    OpenArchive& operator=(const OpenArchive&) = delete;
    ~OpenArchive() {
        if (archive != nullptr) {
            zip_discard(archive);
        }
    }
};

// Owns an entry opened for reading. It must be closed before its archive; in read_entry it is a
// local while the archive belongs to the caller, so the order holds by itself.
struct OpenEntry {
    zip_file_t* file = nullptr;
    OpenEntry(const OpenEntry&) = delete;
    OpenEntry& operator=(const OpenEntry&) = delete;
    explicit OpenEntry(zip_file_t* opened) : file(opened) {}
    ~OpenEntry() {
        if (file != nullptr) {
            zip_fclose(file);
        }
    }
};

// Anything that is not a readable ZIP archive is not a package.
void open_for_reading(OpenArchive& opened, const QString& source) {
    int error_code = 0;
    opened.archive = zip_open(QFile::encodeName(source).constData(), ZIP_RDONLY, &error_code);
    if (opened.archive == nullptr) {
        throw ValidationError(NOT_A_PACKAGE);
    }
}

// With flags 0 the name must match exactly, including letter case and folder.
std::optional<zip_uint64_t> locate(zip_t* archive, const char* name) {
    const zip_int64_t index = zip_name_locate(archive, name, 0);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<zip_uint64_t>(index);
}

// Streams the entry at `index` to `sink`, never more than `limit` bytes and never more than the entry
// claims to hold, whatever its deflate stream would inflate to.
template <typename Sink>
void read_entry(zip_t* archive, zip_uint64_t index, std::int64_t limit, const QString& too_large,
                Sink&& sink) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // libzip fills in only the fields it knows and marks them in stat.valid, so the size is used
    // only when its bit is set.
    if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        throw ValidationError(DAMAGED);
    }
    // The size is unsigned in libzip; capping it at INT64_MAX keeps the cast from turning a huge
    // value negative and slipping under the limit.
    const auto declared = static_cast<std::int64_t>(std::min<zip_uint64_t>(stat.size, INT64_MAX));
    // An entry that admits to being too large is refused before it is opened.
    if (declared > limit) {
        throw ValidationError(too_large);
    }
    OpenEntry entry(zip_fopen_index(archive, index, 0));
    if (entry.file == nullptr) {
        throw ValidationError(DAMAGED);
    }
    QByteArray buffer(CHUNK_BYTES, Qt::Uninitialized);
    std::int64_t done = 0;
    while (true) {
        const zip_int64_t read =
            zip_fread(entry.file, buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
        // A checksum that does not match the data also shows up as a read error, once the end of
        // the entry is reached.
        if (read < 0) {
            throw ValidationError(DAMAGED);
        }
        if (read == 0) {
            break;
        }
        done += read;
        // The check comes before the sink sees the chunk. If an entry claims 10 bytes but the
        // first read gives 4096, it is refused with nothing passed on. As declared is within
        // limit, this enforces both.
        if (done > declared) {
            throw ValidationError(too_large);
        }
        sink(buffer.constData(), static_cast<qint64>(read), done, declared);
    }
    // Data that ends early is damaged too; together with the check above, success means exactly
    // the declared number of bytes reached the sink.
    if (done != declared) {
        throw ValidationError(DAMAGED);
    }
}

// The whole entry is collected in memory, so limit also bounds how much is allocated for it.
QByteArray read_json_entry(zip_t* archive, zip_uint64_t index, std::int64_t limit) {
    QByteArray content;
    read_entry(
        archive, index, limit, NOT_A_PACKAGE,
        [&](const char* data, qint64 size, std::int64_t, std::int64_t) { content.append(data, size); });
    return content;
}

Json parse_object(const QByteArray& text) {
    // The last argument turns off exceptions: bad JSON comes back as a discarded value. Valid JSON
    // that is not an object, such as an array, is refused the same way.
    Json parsed = Json::parse(text.constData(), text.constData() + text.size(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw ValidationError(NOT_A_PACKAGE);
    }
    return parsed;
}

// A member that is missing or not a string gives an empty text, so a caller cannot tell the two
// cases apart.
QString text_member(const Json& object, const char* name) {
    const auto found = object.find(name);
    return found != object.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                       : QString();
}

QByteArray dumped(const Json& object) {
    return QByteArray::fromStdString(object.dump(2, ' ', false) + "\n");
}

// Maps a setting to the nearest JSON type, with integers widened to 64 bits, signed or unsigned.
// Types not listed are stored as their text form and so come back as strings.
Json json_value(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return value.toLongLong();
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
            return value.toULongLong();
        case QMetaType::Double:
        case QMetaType::Float:
            return value.toDouble();
        default:
            return value.toString().toStdString();
    }
}

// What libzip reports while it writes the archive, passed on to the progress callback; a callback
// that asks to stop makes libzip give up the archive.
struct WriteProgress {
    const ProgressCallback* progress = nullptr;
    bool cancelled = false;
};

void on_write_progress(zip_t*, double fraction, void* state) {
    auto* tracking = static_cast<WriteProgress*>(state);
    // Once cancelled, the callback is not called again, and an empty callback means the write can
    // never be cancelled.
    if (tracking->cancelled || !*tracking->progress) {
        return;
    }
    try {
        const ProgressStep step{COMPRESSING, static_cast<std::int64_t>(fraction * PROGRESS_STEPS),
                                PROGRESS_STEPS};
        tracking->cancelled = !(*tracking->progress)(step);
    } catch (...) {
        tracking->cancelled = true;  // nothing may be thrown through libzip
    }
}

// libzip asks this while zip_close runs; a result other than 0 makes zip_close fail, which
// write_package then recognises by the cancelled flag.
int on_write_cancel(zip_t*, void* state) {
    return static_cast<WriteProgress*>(state)->cancelled ? 1 : 0;
}

// Takes over source in every case: the archive owns it once zip_file_add succeeds, and after a
// failure it must be freed here. A null source means that creating it failed, and the archive
// holds the reason.
void add_entry(zip_t* archive, const char* name, zip_source_t* source) {
    if (source == nullptr) {
        write_failed(QString::fromUtf8(zip_strerror(archive)));
    }
    const zip_int64_t index = zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        write_failed(QString::fromUtf8(zip_strerror(archive)));
    }
    // Level 0 asks for deflate's default level, not for storing without compression.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

}  // namespace

QByteArray transfer_settings_json(const TransferSettings& settings) {
    Json object = Json::object();
    for (const TransferSetting& setting : settings) {
        // ordered_json keeps the settings in the order given. A repeated key keeps its first
        // position and takes the last value.
        object[setting.key.toStdString()] = json_value(setting.value);
    }
    return dumped(object);
}

QByteArray transfer_manifest_json(const TransferManifest& manifest) {
    Json object = Json::object();
    object["format"] = manifest.format.toStdString();
    object["format_version"] = manifest.format_version;
    object["application_version"] = manifest.application_version.toStdString();
    object["created_at"] = manifest.created_at.toStdString();
    return dumped(object);
}

TransferSettings parse_transfer_settings(const QByteArray& json) {
    const Json object = parse_object(json);
    TransferSettings settings;
    // Rebuilds the settings in file order. The JSON type decides the QVariant type, so an integer
    // saved from an int returns as a 64-bit one. Null, arrays and nested objects have no
    // counterpart here and are skipped without an error.
    for (const auto& [key, value] : object.items()) {
        QVariant converted;
        if (value.is_boolean()) {
            converted = value.get<bool>();
        } else if (value.is_number_unsigned()) {
            converted = QVariant::fromValue(value.get<qulonglong>());
        } else if (value.is_number_integer()) {
            converted = QVariant::fromValue(value.get<qlonglong>());
        } else if (value.is_number_float()) {
            converted = value.get<double>();
        } else if (value.is_string()) {
            converted = QString::fromStdString(value.get<std::string>());
        } else {
            continue;
        }
        settings.push_back({QString::fromStdString(key), converted});
    }
    return settings;
}

// Only the JSON shape is enforced. Members that are absent or of the wrong type leave an empty
// text or the default version, and it is up to the caller to judge the format and version.
TransferManifest parse_transfer_manifest(const QByteArray& json) {
    const Json object = parse_object(json);
    TransferManifest manifest;
    manifest.format = text_member(object, "format");
    const auto version = object.find("format_version");
    if (version != object.end() && version->is_number_integer()) {
        manifest.format_version = version->get<int>();
    }
    manifest.application_version = text_member(object, "application_version");
    manifest.created_at = text_member(object, "created_at");
    return manifest;
}

// The limits apply to reading only; write_package does not consult them.
ZipTransferPackage::ZipTransferPackage(TransferPackageLimits limits) : limits_(limits) {}

void ZipTransferPackage::write_package(const QString& destination, const QString& database_file,
                                       const TransferSettings& settings, const TransferManifest& manifest,
                                       const ProgressCallback& progress) {
    const QFileInfo target(destination);
    QDir().mkpath(target.absolutePath());
    // The temporary file sits in the destination's folder, so the final rename stays within one
    // file system. QTemporaryFile removes it when the function ends, which cleans up after every
    // failure; after the rename that name no longer exists.
    QTemporaryFile reserved(
        QDir(target.absolutePath())
            .filePath(QStringLiteral(".") + target.fileName() + QStringLiteral(".XXXXXX")));
    if (!reserved.open()) {
        write_failed(reserved.errorString());
    }
    const QString temporary = reserved.fileName();
    reserved.close();

    OpenArchive opened;
    int error_code = 0;
    // ZIP_TRUNCATE ignores what the file holds, so the empty file just reserved is not examined as
    // an archive.
    opened.archive = zip_open(QFile::encodeName(temporary).constData(), ZIP_TRUNCATE, &error_code);
    if (opened.archive == nullptr) {
        // There is no archive to ask for a message when opening fails, so the text is built from
        // the bare error code.
        zip_error_t error;
        zip_error_init_with_code(&error, error_code);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        write_failed(text);
    }
    // libzip reads the sources when the archive is closed: the texts live until then.
    const QByteArray settings_text = transfer_settings_json(settings);
    const QByteArray manifest_text = transfer_manifest_json(manifest);
    // Start 0 and length -1 mean the whole file. The database is read only during zip_close, so it
    // must stay in place and unchanged until then.
    add_entry(opened.archive, DATABASE_ENTRY,
              zip_source_file(opened.archive, QFile::encodeName(database_file).constData(), 0, -1));
    // The last argument 0 leaves ownership of the bytes with the QByteArray; libzip will not free
    // them.
    add_entry(opened.archive, SETTINGS_ENTRY,
              zip_source_buffer(opened.archive, settings_text.constData(),
                                static_cast<zip_uint64_t>(settings_text.size()), 0));
    add_entry(opened.archive, MANIFEST_ENTRY,
              zip_source_buffer(opened.archive, manifest_text.constData(),
                                static_cast<zip_uint64_t>(manifest_text.size()), 0));

    WriteProgress tracking{&progress};
    // The precision 0.01 limits the reports to steps of about one percent. Both callbacks hold a
    // pointer to tracking, which therefore has to outlive zip_close.
    zip_register_progress_callback_with_state(opened.archive, 0.01, on_write_progress, nullptr, &tracking);
    zip_register_cancel_callback_with_state(opened.archive, on_write_cancel, nullptr, &tracking);
    // This call reads the sources, compresses them and writes the file, so errors from any of
    // these appear here. After a failure the archive still exists and OpenArchive discards it.
    if (zip_close(opened.archive) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(opened.archive));
        if (tracking.cancelled) {
            throw OperationCancelledError();
        }
        write_failed(text);
    }
    opened.archive = nullptr;
    std::error_code renamed;
    // Unlike QFile::rename, this replaces an existing destination, so an older package stays there
    // until the new one is complete.
    std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), renamed);
    if (renamed) {
        write_failed(QString::fromStdString(renamed.message()));
    }
}

TransferManifest ZipTransferPackage::read_manifest(const QString& source) {
    OpenArchive opened;
    open_for_reading(opened, source);
    const std::optional<zip_uint64_t> manifest = locate(opened.archive, MANIFEST_ENTRY);
    // The database entry only has to be present; its contents are not read, which keeps this quick
    // for large packages.
    if (!manifest || !locate(opened.archive, DATABASE_ENTRY)) {
        throw ValidationError(NOT_A_PACKAGE);
    }
    return parse_transfer_manifest(read_json_entry(opened.archive, *manifest, limits_.max_json_bytes));
}

TransferSettings ZipTransferPackage::extract_package(const QString& source,
                                                     const QString& database_destination,
                                                     const ProgressCallback& progress) {
    OpenArchive opened;
    open_for_reading(opened, source);
    const std::optional<zip_uint64_t> database = locate(opened.archive, DATABASE_ENTRY);
    if (!database) {
        throw ValidationError(NOT_A_PACKAGE);
    }
    TransferSettings settings;
    // Settings are optional, and without the entry the result is an empty list. They are parsed
    // before the output is opened, so malformed settings leave the destination file untouched.
    if (const std::optional<zip_uint64_t> stored = locate(opened.archive, SETTINGS_ENTRY)) {
        settings = parse_transfer_settings(read_json_entry(opened.archive, *stored, limits_.max_json_bytes));
    }

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(opened.archive, *database, 0, &stat) != 0 || (stat.valid & ZIP_STAT_COMP_SIZE) == 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0) {
        throw ValidationError(DAMAGED);
    }
    // The compressed size comes from the archive's directory, which anyone can write: the entry's data
    // cannot be larger than the package itself, so that bounds it.
    const auto package_bytes = static_cast<zip_uint64_t>(std::max<qint64>(QFileInfo(source).size(), 0));
    // The smaller of the claimed size and the real file size counts: a claim of 1 GB in a 2 MB
    // package is treated as 2 MB.
    const auto compressed =
        static_cast<std::int64_t>(std::min<zip_uint64_t>(std::min(stat.comp_size, package_bytes), INT64_MAX));
    // Past the free allowance, the bytes written may not outgrow the compressed size by more than the
    // ratio; the declared size is checked the same way, and neither is trusted alone.
    const std::int64_t ratio_bound =
        std::max(limits_.ratio_free_bytes, compressed > INT64_MAX / limits_.max_compression_ratio
                                               ? INT64_MAX
                                               : compressed * limits_.max_compression_ratio);
    const std::int64_t limit = std::min(limits_.max_database_bytes, ratio_bound);

    QFile output(database_destination);
    // From here on any earlier contents of the destination are lost, which is why the checks that
    // need no output come first.
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error(
            QStringLiteral("No se puede escribir %1: %2")
                .arg(QDir::toNativeSeparators(database_destination), output.errorString())
                .toStdString());
    }
    try {
        // Chunks go straight to disk, so memory use does not grow with the database. An exception
        // from the sink passes through read_entry, which closes the entry, to the catch below.
        read_entry(opened.archive, *database, limit, TOO_LARGE,
                   [&](const char* data, qint64 size, std::int64_t done, std::int64_t total) {
                       if (output.write(data, size) != size) {
                           throw std::runtime_error(
                               QStringLiteral("No se puede escribir %1: %2")
                                   .arg(QDir::toNativeSeparators(database_destination), output.errorString())
                                   .toStdString());
                       }
                       report_progress(progress, {EXTRACTING, done, total});
                   });
        // QFile buffers its writes, so a full disk may only show when flushing; without this check
        // a cut-off database could be reported as a success.
        if (!output.flush()) {
            throw std::runtime_error(output.errorString().toStdString());
        }
        output.close();
    } catch (...) {
        // remove closes the file and deletes it, so a failed extraction leaves no partial database
        // behind. The exception then goes on unchanged.
        output.remove();
        throw;
    }
    return settings;
}

}  // namespace almacenario
