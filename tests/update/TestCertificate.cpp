/*
 * Makes a P-256 key and an X.509 certificate signed with that same key, then passes both through
 * in-memory PEM text to get the Qt objects a TLS server takes. Smart pointers own the OpenSSL
 * objects, so the early returns free them and give back a pair of null Qt objects.
 */
#include "TestCertificate.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace qb::test {
namespace {
template<auto Free> struct Deleter {
    template<typename T> void operator()(T *p) const { Free(p); }
};

QByteArray readAll(BIO *bio)
{
    // OpenSSL gives a pointer into the BIO's own memory; the QByteArray copies the bytes, so the
    // result outlives the BIO.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, size);
}
} // namespace

TestCertificate makeLoopbackCertificate()
{
    std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>> key(EVP_EC_gen("P-256"));
    std::unique_ptr<X509, Deleter<X509_free>> cert(X509_new());
    if (!key || !cert)
        return TestCertificate();
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    // Clients match an IP host against the alternative names, and CA:TRUE lets the certificate act
    // as its own trust anchor.
    for (const auto &[nid, value] :
         {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers the fields set above.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        return TestCertificate();

    std::unique_ptr<BIO, Deleter<BIO_free>> certBio(BIO_new(BIO_s_mem()));
    std::unique_ptr<BIO, Deleter<BIO_free>> keyBio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(certBio.get(), cert.get());
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return {QSslCertificate(readAll(certBio.get()), QSsl::Pem), QSslKey(readAll(keyBio.get()), QSsl::Ec, QSsl::Pem)};
}

} // namespace qb::test
