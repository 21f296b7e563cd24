/*
 * Checks an Ed25519 signature with OpenSSL: the PEM text is parsed into a key, the key's type is
 * checked, and the message is verified in one call. Each failure on the way gives false, and the
 * deleters release the OpenSSL objects on every return.
 */
#include "infrastructure/network/ed25519_signature.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace almacenario {
namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};

// Returns null when the PEM text cannot be parsed.
std::unique_ptr<EVP_PKEY, KeyDeleter> read_public_key(const QByteArray& pem) {
    const std::unique_ptr<BIO, BioDeleter> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())));
    if (!bio) {
        return nullptr;
    }
    return std::unique_ptr<EVP_PKEY, KeyDeleter>(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
}

}  // namespace

bool ed25519_signature_is_valid(const QByteArray& public_key_pem, const QByteArray& message,
                                const QByteArray& signature) {
    const auto key = read_public_key(public_key_pem);
    if (!key || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
        return false;
    }
    const std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    // One-shot call, as Ed25519 takes no piecewise updates. Only 1 means a match; errors can be
    // negative, so a plain truth test would accept them.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<std::size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(message.constData()),
                            static_cast<std::size_t>(message.size())) == 1;
}

}  // namespace almacenario
