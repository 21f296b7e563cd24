/*
 * Turns a new password into a salted PBKDF2 hash that can be stored, and later tests a typed
 * password against it. hash_password validates, draws the salt, derives and encodes to Base64;
 * verify decodes both strings and derives again with the stored iteration count, so hashes made
 * with another count still match. Both paths ask derive for HASH_BYTES, which keeps their results
 * comparable. Creation reports trouble by exceptions, verification by returning false.
 */
#include "application/auth/password_hasher.h"

#include "domain/errors.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

namespace almacenario {
namespace {

// Code points, or nothing when the text holds an unpaired surrogate (it would not survive the
// UTF-8 encoding unchanged, so two different passwords could hash alike).
std::optional<qsizetype> _code_point_count(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // The bounds test has to come first: a high surrogate may be the last unit, and at(i +
            // 1) would then read past the end.
            if (i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate()) {
                return std::nullopt;
            }
            // Skips the low half so that a surrogate pair counts once: "a" followed by one emoji
            // outside the basic plane has size 3 but gives 2.
            ++i;
        } else if (c.isLowSurrogate()) {
            return std::nullopt;
        }
        ++count;
    }
    return count;
}

bool _is_base64_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

}  // namespace

PasswordHasher::PasswordHasher(int iterations) : iterations_(iterations) {
    if (iterations < MIN_ITERATIONS) {
        throw std::invalid_argument("PasswordHasher: too few iterations");
    }
}

QString PasswordHasher::validate_new(const QString& password) {
    const std::optional<qsizetype> length = _code_point_count(password);
    if (!length) {
        throw ValidationError(QStringLiteral("La contraseña no es válida."));
    }
    // The limits are in code points, so six such emoji, twelve UTF-16 units, just reach the
    // minimum.
    if (*length < 6) {
        throw ValidationError(QStringLiteral("La contraseña debe tener al menos 6 caracteres."));
    }
    if (*length > 128) {
        throw ValidationError(QStringLiteral("La contraseña no puede superar 128 caracteres."));
    }
    return password;
}

PasswordHash PasswordHasher::hash_password(const QString& password) const {
    validate_new(password);
    QByteArray salt(SALT_BYTES, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), SALT_BYTES) != 1) {
        throw std::runtime_error("No random bytes are available for the password salt.");
    }
    const QByteArray hash = derive(password.toUtf8(), salt, iterations_, HASH_BYTES);
    // The iteration count is kept with the hash because verify must repeat it exactly. The 32 hash
    // bytes become 44 characters and the 16 salt bytes 24.
    return {QString::fromLatin1(hash.toBase64()), QString::fromLatin1(salt.toBase64()), iterations_};
}

bool PasswordHasher::verify(const QString& password, const QString& encoded_hash, const QString& encoded_salt,
                            std::int64_t iterations) {
    // The lower limit here is 1, not MIN_ITERATIONS, and the length rules of validate_new are not
    // applied. The INT_MAX limit keeps the cast to int below from changing the value.
    if (iterations < 1 || iterations > INT_MAX || !_code_point_count(password)) {
        return false;
    }
    const std::optional<QByteArray> expected = decode_base64_strict(encoded_hash);
    const std::optional<QByteArray> salt = decode_base64_strict(encoded_salt);
    // CRYPTO_memcmp reads HASH_BYTES from both buffers, so the size must be settled before it
    // runs. Empty text decodes successfully to an empty array, hence the separate test for the
    // salt.
    if (!expected || !salt || expected->size() != HASH_BYTES || salt->isEmpty()) {
        return false;
    }
    try {
        const QByteArray actual = derive(password.toUtf8(), *salt, static_cast<int>(iterations), HASH_BYTES);
        // The comparison time does not depend on where the first differing byte is.
        return CRYPTO_memcmp(actual.constData(), expected->constData(), HASH_BYTES) == 0;
    } catch (const std::exception&) {
        return false;
    }
}

QByteArray PasswordHasher::derive(const QByteArray& password, const QByteArray& salt, int iterations,
                                  int length) {
    QByteArray output(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char*>(output.data()));
    if (ok != 1) {
        throw std::runtime_error("PBKDF2 derivation failed.");
    }
    return output;
}

std::optional<QByteArray> PasswordHasher::decode_base64_strict(const QString& text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    QByteArray ascii;
    ascii.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        // Units beyond ASCII become NUL, which _is_base64_char rejects. A bare narrowing cast
        // could yield a valid letter instead, as U+0141 would become 'A'.
        const char c = unit < 0x80 ? static_cast<char>(unit) : '\0';
        const bool padding_position = i >= text.size() - 2;
        if (c == '=' && padding_position) {
            // Padding only at the end, and "x=y=" style gaps are refused below by the round trip.
        } else if (!_is_base64_char(c)) {
            return std::nullopt;
        }
        ascii.append(c);
    }
    auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok) {
        return std::nullopt;
    }
    // Canonical form only: non-zero unused bits or misplaced padding do not round-trip.
    if (decoded.decoded.toBase64() != ascii) {
        // For example "QR==" decodes to the single byte 0x41, which encodes as "QQ==", so it is
        // refused here.
        return std::nullopt;
    }
    return decoded.decoded;
}

}  // namespace almacenario
