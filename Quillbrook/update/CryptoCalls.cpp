/*
 * Resolves the OpenSSL functions at run time and hands out one shared table of them. The first
 * call to shared() loads the library, and later calls get the same result, including a failure.
 * Callers check isLoaded() before using a pointer.
 */
#include "CryptoCalls.h"

#include <dlfcn.h>

namespace qb {
namespace {

constexpr const char *kLibrary = "libcrypto.so.3";

template<typename Function> bool bind(void *library, const char *name, Function &slot)
{
    slot = reinterpret_cast<Function>(dlsym(library, name));
    return slot != nullptr;
}

CryptoCalls load()
{
    CryptoCalls calls;
    // The handle is not closed, because the stored pointers are valid only while the library stays
    // loaded.
    void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        calls.problem = QString::fromLocal8Bit(dlerror());
        return calls;
    }
    // Stops at the first missing name, leaving the later slots null.
    const bool complete = bind(library, "EVP_PKEY_new_raw_public_key", calls.pkeyNewRawPublicKey)
        && bind(library, "EVP_PKEY_free", calls.pkeyFree) && bind(library, "EVP_MD_CTX_new", calls.mdContextNew)
        && bind(library, "EVP_MD_CTX_free", calls.mdContextFree)
        && bind(library, "EVP_DigestVerifyInit", calls.digestVerifyInit)
        && bind(library, "EVP_DigestVerify", calls.digestVerify);
    if (!complete)
        calls.problem = QStringLiteral("%1 lacks an entry point the signature check needs").arg(QLatin1String(kLibrary));
    return calls;
}

} // namespace

const CryptoCalls &CryptoCalls::shared()
{
    static const CryptoCalls calls = load();
    return calls;
}

} // namespace qb
