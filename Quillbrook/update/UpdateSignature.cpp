/*
 * Checks a downloaded file against a detached Ed25519 signature, using libcrypto functions reached
 * through CryptoCalls. verifyFile() tests the sizes of key and signature before it opens the file,
 * and succeeds only at its last line.
 */
#include "UpdateSignature.h"

#include "CryptoCalls.h"
#include "Loc.h"

#include <QFile>
#include <memory>

namespace qb::UpdateSignature {
namespace {

UpdateError badSignature()
{
    return updateError(localized(QStringLiteral("Chữ ký của bản cập nhật không hợp lệ, đã huỷ cài đặt.")));
}

// With these deleters the libcrypto objects are freed on each way out of verifyFile().
struct KeyFree {
    void operator()(EVP_PKEY *key) const { CryptoCalls::shared().pkeyFree(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { CryptoCalls::shared().mdContextFree(context); }
};

} // namespace

QByteArray builtInPublicKey()
{
#ifdef QB_UPDATE_PUBLIC_KEY
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(QB_UPDATE_PUBLIC_KEY));
    // Base64 decoding here skips invalid characters, so the length test is what turns a malformed
    // key into "no key".
    return key.size() == kPublicKeyBytes ? key : QByteArray();
#else
    return {};
#endif
}

UpdateStatus verifyFile(const QString &path, const QString &signatureBase64, const QByteArray &publicKey)
{
    if (publicKey.size() != kPublicKeyBytes)
        return updateError(localized(QStringLiteral("Bản này không có khoá kiểm tra chữ ký bản cập nhật.")));
    // Characters outside Latin-1 become "?", which is not Base64, so they abort the decoding too.
    const auto decoded
        = QByteArray::fromBase64Encoding(signatureBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureBytes)
        return badSignature();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return updateError(file.errorString());
    // An empty file cannot be mapped, so it gets a valid pointer with length 0. The mapping lasts
    // as long as `file`, which must stay open until the verdict.
    const qint64 size = file.size();
    // Ed25519 signs the message as a whole, so the archive is mapped rather than streamed.
    const uchar *data = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!data)
        return updateError(file.errorString());
    const CryptoCalls &crypto = CryptoCalls::shared();
    if (!crypto.isLoaded()) {
        qWarning("signature check: %s", qPrintable(crypto.problem));
        return updateError(localized(QStringLiteral("Không nạp được thư viện kiểm tra chữ ký (libcrypto.so.3).")));
    }
    std::unique_ptr<EVP_PKEY, KeyFree> key(crypto.pkeyNewRawPublicKey(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), kPublicKeyBytes));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(crypto.mdContextNew());
    // The digest argument is null because Ed25519 does its own hashing; naming one makes the call
    // fail.
    if (!key || !context || crypto.digestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return badSignature();
    const int verdict
        = crypto.digestVerify(context.get(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                           size_t(decoded.decoded.size()), data, size_t(size));
    // Only 1 means a valid signature. Errors can be negative, so a plain truth test would accept
    // them.
    if (verdict != 1)
        return badSignature();
    return {};
}

} // namespace qb::UpdateSignature
