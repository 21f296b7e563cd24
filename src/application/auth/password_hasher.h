#pragma once

#include "application/auth/auth_records.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace almacenario {

// PBKDF2-HMAC-SHA256 password hashing with a random salt.
class PasswordHasher {
public:
    static constexpr int ITERATIONS = 600000;
    static constexpr int SALT_BYTES = 16;
    static constexpr int HASH_BYTES = 32;
    // The store refuses fewer iterations than this.
    static constexpr int MIN_ITERATIONS = 100000;

    // `iterations` is the count for new hashes; anything below MIN_ITERATIONS is refused
    // (std::invalid_argument). Tests may use the minimum to keep hashing cheap.
    explicit PasswordHasher(int iterations = ITERATIONS);

    int iterations() const { return iterations_; }

    // The password unchanged, or ValidationError (6 to 128 code points, never trimmed).
    static QString validate_new(const QString& password);

    // Validates, draws a fresh salt and derives the hash.
    PasswordHash hash_password(const QString& password) const;

    // True when `password` matches. Never throws: malformed Base64, a wrong length or an unusable
    // iteration count simply give false.
    static bool verify(const QString& password, const QString& encoded_hash, const QString& encoded_salt,
                       std::int64_t iterations);
    static bool verify(const QString& password, const PasswordHash& stored) {
        return verify(password, stored.hash, stored.salt, stored.iterations);
    }

    // Raw PBKDF2-HMAC-SHA256.
    static QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations, int length);

    // Decodes canonical standard Base64 with padding; anything else gives nothing.
    static std::optional<QByteArray> decode_base64_strict(const QString& text);

private:
    int iterations_;
};

}  // namespace almacenario
