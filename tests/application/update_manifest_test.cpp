/*
 * Follows an update from its manifest to the package on disk. The first tests call free functions
 * that compare versions, read the manifest, vet the package address and build names and the signed
 * message. The UpdateServiceTest cases run UpdateService against FakeChannel, which replaces the
 * network with bytes held in memory: serve() sets the manifest, find_update() turns it into an
 * offer, and download() and confirm_package() check the file against the offer's SHA-256 digest.
 * FakeChannel accepts a signature only for the exact message prepared in SetUp(), which binds
 * version 1.3.0 to the digest of its package.
 */
#include "application/updates/update_manifest.h"
#include "application/updates/update_service.h"

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

namespace almacenario {
namespace {

// expected is compared exactly, so compare_versions has to return -1, 0 or 1 and not just a value
// with the right sign.
struct VersionCase {
    const char* left;
    const char* right;
    int expected;
};

TEST(UpdateVersions, CompareByNumericPiecesAndAPrefixIsOlder) {
    // Missing pieces are not padded with zeros, so 1.2 is older than 1.2.0. A piece without digits
    // counts as 0, which makes 1.x.0 equal to 1.0.0 and 1..2 equal to 1.0.2, and the -beta suffix
    // is ignored. The last row has a number too large for 64 bits that must still compare as
    // greater.
    const VersionCase cases[] = {
        {"1.2.0", "1.2.0", 0},
        {"1.2", "1.2.0", -1},
        {"1.2.0", "1.2", 1},
        {"1.3.0-beta", "1.3.0", 0},
        {"1.10.0", "1.9.0", 1},
        {"2", "1.99.99", 1},
        {" 1.2.1 ", "1.2.0", 1},
        {"v1.2.0", "1.2.0", 0},
        {"1.x.0", "1.0.0", 0},
        {"", "0", 0},
        {"1..2", "1.0.2", 0},
        {"0.9", "1.0", -1},
        {"99999999999999999999999", "1", 1},
    };
    for (const VersionCase& row : cases) {
        EXPECT_EQ(compare_versions(QString::fromUtf8(row.left), QString::fromUtf8(row.right)), row.expected)
            << row.left << " vs " << row.right;
    }
    EXPECT_FALSE(is_newer_version(QStringLiteral("1.2"), QStringLiteral("1.2.0")));
    EXPECT_TRUE(is_newer_version(QStringLiteral("1.2.0.1"), QStringLiteral("1.2.0")));
}

// 64 characters is the length of a SHA-256 digest in hexadecimal. A letter is used instead of a
// figure so that toUpper() really changes the text and the tests can observe the lower-casing.
const QString DIGEST = QString(64, QLatin1Char('a'));
const QString OTHER_DIGEST = QString(64, QLatin1Char('b'));

TEST(UpdateManifestReading, RefusesWhatIsNotAnObjectOrHasNoVersion) {
    // The first three rows are not a JSON object: empty, an array, and cut off before the closing
    // brace. The others parse but have no usable version: absent, only spaces, or a number where a
    // string is needed.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"", "Manifest de actualización inválido."},
        {"[1, 2]", "Manifest de actualización inválido."},
        {"{\"version\": \"1.3\"", "Manifest de actualización inválido."},
        {"{}", "Manifest de actualización incompleto."},
        {"{\"version\": \"   \"}", "Manifest de actualización incompleto."},
        {"{\"version\": 13}", "Manifest de actualización incompleto."},
    };
    for (const auto& row : cases) {
        try {
            read_update_manifest(QByteArray(row.json));
            // Reached only when no exception was thrown; without it an accepted manifest would
            // pass unnoticed.
            ADD_FAILURE() << "accepted " << row.json;
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.error)) << row.json;
        }
    }
}

TEST(UpdateManifestReading, TakesTheLinuxEntryOnlyWhenItIsCompleteAndIgnoresWindows) {
    // Each level has its own address, and the top and linux levels have their own signatures, so
    // the checks below can tell which one supplied a value. The spaces around the version and the
    // notes must be trimmed.
    const QByteArray complete = QStringLiteral(R"({"version": " 1.3.0 ", "notes": "  Arreglos  ",
        "download_url": "https://a.example/top.deb", "sha256": "%1", "signature": "top",
        "platforms": {"windows": {"download_url": "https://a.example/w.exe", "sha256": "%2"},
                      "linux": {"download_url": "https://a.example/l.deb", "sha256": "%2", "signature": "lin"}}})")
                                    .arg(DIGEST.toUpper(), OTHER_DIGEST)
                                    .toUtf8();
    const UpdateManifest manifest = read_update_manifest(complete);
    EXPECT_EQ(manifest.version, QStringLiteral("1.3.0"));
    EXPECT_EQ(manifest.notes, QStringLiteral("Arreglos"));
    EXPECT_EQ(manifest.package.download_url, QStringLiteral("https://a.example/l.deb"));
    EXPECT_EQ(manifest.package.sha256, OTHER_DIGEST);
    EXPECT_EQ(manifest.package.signature, QStringLiteral("lin"));

    // An entry with an address but no digest falls back to the top level, which is compared in lower case.
    const QByteArray partial =
        QStringLiteral(R"({"version": "1.3.0", "download_url": "https://a.example/top.deb",
        "sha256": "%1", "signature": "top", "platforms": {"linux": {"download_url": "https://a.example/l.deb"}}})")
            .arg(DIGEST.toUpper())
            .toUtf8();
    // All three fields come from the top level: the linux address is not combined with a digest or
    // signature that belongs to another file.
    const UpdateManifest fallback = read_update_manifest(partial);
    EXPECT_EQ(fallback.package.download_url, QStringLiteral("https://a.example/top.deb"));
    EXPECT_EQ(fallback.package.sha256, DIGEST);
    EXPECT_EQ(fallback.package.signature, QStringLiteral("top"));
}

TEST(UpdatePackageAddress, IsRefusedWithTheMatchingMessageBeforeAnythingIsFetched) {
    const QStringList hosts = {QStringLiteral("updates.example"), QStringLiteral("files.example")};
    // A digest is refused when it is one character short or has a letter outside a to f. The host
    // must match as a whole, so updates.example.evil.example fails although it begins with an
    // allowed name. The extension is read from the path and not from the query: a.deb?x=1.exe
    // passes and a.exe?x=1.deb does not.
    const struct {
        const char* url;
        QString sha256;
        const char* error;  // empty: accepted
    } cases[] = {
        {"https://updates.example/a/Almacenario.deb", DIGEST, ""},
        {"HTTPS://FILES.EXAMPLE/a/ALMACENARIO.DEB", DIGEST, ""},
        {"", DIGEST, "Manifest de actualización incompleto."},
        {"https://updates.example/a.deb", QString(63, QLatin1Char('a')),
         "Manifest de actualización incompleto."},
        {"https://updates.example/a.deb", QString(64, QLatin1Char('g')),
         "Manifest de actualización incompleto."},
        {"http://updates.example/a.deb", DIGEST, "La actualización no usa HTTPS."},
        {"ftp://updates.example/a.deb", DIGEST, "La actualización no usa HTTPS."},
        {"https://evil.example/a.deb", DIGEST, "El servidor de actualización no está autorizado."},
        {"https://updates.example.evil.example/a.deb", DIGEST,
         "El servidor de actualización no está autorizado."},
        {"https://updates.example/a.exe", DIGEST, "El paquete de actualización no es un paquete .deb."},
        {"https://updates.example/a.deb?x=1.exe", DIGEST, ""},
        {"https://updates.example/a.exe?x=1.deb", DIGEST,
         "El paquete de actualización no es un paquete .deb."},
    };
    for (const auto& row : cases) {
        const UpdatePackage package{
            .download_url = QString::fromUtf8(row.url), .sha256 = row.sha256, .signature = {}};
        try {
            const QUrl url = checked_package_url(package, hosts);
            // For a row that should be refused, arriving here is itself the failure, because its
            // error text is not empty.
            EXPECT_STREQ(row.error, "") << row.url;
            // QUrl lower-cases the scheme and host on both sides, so the row in capitals compares
            // equal while its path keeps its case.
            EXPECT_EQ(url, QUrl(QString::fromUtf8(row.url)));
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.error)) << row.url;
        }
    }
}

TEST(UpdateFiles, NamesAreSafeAndTheSignedMessageIsFixed) {
    EXPECT_EQ(update_package_file_name(QStringLiteral("1.3.0-rc_1")),
              QStringLiteral("Almacenario_Setup_1.3.0-rc_1.deb"));
    // Both slashes after the dots, the space, the last slash and the ñ each become an underscore.
    // The dots stay, but with no separator left the result is a single file name.
    EXPECT_EQ(update_package_file_name(QStringLiteral("../../1 3/ñ")),
              QStringLiteral("Almacenario_Setup_.._.._1_3__.deb"));
    EXPECT_EQ(pre_update_backup_name(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))),
              QStringLiteral("pre_update_20260304_050607.db"));
    // Three lines without a final line break: a fixed heading, the version, and the digest in
    // lower case even though it is passed in capitals.
    EXPECT_EQ(update_signed_message(QStringLiteral("1.3.0"), DIGEST.toUpper()),
              QByteArray("kestrova-almacenario-update\n1.3.0\n") + DIGEST.toLatin1());
}

// A channel that serves a fixed manifest and package and accepts one signature.
class FakeChannel final : public UpdateChannel {
public:
    QByteArray fetch_manifest() override { return manifest; }
    // The bytes are written before progress is asked, so a cancelled download has already put data
    // in the destination and the service has something to delete. An empty progress function means
    // that nobody can cancel.
    void download(const QUrl& url, QIODevice& destination, const DownloadProgress& progress) override {
        downloaded << url;
        destination.write(package);
        if (progress && !progress(package.size(), package.size())) {
            throw UpdateCancelled{};
        }
    }
    // The signature arrives already decoded from Base64, so it is compared with the raw word.
    bool signature_is_valid(const QByteArray& message, const QByteArray& signature) const override {
        return signature == QByteArray("good") && message == signed_message;
    }

    QByteArray manifest;
    QByteArray package = "paquete";
    QByteArray signed_message;
    // Records each address requested, which lets a test show that looking for an update fetches no
    // package.
    QList<QUrl> downloaded;
};

class UpdateServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        // The digest comes first because the signed message contains it. channel_ already exists
        // here, as its initialiser runs when the fixture is constructed.
        digest_ = QString::fromLatin1(
            QCryptographicHash::hash(channel_->package, QCryptographicHash::Sha256).toHex());
        channel_->signed_message = update_signed_message(QStringLiteral("1.3.0"), digest_);
    }
    // Builds a manifest with only a linux entry; an empty sha256 stands for the real digest of the
    // channel's package. The arg() call with three values replaces them in one pass, so percent
    // signs in a signature are not taken for placeholders.
    void serve(const QString& version, const QString& signature, const QString& sha256 = {}) {
        channel_->manifest = QStringLiteral(R"({"version": "%1", "notes": "n",
            "platforms": {"linux": {"download_url": "https://updates.example/p.deb", "sha256": "%2",
            "signature": "%3"}}})")
                                 .arg(version, sha256.isEmpty() ? digest_ : sha256, signature)
                                 .toUtf8();
    }
    // Each call makes a new service with 1.2.0 as the installed version. They all share channel_,
    // so what serve() sets reaches the next one.
    UpdateService service() {
        return UpdateService(channel_, {QStringLiteral("updates.example")}, QStringLiteral("1.2.0"));
    }

    QTemporaryDir folder_;
    std::shared_ptr<FakeChannel> channel_ = std::make_shared<FakeChannel>();
    QString digest_;
};

TEST_F(UpdateServiceTest, OffersOnlyANewerVersionThatTheMakerSigned) {
    serve(QStringLiteral("1.2"), {});
    EXPECT_FALSE(service().find_update().has_value());  // not newer: its signature does not matter

    const struct {
        QString signature;
        // An absent signature has its own message; one that decodes to the wrong bytes and one
        // that is not Base64 share another.
        const char* error;
    } refused[] = {
        {QString(), "La actualización no está firmada por el fabricante."},
        {QStringLiteral("Ym9ndXM="), "La firma de la actualización no es válida."},  // "bogus"
        {QStringLiteral("%%%"), "La firma de la actualización no es válida."},
    };
    for (const auto& row : refused) {
        serve(QStringLiteral("1.3.0"), row.signature);
        try {
            service().find_update();
            ADD_FAILURE() << "offered with " << row.signature.toStdString();
        } catch (const UpdateError& error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(row.error));
        }
    }

    serve(QStringLiteral("1.3.0"), QString::fromLatin1(QByteArray("good").toBase64()));
    const std::optional<UpdateOffer> offer = service().find_update();
    ASSERT_TRUE(offer.has_value());
    EXPECT_EQ(offer->version, QStringLiteral("1.3.0"));
    EXPECT_EQ(offer->package_url, QUrl(QStringLiteral("https://updates.example/p.deb")));
    // An offer is made from the manifest alone; the package is fetched only by download().
    EXPECT_TRUE(channel_->downloaded.isEmpty());
}

TEST_F(UpdateServiceTest, APackageWhoseDigestDiffersOrThatWasChangedIsDeleted) {
    const QString file = QDir(folder_.path()).filePath(QStringLiteral("p.deb"));
    // Built by hand, because download() works from the offer and needs no manifest to be served.
    const UpdateOffer offer{.version = QStringLiteral("1.3.0"),
                            .notes = {},
                            .package_url = QUrl(QStringLiteral("https://updates.example/p.deb")),
                            .sha256 = digest_};
    service().download(offer, file, {});
    EXPECT_TRUE(QFile::exists(file));

    // One appended byte is enough to change the digest, so confirm_package() has to hash the file
    // again instead of relying on the check made while downloading.
    QFile changed(file);
    ASSERT_TRUE(changed.open(QIODevice::Append));
    changed.write("x");
    changed.close();
    EXPECT_THROW(service().confirm_package(offer, file), UpdateError);
    EXPECT_FALSE(QFile::exists(file));

    UpdateOffer other = offer;
    // The channel still serves the same package; only the expected digest is different.
    other.sha256 = OTHER_DIGEST;
    try {
        service().download(other, file, {});
        ADD_FAILURE() << "a package with another digest was kept";
    } catch (const UpdateError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("La firma SHA256 de la actualización no coincide."));
    }
    EXPECT_FALSE(QFile::exists(file));

    // This offer has the correct digest, so the refusal by the progress function is the only
    // reason for the file to go.
    EXPECT_THROW(service().download(offer, file, [](qint64, qint64) { return false; }), UpdateCancelled);
    EXPECT_FALSE(QFile::exists(file));
}

}  // namespace
}  // namespace almacenario
