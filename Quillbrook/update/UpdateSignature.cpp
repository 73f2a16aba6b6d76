#include "UpdateSignature.h"

#include "Loc.h"

#include <QFile>
#include <memory>
#include <openssl/evp.h>

namespace qb::UpdateSignature {
namespace {

UpdateError badSignature()
{
    return updateError(localized(QStringLiteral("Chữ ký của bản cập nhật không hợp lệ, đã huỷ cài đặt.")));
}

struct KeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QByteArray builtInPublicKey()
{
#ifdef QB_UPDATE_PUBLIC_KEY
    const QByteArray key = QByteArray::fromBase64(QByteArrayLiteral(QB_UPDATE_PUBLIC_KEY));
    return key.size() == kPublicKeyBytes ? key : QByteArray();
#else
    return {};
#endif
}

UpdateStatus verifyFile(const QString &path, const QString &signatureBase64, const QByteArray &publicKey)
{
    if (publicKey.size() != kPublicKeyBytes)
        return updateError(localized(QStringLiteral("Bản này không có khoá kiểm tra chữ ký bản cập nhật.")));
    const auto decoded
        = QByteArray::fromBase64Encoding(signatureBase64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kSignatureBytes)
        return badSignature();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return updateError(file.errorString());
    const qint64 size = file.size();
    // Ed25519 signs the message as a whole, so the archive is mapped rather than streamed.
    const uchar *data = size > 0 ? file.map(0, size) : reinterpret_cast<const uchar *>("");
    if (!data)
        return updateError(file.errorString());
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), kPublicKeyBytes));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return badSignature();
    const int verdict
        = EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(decoded.decoded.constData()),
                           size_t(decoded.decoded.size()), data, size_t(size));
    if (verdict != 1)
        return badSignature();
    return {};
}

} // namespace qb::UpdateSignature
