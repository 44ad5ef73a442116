/*
 * Verifies, with OpenSSL, a detached Ed25519 signature over a whole upgrade zip. ReadKey turns the
 * configured Base64 text into an owned EVP_PKEY. It accepts raw 32-byte keys or DER public keys
 * and rejects every other key type. ValidUpgradeKey and VerifyUpgradeSignature both go through
 * ReadKey, so a key that passes the first is read the same way by the second.
 */
#include "server/UpgradeSignature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace {

struct TKeyFree {
  void operator()(EVP_PKEY* AKey) const { EVP_PKEY_free(AKey); }
};
struct TContextFree {
  void operator()(EVP_MD_CTX* AContext) const { EVP_MD_CTX_free(AContext); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;

constexpr int RawKeySize = 32;
constexpr int SignatureSize = 64;

// Returns an empty pointer for any text that does not yield an Ed25519 key; the unique_ptr frees
// the key when the caller is done with it.
TKey ReadKey(const QString& AKeyBase64) {
  const auto decoded = QByteArray::fromBase64Encoding(AKeyBase64.trimmed().toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // Because of the abort option, any character that is not Base64 fails the decode and gives no
  // key.
  if (!decoded)
    return {};
  const QByteArray& bytes = *decoded;
  // Exactly 32 decoded bytes are taken as a raw key; any other length is parsed as DER.
  if (bytes.size() == RawKeySize)
    return TKey(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
        RawKeySize));
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
  TKey key(d2i_PUBKEY(nullptr, &data, bytes.size()));
  // A DER key of another algorithm, such as RSA, parses without error, so its type is checked
  // here.
  if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
    return {};
  return key;
}

} // namespace

bool ValidUpgradeKey(const QString& AKeyBase64) {
  return ReadKey(AKeyBase64) != nullptr;
}

bool VerifyUpgradeSignature(const QByteArray& AData, const QByteArray& ASignature,
                            const QString& AKeyBase64, QString& AReason) {
  const TKey key = ReadKey(AKeyBase64);
  if (!key) {
    AReason = QStringLiteral("UpgradeKey is not an Ed25519 public key");
    return false;
  }
  QByteArray signature = ASignature;
  // A raw signature is exactly 64 bytes. Base64 of 64 bytes is 88 characters, so only input of
  // another length is tried as Base64.
  if (signature.size() != SignatureSize) {
    const auto decoded = QByteArray::fromBase64Encoding(ASignature.trimmed(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (decoded)
      signature = *decoded;
  }
  if (signature.size() != SignatureSize) {
    AReason = QStringLiteral("the signature is missing or malformed");
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, TContextFree> context(EVP_MD_CTX_new());
  // Ed25519 signs the message in one pass, so the digest is left null and the whole zip goes to a
  // single EVP_DigestVerify call. A failed context allocation also counts as not verified.
  const bool verified =
      context && EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
      EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                       static_cast<size_t>(signature.size()),
                       reinterpret_cast<const unsigned char*>(AData.constData()),
                       static_cast<size_t>(AData.size())) == 1;
  if (!verified)
    AReason = QStringLiteral("the signature does not match the zip");
  return verified;
}
