#pragma once

#include <QString>
#include <openssl/evp.h>

namespace qb {

// The few OpenSSL calls the signature check makes, looked up in libcrypto when an update is
// first checked: the program otherwise has no use for OpenSSL and does not load it.
struct CryptoCalls {
    decltype(&EVP_PKEY_new_raw_public_key) pkeyNewRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) pkeyFree = nullptr;
    decltype(&EVP_MD_CTX_new) mdContextNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdContextFree = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
    QString problem; // why the library could not be used; empty when it can

    bool isLoaded() const { return problem.isEmpty(); }
    static const CryptoCalls &shared();
};

} // namespace qb
