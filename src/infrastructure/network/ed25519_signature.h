#pragma once

#include <QByteArray>

namespace almacenario {

// Whether `signature` is an Ed25519 signature of `message` by the public key in `public_key_pem`.
// A key that is not an Ed25519 public key verifies nothing.
bool ed25519_signature_is_valid(const QByteArray& public_key_pem, const QByteArray& message,
                                const QByteArray& signature);

}  // namespace almacenario
