/*
 * Checks how passwords are derived, stored, verified and validated. Fixed vectors pin the PBKDF2
 * derivation and fixed records pin verification, so a change that would lock out existing accounts
 * fails here even if new hashes still verify themselves. Hashes made during the tests have random
 * salts, so for them only sizes, differences and the round trip through verify are compared. The
 * remaining tests cover the edges: password length, strict Base64 and malformed records.
 */
#include "application/auth/password_hasher.h"

#include "domain/errors.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <climits>

namespace almacenario {
namespace {

// Expected values computed independently with Python's hashlib.pbkdf2_hmac("sha256", ...).
struct DeriveVector {
    const char* password;
    const char* salt;
    int iterations;
    int length;
    const char* hex;
};

TEST(PasswordHasher, DeriveMatchesIndependentPbkdf2) {
    // SHA-256 yields 32 bytes per PBKDF2 block, so the 64-byte rows also check that a second block
    // is derived and appended; the last row needs just one.
    const DeriveVector vectors[] = {
        {"passwd", "salt", 1, 64,
         "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
        {"Password", "NaCl", 80000, 64,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
        {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    };
    for (const DeriveVector& v : vectors) {
        // toHex writes lower case, so the expected strings must be lower case too.
        const QByteArray derived = PasswordHasher::derive(v.password, v.salt, v.iterations, v.length);
        EXPECT_EQ(derived.toHex(), QByteArray(v.hex)) << v.password;
    }
}

TEST(PasswordHasher, VerifiesPinnedStoredHashes) {
    // Non-ASCII password, encoded as UTF-8; salt bytes 0..15.
    const QString password = QStringLiteral("Contraseña€");
    const QString hash = QStringLiteral("J5OxgciBT1af+XMx1b8F6IhRoLSQhDjAb2HRRwj/Za0=");
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    EXPECT_TRUE(PasswordHasher::verify(password, hash, salt, 100000));
    // Only the case of the first letter differs.
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("contraseña€"), hash, salt, 100000));
    // The iteration count is an input to the derivation, so being off by one changes the hash;
    // this is why it is stored with each record.
    EXPECT_FALSE(PasswordHasher::verify(password, hash, salt, 100001));

    // The password is compared exactly as typed: surrounding blanks count.
    const QString spaced_hash = QStringLiteral("9VH0vPQ9tNDx3GurTelKVCPNrj+P74pMzaDX7oDkHZk=");
    const QString spaced_salt = QStringLiteral("MDEyMzQ1Njc4OWFiY2RlZg==");
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("  abc "), spaced_hash, spaced_salt, 100000));
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("abc"), spaced_hash, spaced_salt, 100000));
}

// The one test that pays for the production count: a single hash with it.
TEST(PasswordHasher, HashesWithTheProductionParameters) {
    // The default constructor selects the production count; the other tests that create hashes
    // pass a lower one.
    const PasswordHash stored = PasswordHasher().hash_password(QStringLiteral("secreto-1"));
    EXPECT_EQ(stored.iterations, 600000);
    // Base64 with padding turns 32 bytes into 44 characters and a 16-byte salt into 24.
    EXPECT_EQ(stored.hash.size(), 44);
    EXPECT_EQ(stored.salt.size(), 24);
    // Must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(PasswordHasher::decode_base64_strict(stored.salt));
    EXPECT_EQ(PasswordHasher::decode_base64_strict(stored.salt)->size(), PasswordHasher::SALT_BYTES);
}

TEST(PasswordHasher, EveryHashHasAFreshSaltAndVerifiesItsOwnPasswordOnly) {
    // The lowest accepted count keeps these two hashes quick to compute.
    const PasswordHasher cheap(PasswordHasher::MIN_ITERATIONS);
    const PasswordHash first = cheap.hash_password(QStringLiteral("secreto-1"));
    const PasswordHash again = cheap.hash_password(QStringLiteral("secreto-1"));
    EXPECT_EQ(first.iterations, PasswordHasher::MIN_ITERATIONS);
    EXPECT_NE(again.salt, first.salt);
    // The password is the same both times, so a differing hash shows that the salt really enters
    // the derivation.
    EXPECT_NE(again.hash, first.hash);
    // This overload takes salt and iteration count from the record itself.
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("secreto-1"), first));
    EXPECT_TRUE(PasswordHasher::verify(QStringLiteral("secreto-1"), again));
    EXPECT_FALSE(PasswordHasher::verify(QStringLiteral("secreto-2"), first));
}

TEST(PasswordHasher, RefusesTooFewIterationsForNewHashes) {
    // One below the minimum is refused on construction, before a password can be hashed; the
    // minimum itself is accepted in the test above.
    EXPECT_THROW(PasswordHasher(PasswordHasher::MIN_ITERATIONS - 1), std::invalid_argument);
}

TEST(PasswordHasher, ValidatesNewPasswordsByCodePoints) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x94\x91");  // one code point, two UTF-16 units
    const QString too_short = QStringLiteral("La contraseña debe tener al menos 6 caracteres.");
    const QString too_long = QStringLiteral("La contraseña no puede superar 128 caracteres.");
    // Both limits are inclusive and count code points. Five ñ are too short although they take ten
    // bytes in UTF-8, and 128 emoji pass although they take 256 UTF-16 units. The last two rows
    // hold half a surrogate pair, which has no valid UTF-8 form to hash.
    const struct {
        QString password;
        QString message;  // empty: accepted
    } cases[] = {
        {QString(5, QLatin1Char('a')), too_short},
        {QStringLiteral("ñññññ"), too_short},
        {QString(6, QLatin1Char('a')), {}},
        {QStringLiteral("  ab  "), {}},  // never trimmed
        {emoji.repeated(6), {}},
        {emoji.repeated(128), {}},
        {QString(128, QLatin1Char('a')), {}},
        {QString(129, QLatin1Char('a')), too_long},
        {QStringLiteral("abcdef") + QChar(0xD800), QStringLiteral("La contraseña no es válida.")},
        {QChar(0xDC00) + QStringLiteral("abcdef"), QStringLiteral("La contraseña no es válida.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(testing::error_message<ValidationError>([&] { PasswordHasher::validate_new(c.password); }),
                  c.message)
            << c.password.size();
    }
    // The accepted password is returned unchanged, blanks included.
    EXPECT_EQ(PasswordHasher::validate_new(QStringLiteral("  ab  ")), QStringLiteral("  ab  "));
}

// Each byte sequence has exactly one accepted text, so whatever Qt's lenient decoding would skip
// or repair has to be refused.
TEST(PasswordHasher, DecodesOnlyCanonicalBase64) {
    EXPECT_EQ(PasswordHasher::decode_base64_strict(QStringLiteral("AAECAwQFBgcICQoLDA0ODw==")),
              QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(PasswordHasher::decode_base64_strict(QStringLiteral("YWJj")), QByteArray("abc"));
    // Covers the two symbols that the URL-safe alphabet replaces.
    EXPECT_EQ(PasswordHasher::decode_base64_strict(QStringLiteral("+/+/")), QByteArray::fromHex("fbffbf"));
    // In the unused-bits row, the final pair of characters carries 12 bits for one byte, so the
    // low four must be zero: w is 48 and leaves them clear, x is 49 and sets one.
    const char16_t* refused[] = {
        u"AAECAwQFBgcICQoLDA0ODw",      // padding missing
        u"AAECAwQFBgcICQoLDA0ODw=",     // padding short
        u"AAECAwQFBgcICQoLDA0ODx==",    // unused bits set: not canonical
        u"AAECAwQFBgcICQoLDA0O-w==",    // URL-safe alphabet
        u"AAECAwQFBgcICQoL\nDA0ODw==",  // line break
        u" AAECAwQFBgcICQoLDA0ODw==",   // blank
        u"YW=j",                        // padding inside
        u"YWJj====",                    // padding only group
        u"YWJ\u00e9",                   // non-ASCII
    };
    for (const char16_t* text : refused) {
        EXPECT_FALSE(PasswordHasher::decode_base64_strict(QString::fromUtf16(text)))
            << QString::fromUtf16(text).toStdString();
    }
}

// A damaged record must read as a failed login, not as an exception the caller has to handle.
TEST(PasswordHasher, VerifyTurnsEveryMalformedRecordIntoFalse) {
    const QString password = QStringLiteral("Contraseña€");
    const QString hash = QStringLiteral("J5OxgciBT1af+XMx1b8F6IhRoLSQhDjAb2HRRwj/Za0=");
    const QString salt = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    // Each row damages one field of a record that otherwise verifies, so the refusal can only come
    // from that field. The last count is one more than an int holds; narrowing it would wrap to a
    // negative number, so the range has to be checked on the 64-bit value.
    const struct {
        QString hash;
        QString salt;
        std::int64_t iterations;
    } cases[] = {
        {QStringLiteral("J5OxgciBT1af+XMx1b8F6IhRoLSQhDjAb2HRRwj/Za0"), salt, 100000},  // no padding
        {QStringLiteral("J5OxgciBT1af*XMx1b8F6IhRoLSQhDjAb2HRRwj/Za0="), salt, 100000},
        {QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=="), salt, 100000},  // 31 bytes
        {QString(), salt, 100000},
        {hash, QStringLiteral("AAECAwQFBgcICQoLDA0ODw==\n"), 100000},
        {hash, QStringLiteral("not base64!"), 100000},
        {hash, QString(), 100000},
        {hash, salt, 0},
        {hash, salt, -1},
        {hash, salt, std::int64_t{INT_MAX} + 1},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PasswordHasher::verify(password, c.hash, c.salt, c.iterations))
            << c.hash.toStdString() << " " << c.salt.toStdString();
    }
    // The record is intact here and only the password is malformed: a lone surrogate yields false
    // as well.
    EXPECT_FALSE(PasswordHasher::verify(password + QChar(0xD800), hash, salt, 100000));
}

}  // namespace
}  // namespace almacenario
