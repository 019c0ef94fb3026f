/*
 * Makes a small certificate chain in memory with OpenSSL: a self-signed authority, then a server
 * certificate signed with the authority's key. Make builds both through NewCertificate, turns them
 * and the server key into PEM text, and lets the authority's private key go when it returns. Get
 * keeps the one result for the process, so a client and a server that both ask for it hold
 * matching halves.
 */
#include "TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Korvane::Tests {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Turns a failed OpenSSL step into an exception, with `what` naming the step.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("making the test certificates failed: ") + what);
}

Key NewKey() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Check(key != nullptr, "key generation");
    return key;
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when none).
Certificate NewCertificate(const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                           long serial, const std::vector<std::pair<int, const char*>>& extensions) {
    Certificate cert(X509_new(), X509_free);
    Check(cert != nullptr, "X509_new");
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows
    // extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Valid from an hour ago, so a slightly slow clock still accepts it, until seven days from
    // now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                               -1, -1, 0);
    // Without an issuer the certificate is its own signer. Its subject name must be filled in by
    // now, because it is copied as the issuer name.
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Gives the extensions their two certificates: "hash" is computed from the subject's public
    // key, set above, and "keyid:always" copies the signer's key identifier.
    X509V3_set_ctx(&context, signer, cert.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        Check(extension != nullptr, value);
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_add_ext(cert.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers all the fields set above. X509_sign answers
    // the signature's length, hence the test for more than zero.
    Check(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return cert;
}

std::string ToPem(auto write) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    Check(write(bio.get()) == 1, "PEM output");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // `data` points into the BIO's own memory, so the text is copied before the BIO is freed.
    return std::string(data, static_cast<std::size_t>(length));
}

TestCertificates Make() {
    const Key caKey = NewKey();
    const Certificate ca = NewCertificate("korvane test CA", caKey.get(), nullptr, nullptr, 1,
                                          {{NID_basic_constraints, "critical,CA:TRUE"},
                                           {NID_key_usage, "critical,keyCertSign,cRLSign"},
                                           {NID_subject_key_identifier, "hash"}});
    const Key serverKey = NewKey();
    // The authority must exist first: its name, key identifier and private key all go into this
    // certificate.
    const Certificate server = NewCertificate("127.0.0.1", serverKey.get(), ca.get(), caKey.get(), 2,
                                              {{NID_basic_constraints, "critical,CA:FALSE"},
                                               {NID_key_usage, "critical,digitalSignature"},
                                               {NID_ext_key_usage, "serverAuth"},
                                               {NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                               {NID_subject_key_identifier, "hash"},
                                               {NID_authority_key_identifier, "keyid:always"}});
    TestCertificates result;
    result.caCertificate = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()); });
    result.serverCertificate = ToPem([&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()); });
    result.serverKey = ToPem([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, serverKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    return result;
}

}  // namespace

const TestCertificates& TestCertificates::Get() {
    // If Make throws, the static stays uninitialised and the next call tries again.
    static const TestCertificates certificates = Make();
    return certificates;
}

}  // namespace Korvane::Tests
