#pragma once

#include "UpdateError.h"

#include <QByteArray>
#include <QString>

namespace qb {

// The Ed25519 check of a downloaded release: the manifest carries a signature over the whole
// archive, made with the release key whose public half the program is built with.
namespace UpdateSignature {

inline constexpr int kPublicKeyBytes = 32;
inline constexpr int kSignatureBytes = 64;

// The public key the program was built with (raw 32 bytes), empty when the build has none.
QByteArray builtInPublicKey();

// Success when `signatureBase64` is a valid Ed25519 signature by `publicKey` over the file's
// bytes; otherwise the ready-to-show reason. The file is mapped, not read into memory.
UpdateStatus verifyFile(const QString &path, const QString &signatureBase64, const QByteArray &publicKey);

} // namespace UpdateSignature
} // namespace qb
