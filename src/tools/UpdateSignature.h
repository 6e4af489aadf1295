#pragma once
// The trust root of every download: a detached Ed25519 signature (64 raw
// bytes, published at the file's address + ".sig") checked against the
// public key the program was built with.
#include <QByteArray>
#include <QString>

namespace update {

inline constexpr char kSignatureSuffix[] = ".sig";

// The 32-byte public key in force: the one set for this process, else the
// one given at build time; empty when there is none (downloads are refused).
QByteArray UpdatePublicKey();
// Replaces the key for this process (tests sign with their own key pair);
// nullptr goes back to the built-in one.
void SetUpdatePublicKey(const QByteArray* key);

// True when signature is a valid Ed25519 signature of message under key.
// Any malformed input (wrong key or signature length) is false.
bool VerifySignature(const QByteArray& message, const QByteArray& signature, const QByteArray& key);
// The same over a file's bytes; false when the file cannot be read whole.
bool VerifyFileSignature(const QString& path, const QByteArray& signature, const QByteArray& key);

}  // namespace update
