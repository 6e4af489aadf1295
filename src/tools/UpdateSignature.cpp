/*
 * Verifies detached Ed25519 signatures with libsodium against a public key: a process-wide
 * override when one is set, else the one built in. A file is verified by mapping it into memory
 * when possible and reading it whole otherwise.
 */
#include "tools/UpdateSignature.h"

#include <sodium.h>

#include <QFile>
#include <QtGlobal>
#include <optional>

#ifndef ESCDESK_UPDATE_PUBKEY
#define ESCDESK_UPDATE_PUBKEY ""
#endif

namespace update {

namespace {
// A function-local static, so it exists before first use; any length is stored here and refused
// later in VerifySignature.
std::optional<QByteArray>& KeyOverride() {
  static std::optional<QByteArray> key;
  return key;
}

bool SodiumReady() {
  // sodium_init() runs once; if it failed, every verification is false.
  static const bool ready = sodium_init() >= 0;
  return ready;
}
}  // namespace

QByteArray UpdatePublicKey() {
  if (KeyOverride()) return *KeyOverride();
  static const QByteArray builtIn = [] {
    const QByteArray key = QByteArray::fromHex(QByteArrayLiteral(ESCDESK_UPDATE_PUBKEY));
    // Evaluated once: a non-empty key of the wrong length is warned about once and then treated as
    // no key.
    if (!key.isEmpty() && key.size() != crypto_sign_PUBLICKEYBYTES) {
      qWarning("update: the built-in public key is not %d bytes; downloads are refused",
               int(crypto_sign_PUBLICKEYBYTES));
      return QByteArray();
    }
    return key;
  }();
  return builtIn;
}

void SetUpdatePublicKey(const QByteArray* key) {
  if (key)
    KeyOverride() = *key;
  else
    KeyOverride().reset();
}

bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& key) {
  if (!SodiumReady() || key.size() != crypto_sign_PUBLICKEYBYTES || signature.size() != crypto_sign_BYTES)
    return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                     reinterpret_cast<const unsigned char*>(message.constData()),
                                     static_cast<unsigned long long>(message.size()),
                                     reinterpret_cast<const unsigned char*>(key.constData())) == 0;
}

bool VerifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& key) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  const qint64 size = f.size();
  // A zero-length file is verified as an empty message without mapping it.
  if (size == 0) return VerifySignature(QByteArray(), signature, key);
  const uchar* data = f.map(0, size);
  if (!data) {
    const QByteArray all = f.readAll();
    // The size is compared so that a short read is refused.
    return all.size() == size && VerifySignature(all, signature, key);
  }
  const bool ok = VerifySignature(
      QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), signature,
      key);
  f.unmap(const_cast<uchar*>(data));
  return ok;
}

}  // namespace update
