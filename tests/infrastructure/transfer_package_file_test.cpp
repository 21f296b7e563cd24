/*
 * Checks the zip transfer package as writer and as reader. Packages it writes are opened by
 * Python's zipfile and json, then read back by the class itself and compared. For input it would
 * not produce, archives are crafted entry by entry or altered byte by byte, and both the message
 * and the files left on disk are checked. The same rule runs through all of it: a refused or
 * cancelled operation leaves no partial file, and a successful extraction writes just the one
 * destination. Work happens in temporary folders that are removed afterwards.
 */
#include "infrastructure/files/transfer_package_file.h"

#include "domain/errors.h"
#include "support/crafted_zip.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace almacenario {
namespace {

using testing::craft_zip;
using testing::CraftedEntry;
using testing::manifest_of;

// Exact texts the reader raises. Tests use them to tell apart a file of the wrong shape, one past
// the limits, and one whose compressed data is broken.
const QString NOT_A_PACKAGE = QStringLiteral("El paquete no es un Almacenario completo válido.");
const QString TOO_LARGE =
    QStringLiteral("El paquete es demasiado grande o está comprimido de forma sospechosa.");
const QString DAMAGED = QStringLiteral("El paquete está dañado y no se puede leer.");

// The creation time is a fixed string, so the JSON written to the package can be compared
// literally.
const TransferManifest MANIFEST{.format = TRANSFER_PACKAGE_FORMAT,
                                .format_version = TRANSFER_PACKAGE_FORMAT_VERSION,
                                .application_version = QStringLiteral("1.2.0"),
                                .created_at = QStringLiteral("2025-01-31T08:45:00.123000")};

// A file that cannot be opened gives an empty array, the same as an empty file, so callers compare
// against contents known not to be empty.
QByteArray file_bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The assertion leaves only this helper: the calling test is marked as failed but carries on. The
// file is flushed and closed when it goes out of scope.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Every file below `folder`, relative to it.
QStringList files_below(const QString& folder) {
    QStringList found;
    // Hidden files are included so that a leftover temporary file with a dotted name would show
    // up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        found << QDir(folder).relativeFilePath(it.next());
    }
    // Directory order is not defined, so sorting makes the list comparable.
    found.sort();
    return found;
}

// The package under test here uses the default limits; the test for bounds builds its own reader.
class ZipTransferPackageTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return folder_.filePath(name); }

    QTemporaryDir folder_;
    ZipTransferPackage package_;
};

TEST_F(ZipTransferPackageTest, WritesAZipThatPythonReadsWithIndentedUtf8JsonAndReadsItBack) {
    // 15 bytes of header text plus 200000 of filling, so the entry length printed by Python must
    // be 200015.
    const QByteArray database = QByteArray("SQLite format 3") + QByteArray(200000, 'd');
    write_file(path(QStringLiteral("almacenario.db")), database);
    // Mixes text, a number, a boolean and non-ASCII text, in an order that is not alphabetical, so
    // that losing a type or the order on the way back would be noticed.
    const TransferSettings settings = {{QStringLiteral("ui/language"), QStringLiteral("fr")},
                                       {QStringLiteral("general/decimals"), 3},
                                       {QStringLiteral("updates/check_on_start"), true},
                                       {QStringLiteral("general/default_vat"), QStringLiteral("10.5")},
                                       {QStringLiteral("otro/nombre"), QStringLiteral("Almacén Ñandú")}};
    const QString package = path(QStringLiteral("Completo.kvalm"));
    std::vector<std::int64_t> steps;
    // Returning true lets the write go on; false cancels it, as the next test does.
    package_.write_package(package, path(QStringLiteral("almacenario.db")), settings, MANIFEST,
                           [&](const ProgressStep& step) {
                               steps.push_back(step.done);
                               return true;
                           });
    EXPECT_FALSE(steps.empty());

    // Python's own zipfile and json decide what the file is.
    QProcess python;
    // The script prints seven lines, and the checks below address them by position: a print added
    // in the middle shifts all later ones.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import json, sys, zipfile\n"
             "z = zipfile.ZipFile(sys.argv[1])\n"
             "assert z.testzip() is None\n"
             "print(sorted(i.filename for i in z.infolist()))\n"
             "print(all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist()))\n"
             "m = z.read('manifest.json').decode('utf-8')\n"
             "s = z.read('settings.json').decode('utf-8')\n"
             "print(json.dumps(json.loads(m), sort_keys=True, ensure_ascii=False))\n"
             "print(json.dumps(json.loads(s), sort_keys=True, ensure_ascii=False))\n"
             "print(s.splitlines()[1].startswith('  \"') and not s.splitlines()[1].startswith('   '))\n"
             "print('Ñandú' in s and '\\\\u' not in s)\n"
             "print(len(z.read('data/almacenario.db')))\n"),
         package});
    ASSERT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The final line break leaves one more, empty, element after the split, hence at least seven
    // rather than exactly seven.
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("['data/almacenario.db', 'manifest.json', 'settings.json']"));
    EXPECT_EQ(lines[1], QStringLiteral("True"));
    // Python sorts the keys before printing, so this compares contents and not the order in which
    // the writer put them.
    EXPECT_EQ(lines[2], QStringLiteral("{\"application_version\": \"1.2.0\", \"created_at\": "
                                       "\"2025-01-31T08:45:00.123000\", \"format\": "
                                       "\"kestrova-almacenario-transfer\", \"format_version\": 1}"));
    EXPECT_EQ(lines[3], QStringLiteral("{\"general/decimals\": 3, \"general/default_vat\": \"10.5\", "
                                       "\"otro/nombre\": \"Almacén Ñandú\", \"ui/language\": \"fr\", "
                                       "\"updates/check_on_start\": true}"));
    EXPECT_EQ(lines[4], QStringLiteral("True")) << "indented by two spaces";
    EXPECT_EQ(lines[5], QStringLiteral("True")) << "non-ASCII kept as it is";
    EXPECT_EQ(lines[6], QString::number(database.size()));

    EXPECT_EQ(package_.read_manifest(package).format, TRANSFER_PACKAGE_FORMAT);
    EXPECT_EQ(package_.read_manifest(package).created_at, MANIFEST.created_at);
    const QString extracted = path(QStringLiteral("extraida.db"));
    const TransferSettings read_back = package_.extract_package(package, extracted, {});
    EXPECT_EQ(file_bytes(extracted), database);
    ASSERT_EQ(read_back.size(), settings.size());
    for (std::size_t i = 0; i < settings.size(); ++i) {
        EXPECT_EQ(read_back[i].key, settings[i].key);
        // Compared as text because JSON has one number type, so the 3 may return in a different
        // numeric type than it left.
        EXPECT_EQ(read_back[i].value.toString(), settings[i].value.toString())
            << settings[i].key.toStdString();
    }
    // The text comparison cannot tell true from the string "true", so the type is checked
    // separately. Index 2 is updates/check_on_start.
    EXPECT_EQ(read_back[2].value.typeId(), QMetaType::Bool);
}

TEST_F(ZipTransferPackageTest, AFailedWriteLeavesNoPartialPackageAndKeepsAnEarlierOne) {
    write_file(path(QStringLiteral("almacenario.db")), QByteArray(1000, 'd'));
    const QString package = path(QStringLiteral("Completo.kvalm"));
    package_.write_package(package, path(QStringLiteral("almacenario.db")), {}, MANIFEST, {});
    // Taken after a successful write, as the reference for what must survive the failed one.
    const QByteArray earlier = file_bytes(package);

    // The database copy vanished before the package was written.
    EXPECT_THROW(package_.write_package(package, path(QStringLiteral("falta.db")), {}, MANIFEST, {}),
                 std::runtime_error);
    // Same path, missing source: the earlier package must be kept byte for byte, so the target
    // cannot be truncated before the new contents are complete.
    EXPECT_EQ(file_bytes(package), earlier);
    // Asked to stop while compressing.
    EXPECT_THROW(
        package_.write_package(path(QStringLiteral("Otro.kvalm")), path(QStringLiteral("almacenario.db")), {},
                               MANIFEST, [](const ProgressStep&) { return false; }),
        OperationCancelledError);
    // Neither Otro.kvalm nor any temporary file remains. The uppercase name sorts first because
    // the comparison is case-sensitive.
    EXPECT_EQ(files_below(folder_.path()),
              (QStringList{QStringLiteral("Completo.kvalm"), QStringLiteral("almacenario.db")}));
}

// Packages this program never writes: each is refused with the reader's message, or its extra parts are
// ignored, and nothing is written outside the one destination file.
TEST_F(ZipTransferPackageTest, CraftedPackagesAreRefusedOrReadOnlyForTheirDatabase) {
    const QByteArray manifest = manifest_of(TRANSFER_PACKAGE_FORMAT);
    const CraftedEntry database{QStringLiteral("data/almacenario.db"), QByteArray("SQLite format 3 datos")};
    const CraftedEntry good_manifest{QStringLiteral("manifest.json"), manifest};
    struct Case {
        const char* name;
        std::vector<CraftedEntry> entries;
        QString manifest_error;  // what read_manifest says; empty: it reads the manifest
        QString extract_error;   // what extract_package says; empty: it extracts the database
    };
    // The two calls have different demands. read_manifest refuses a package without a database
    // even when the manifest is good, while extract_package works without a readable manifest but
    // refuses broken settings. A caller that needs the manifest checked must therefore call
    // read_manifest as well. The oversized manifest is 2 MiB long.
    const std::vector<Case> cases = {
        {"no manifest", {database}, NOT_A_PACKAGE, {}},
        {"no database", {good_manifest}, NOT_A_PACKAGE, NOT_A_PACKAGE},
        {"database under another name",
         {good_manifest, {QStringLiteral("almacenario.db"), "x"}},
         NOT_A_PACKAGE,
         NOT_A_PACKAGE},
        {"manifest not JSON", {database, {QStringLiteral("manifest.json"), "{format"}}, NOT_A_PACKAGE, {}},
        {"manifest a JSON list", {database, {QStringLiteral("manifest.json"), "[1, 2]"}}, NOT_A_PACKAGE, {}},
        {"settings not JSON",
         {database, good_manifest, {QStringLiteral("settings.json"), "{\"ui/language\": "}},
         {},
         NOT_A_PACKAGE},
        {"oversized manifest",
         {database, {QStringLiteral("manifest.json"), {}, 2 * 1024 * 1024}},
         NOT_A_PACKAGE,
         {}},
        {"extra entries with escaping names",
         {database,
          good_manifest,
          {QStringLiteral("../fuera.txt"), "fuera"},
          {QStringLiteral("/tmp/absoluta.txt"), "absoluta"},
          {QStringLiteral("data/../../dentro.db"), "x"},
          {QStringLiteral("data/almacenario.db/../../x"), "x"}},
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so files left by one cannot hide or fake the result of the
        // next.
        QTemporaryDir work;
        const QString package = work.filePath(QStringLiteral("p.kvalm"));
        ASSERT_TRUE(craft_zip(package, c.entries));
        // Stays empty if nothing is thrown, which is how the table spells success.
        QString manifest_error;
        try {
            package_.read_manifest(package);
        } catch (const ValidationError& error) {
            manifest_error = error.message();
        }
        EXPECT_EQ(manifest_error, c.manifest_error);

        // The destination sits one level down on purpose: a name such as ../fuera.txt resolved
        // from there would land in the work folder, where the listing below would reveal it.
        QDir(work.path()).mkdir(QStringLiteral("out"));
        const QString destination = work.filePath(QStringLiteral("out/almacenario.db"));
        QString extract_error;
        try {
            package_.extract_package(package, destination, {});
        } catch (const ValidationError& error) {
            extract_error = error.message();
        }
        EXPECT_EQ(extract_error, c.extract_error);
        // Only files are listed, so the empty out folder does not appear after a refusal.
        const QStringList expected =
            c.extract_error.isEmpty()
                ? QStringList{QStringLiteral("out/almacenario.db"), QStringLiteral("p.kvalm")}
                : QStringList{QStringLiteral("p.kvalm")};
        EXPECT_EQ(files_below(work.path()), expected);
        if (c.extract_error.isEmpty()) {
            EXPECT_EQ(file_bytes(destination), QByteArray("SQLite format 3 datos"));
        }
    }
    // The absolute name points outside the work folder, so the listing cannot see it and it needs
    // its own check.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/absoluta.txt")));
}

// The bounds are set small through the limits, so a few megabytes of zeros are enough to cross
// them. Limits a case does not name keep their defaults.
TEST_F(ZipTransferPackageTest, ADatabaseThatInflatesPastTheBoundsIsRefusedAndNotLeftBehind) {
    const CraftedEntry manifest{QStringLiteral("manifest.json"), manifest_of(TRANSFER_PACKAGE_FORMAT)};
    struct Case {
        const char* name;
        TransferPackageLimits limits;
        qint64 zeros;
        QString error;
        bool claims_large_compressed_size = false;  // the directory lies, to loosen the ratio bound
    };
    // The last two kinds of case differ only in ratio_free_bytes: the same 4 MiB of zeros is
    // refused when 256 KiB are exempt from the ratio and accepted when 8 MiB are.
    const std::vector<Case> cases = {
        {"past the size bound", {.max_database_bytes = 1024 * 1024}, 8 * 1024 * 1024, TOO_LARGE},
        {"past the ratio bound",
         {.ratio_free_bytes = 256 * 1024, .max_compression_ratio = 50},
         4 * 1024 * 1024,
         TOO_LARGE},
        {"past the ratio bound with a false compressed size",
         {.ratio_free_bytes = 256 * 1024, .max_compression_ratio = 50},
         4 * 1024 * 1024,
         TOO_LARGE,
         true},
        {"under both bounds",
         {.ratio_free_bytes = 8 * 1024 * 1024, .max_compression_ratio = 50},
         4 * 1024 * 1024,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir work;
        const QString package = work.filePath(QStringLiteral("bomba.kvalm"));
        ASSERT_TRUE(craft_zip(package, {manifest, {QStringLiteral("data/almacenario.db"), {}, c.zeros}}));
        // Proves the premise of the ratio cases: 4 MiB in under 64 KiB is a ratio above 64, past
        // the bound of 50.
        ASSERT_LT(QFile(package).size(), 64 * 1024);
        if (c.claims_large_compressed_size) {
            QByteArray bytes = file_bytes(package);
            const QByteArray name = QByteArrayLiteral("data/almacenario.db");
            // Looks for the central directory record of the database. In the zip format such a
            // record starts with this signature, and its file name follows 46 fixed bytes. Records
            // for other entries are skipped by searching on from just after their signature.
            qsizetype header = bytes.indexOf(QByteArrayLiteral("PK\x01\x02"));
            while (header >= 0 && bytes.mid(header + 46, name.size()) != name) {
                header = bytes.indexOf(QByteArrayLiteral("PK\x01\x02"), header + 4);
            }
            ASSERT_GE(header, 0);
            // Little-endian 0x7fffffff, one byte short of 2 GiB, written over the compressed size
            // at offset 20 of the record. Measured against it, 4 MiB would give a ratio far below
            // 1, so the reader can refuse this package only by not relying on the declared size.
            const char two_gib[4] = {'\xff', '\xff', '\xff', '\x7f'};
            bytes.replace(header + 20, 4, QByteArray(two_gib, 4));
            write_file(package, bytes);
        }
        const QString destination = work.filePath(QStringLiteral("almacenario.db"));
        ZipTransferPackage reader(c.limits);
        EXPECT_EQ(testing::error_message<ValidationError>(
                      [&] { reader.extract_package(package, destination, {}); }),
                  c.error);
        // The destination exists exactly when extraction succeeded; data already inflated before
        // the bound was hit must be gone.
        EXPECT_EQ(QFile::exists(destination), c.error.isEmpty());
    }
}

TEST_F(ZipTransferPackageTest, ADamagedDatabaseEntryIsRefused) {
    write_file(path(QStringLiteral("almacenario.db")), QByteArray(300000, 'd') + QByteArray(300000, 'e'));
    const QString package = path(QStringLiteral("Completo.kvalm"));
    package_.write_package(package, path(QStringLiteral("almacenario.db")), {}, MANIFEST, {});
    QByteArray bytes = file_bytes(package);
    // Inside the compressed database: the entry's data begins after its 30-byte local header and name.
    const qsizetype inside = 30 + qsizetype(std::strlen("data/almacenario.db")) + 200;
    for (qsizetype i = inside; i < inside + 64; ++i) {
        // XOR with a non-zero value changes every one of the 64 bytes, whatever it was.
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
    }
    write_file(package, bytes);
    EXPECT_EQ(testing::error_message<ValidationError>(
                  [&] { package_.extract_package(package, path(QStringLiteral("extraida.db")), {}); }),
              DAMAGED);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("extraida.db"))));
    // A file that is no zip at all gets the message for a wrong package, not the one for damage.
    write_file(path(QStringLiteral("texto.kvalm")), "no es un zip");
    EXPECT_EQ(testing::error_message<ValidationError>(
                  [&] { package_.read_manifest(path(QStringLiteral("texto.kvalm"))); }),
              NOT_A_PACKAGE);
}

}  // namespace
}  // namespace almacenario
