#include "support/TestCertificate.h"

#include <QDir>
#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <functional>
#include <memory>

namespace {

// Turns an OpenSSL free function into a unique_ptr deleter, so EVP_PKEY, X509 and BIO each free
// with their own call.
template <auto Free> struct TFreeWith {
  template <typename T> void operator()(T* APointer) const { Free(APointer); }
};
using TKey = std::unique_ptr<EVP_PKEY, TFreeWith<EVP_PKEY_free>>;
using TCertificate = std::unique_ptr<X509, TFreeWith<X509_free>>;
using TBio = std::unique_ptr<BIO, TFreeWith<BIO_free>>;

bool AddExtension(X509* ACertificate, int ANid, const char* AValue) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // Issuer and subject are the same certificate, since it signs itself.
  X509V3_set_ctx(&context, ACertificate, ACertificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, ANid, AValue);
  if (!extension)
    return false;
  const bool added = X509_add_ext(ACertificate, extension, -1) == 1;
  // X509_add_ext stores a copy, so the built extension is freed here whether or not adding
  // succeeded.
  X509_EXTENSION_free(extension);
  return added;
}

bool WriteFile(const QString& APath, const std::function<int(BIO*)>& AWrite) {
  TBio bio(BIO_new(BIO_s_mem()));
  // The PEM writers return 1 on success; anything else ends here before a file is opened.
  if (!bio || AWrite(bio.get()) != 1)
    return false;
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  QFile file(APath);
  // A file written only in part counts as a failure.
  return file.open(QIODevice::WriteOnly) && file.write(data, size) == size;
}

} // namespace

TTestCertificate::TTestCertificate(const QString& AFolder, const QString& AName) {
  FCertificateFile = QDir(AFolder).filePath(AName + QStringLiteral(".crt.pem"));
  FKeyFile = QDir(AFolder).filePath(AName + QStringLiteral(".key.pem"));

  const TKey key(EVP_EC_gen("P-256"));
  const TCertificate certificate(X509_new());
  if (!key || !certificate)
    return;
  X509* x = certificate.get();
  // The version is zero-based: 2 means X.509 v3, which extensions require.
  X509_set_version(x, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
  // Valid from an hour back to seven days ahead (7 × 24 × 3600 = 604800 s).
  X509_gmtime_adj(X509_getm_notBefore(x), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
  X509_NAME* name = X509_get_subject_name(x);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(x, name);
  X509_set_pubkey(x, key.get());
  // CA:TRUE with keyCertSign lets a client take this certificate itself as its trust anchor; the
  // alternative names cover both the IP and the host name.
  const bool extended = AddExtension(x, NID_basic_constraints, "critical,CA:TRUE") &&
                        AddExtension(x, NID_key_usage, "digitalSignature,keyCertSign") &&
                        AddExtension(x, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (!extended || X509_sign(x, key.get(), EVP_sha256()) == 0)
    return;
  FValid =
      WriteFile(FCertificateFile, [&](BIO* ABio) { return PEM_write_bio_X509(ABio, x); }) &&
      WriteFile(FKeyFile, [&](BIO* ABio) {
        return PEM_write_bio_PrivateKey(ABio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
      });
}
