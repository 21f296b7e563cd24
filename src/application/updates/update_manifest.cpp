/*
 * Reads the update manifest, compares versions, decides whether a package address may be used, and
 * builds the signed text and the file names. Reading only sorts the members into an UpdateManifest
 * and insists on a version; the address and digest are still unchecked at that point. They must
 * pass through checked_package_url before anything is downloaded.
 */
#include "application/updates/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>

namespace almacenario {
namespace {

const QString INVALID_MANIFEST = QStringLiteral("Manifest de actualización inválido.");
const QString INCOMPLETE_MANIFEST = QStringLiteral("Manifest de actualización incompleto.");

// A missing member and one that is not a string both give empty text, so a version written as a
// JSON number counts as absent.
QString text_member(const QJsonObject& object, const QString& name) {
    return object.value(name).isString() ? object.value(name).toString().trimmed() : QString();
}

// The digest is lowered here because checked_package_url accepts only lower-case digits and the
// later comparison with the file's digest is exact.
UpdatePackage package_of(const QJsonObject& object) {
    return {.download_url = text_member(object, QStringLiteral("download_url")),
            .sha256 = text_member(object, QStringLiteral("sha256")).toLower(),
            .signature = text_member(object, QStringLiteral("signature"))};
}

}  // namespace

std::vector<long long> version_parts(const QString& version) {
    std::vector<long long> parts;
    // Characters other than digits are dropped and the digits around them join up: "v2.0" gives 2
    // and 0, but "1.2rc3" gives 1 and 23. Empty text still yields one piece, with the value 0.
    for (const QString& piece : version.trimmed().split(QLatin1Char('.'))) {
        long long value = 0;
        for (const QChar character : piece) {
            if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
                // A version number too long for 64 bits stays at the largest value rather than wrapping.
                const int digit = character.unicode() - '0';
                value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
            }
        }
        parts.push_back(value);
    }
    return parts;
}

// Pieces are compared as numbers, so "1.10" is above "1.9". When the shared pieces are equal the
// longer list wins, which makes "1.2.0" newer than "1.2".
int compare_versions(const QString& left, const QString& right) {
    const std::vector<long long> a = version_parts(left);
    const std::vector<long long> b = version_parts(right);
    for (std::size_t index = 0; index < a.size() && index < b.size(); ++index) {
        if (a[index] != b[index]) {
            return a[index] < b[index] ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

bool is_newer_version(const QString& candidate, const QString& running) {
    return compare_versions(candidate, running) > 0;
}

UpdateManifest read_update_manifest(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw UpdateError(INVALID_MANIFEST);
    }
    const QJsonObject root = document.object();
    UpdateManifest manifest;
    manifest.version = text_member(root, QStringLiteral("version"));
    if (manifest.version.isEmpty()) {
        throw UpdateError(INCOMPLETE_MANIFEST);
    }
    manifest.notes = text_member(root, QStringLiteral("notes"));
    // A missing or wrongly typed level turns into an empty object, so the lookup needs no tests of
    // its own and ends in an empty entry.
    const QJsonObject platform =
        root.value(QStringLiteral("platforms")).toObject().value(UPDATE_PLATFORM).toObject();
    const UpdatePackage entry = package_of(platform);
    // The choice is made for the entry as a whole: if the platform entry lacks its address or
    // digest, its signature is dropped too, and members from the two levels are never mixed.
    manifest.package = !entry.download_url.isEmpty() && !entry.sha256.isEmpty() ? entry : package_of(root);
    return manifest;
}

// The host must match an entry exactly, so a subdomain needs an entry of its own. The entries must
// be in lower case, since only the address is lowered here.
bool is_allowed_update_address(const QUrl& url, const QStringList& hosts) {
    return url.isValid() && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0 &&
           hosts.contains(url.host().toLower());
}

QUrl checked_package_url(const UpdatePackage& package, const QStringList& allowed_hosts) {
    static const QRegularExpression HEX_DIGEST(QStringLiteral("^[0-9a-f]{64}$"));
    if (package.download_url.isEmpty() || !HEX_DIGEST.match(package.sha256).hasMatch()) {
        throw UpdateError(INCOMPLETE_MANIFEST);
    }
    const QUrl url(package.download_url, QUrl::StrictMode);
    // is_allowed_update_address tests the scheme again; testing it here first gives the user a
    // message of its own for this case.
    if (url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) {
        throw UpdateError(QStringLiteral("La actualización no usa HTTPS."));
    }
    if (!is_allowed_update_address(url, allowed_hosts)) {
        throw UpdateError(QStringLiteral("El servidor de actualización no está autorizado."));
    }
    // Only the path is tested, so an address ending in "/app.deb?x=1" passes.
    if (!url.path().toLower().endsWith(UPDATE_PACKAGE_SUFFIX)) {
        throw UpdateError(QStringLiteral("El paquete de actualización no es un paquete .deb."));
    }
    return url;
}

// Must match byte for byte the text that was signed: the fixed first line, the version and the
// lower-case digest, separated by line feeds, with none at the end. Any change here makes existing
// signatures fail.
QByteArray update_signed_message(const QString& version, const QString& sha256) {
    return QByteArrayLiteral("kestrova-almacenario-update\n") + version.toUtf8() + '\n' +
           sha256.toLower().toUtf8();
}

QString update_package_file_name(const QString& version) {
    QString safe = version;
    // Path separators are among the characters replaced, so "2.1/beta" becomes "2.1_beta" and the
    // result stays a single file name.
    for (QChar& character : safe) {
        const bool kept = (character >= QLatin1Char('a') && character <= QLatin1Char('z')) ||
                          (character >= QLatin1Char('A') && character <= QLatin1Char('Z')) ||
                          (character >= QLatin1Char('0') && character <= QLatin1Char('9')) ||
                          character == QLatin1Char('.') || character == QLatin1Char('-') ||
                          character == QLatin1Char('_');
        if (!kept) {
            character = QLatin1Char('_');
        }
    }
    return QStringLiteral("Almacenario_Setup_") + safe + UPDATE_PACKAGE_SUFFIX;
}

// The time is formatted as given, without conversion. Two calls within the same second give the
// same name.
QString pre_update_backup_name(const QDateTime& local_time) {
    return QStringLiteral("pre_update_") + local_time.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".db");
}

}  // namespace almacenario
