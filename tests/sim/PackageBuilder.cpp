/*
 * Builds encrypted firmware packages for tests. plain() lays out two hex-text parts, each followed
 * by its MD5 digest in hex, behind two little-endian length words. build() then derives a key and
 * a nonce by laying text over the stored 32-byte defaults and encrypts with EaxEncrypt, which uses
 * Cmac for the counter block and Ctr for the keystream. PackageKeyMaterial reads those defaults
 * and the mask arrangement from lang.ini, and XorWholeBlocks applies a device mask to an image.
 * The Corruption setting breaks one chosen step of the layout or of the key inputs.
 */
#include "sim/PackageBuilder.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <cstring>
#include <memory>

namespace {

// These deleters free each OpenSSL object on every early return below.
struct MacFree {
  void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxFree {
  void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Returns the 16-byte AES-CMAC of data, or an empty array when fetch, init, update or final fails
// or the tag is not 16 bytes, so callers test the size. A 16-byte key selects AES-128 and every
// other size AES-256.
QByteArray Cmac(const QByteArray& key, const QByteArray& data) {
  std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "CMAC", nullptr));
  if (!mac) return {};
  std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
  char cipher[] = "AES-256-CBC";
  // Both cipher names are 11 characters plus NUL, so the copy fills the buffer exactly.
  if (key.size() == 16) std::memcpy(cipher, "AES-128-CBC", sizeof cipher);
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, cipher, 0),
                         OSSL_PARAM_construct_end()};
  QByteArray out(16, '\0');
  size_t outLength = 0;
  if (!ctx ||
      EVP_MAC_init(ctx.get(), reinterpret_cast<const unsigned char*>(key.constData()),
                   static_cast<size_t>(key.size()), params) != 1 ||
      EVP_MAC_update(ctx.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<size_t>(data.size())) != 1 ||
      EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &outLength, 16) != 1 ||
      outLength != 16)
    return {};
  return out;
}

// Gives data's length back, since CTR adds no padding, or empty on any OpenSSL failure. The 16
// spare bytes only give EncryptFinal room and are cut off by the truncate.
QByteArray Ctr(const QByteArray& key, const QByteArray& counter, const QByteArray& data) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  QByteArray out(data.size() + 16, '\0');
  int n = 0, tail = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), key.size() == 16 ? EVP_aes_128_ctr() : EVP_aes_256_ctr(), nullptr,
                         reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(counter.constData())) != 1 ||
      EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                        reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail) != 1)
    return {};
  out.truncate(n + tail);
  return out;
}

// A stored default with text over its start (at most 32 bytes of it).
QByteArray Overlay(const QByteArray& base32, const QByteArray& text) {
  QByteArray out = base32;
  // The result keeps base32's length, and text past 32 bytes is dropped. For example, the key text
  // "50001.03" replaces bytes 0 to 7 of the key default.
  for (int i = 0; i < 32 && i < text.size(); ++i) out[i] = text[i];
  return out;
}

// The array must already hold offset + 4 bytes. For example, v = 132 at offset 0 writes 84 00 00
// 00 in hex.
void PutLe32(QByteArray& b, int offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Gives 32 lower-case hex characters. plain() counts on that length, and UpperCaseDigest depends
// on the case.
QByteArray Md5Hex(const QByteArray& data) {
  return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
}

}  // namespace

// A "[...]" header switches the common section on or off, so keys in other sections are ignored.
// Lines without "=" are skipped, and a later duplicate key replaces an earlier one.
std::optional<PackageKeyMaterial> PackageKeyMaterial::FromLangIni(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  PackageKeyMaterial k;
  bool inCommon = false;
  for (QByteArray line : f.readAll().split('\n')) {
    line = line.trimmed();
    if (line.startsWith('[')) {
      inCommon = line == "[common]";
      continue;
    }
    const int eq = line.indexOf('=');
    if (!inCommon || eq < 0) continue;
    const QByteArray key = line.left(eq).trimmed(), value = line.mid(eq + 1).trimmed();
    if (key == "package_key_default") k.keyDefault = QByteArray::fromHex(value);
    if (key == "package_nonce_default") k.nonceDefault = QByteArray::fromHex(value);
    if (key == "package_nonce_text") k.nonceText = value;
    if (key == "device_mask") k.maskArrangement = QString::fromLatin1(value);
  }
  // The whole set is refused unless both hex values decode to 32 bytes, the nonce text is 9 bytes
  // and the arrangement splits into 16 entries.
  if (k.keyDefault.size() != 32 || k.nonceDefault.size() != 32 || k.nonceText.size() != 9 ||
      k.maskArrangement.split(QLatin1Char(',')).size() != 16)
    return std::nullopt;
  return k;
}

// Fills byte k from entry k. "idN" takes idBlock[N & 15], so "id3" and "id19" both give
// idBlock[3]. Any other entry is read as hex after its first two characters, so "0x5A" gives 0x5A
// and an unparsable entry gives 0. Bytes with no entry stay 0.
std::array<uint8_t, 16> PackageKeyMaterial::mask(const uint8_t idBlock[16]) const {
  std::array<uint8_t, 16> m{};
  const QStringList parts = maskArrangement.split(QLatin1Char(','));
  for (int k = 0; k < 16 && k < parts.size(); ++k) {
    const QString p = parts[k].trimmed().toLower();
    if (p.startsWith(QLatin1String("id")))
      m[static_cast<size_t>(k)] = idBlock[p.mid(2).toInt() & 0x0F];
    else
      m[static_cast<size_t>(k)] = static_cast<uint8_t>(p.mid(2).toInt(nullptr, 16));
  }
  return m;
}

QByteArray XorWholeBlocks(const QByteArray& image, const std::array<uint8_t, 16>& mask) {
  QByteArray out = image;
  // For example, a 2100-byte image has 2096 bytes masked and its last 4 left as they are.
  const int whole = static_cast<int>(out.size() / 16 * 16);
  for (int i = 0; i < whole; ++i) out[i] = static_cast<char>(out[i] ^ mask[static_cast<size_t>(i % 16)]);
  return out;
}

// The seed is scrambled once, then a shift-and-xor step yields one byte each. The same seed and
// length always give the same bytes.
QByteArray TestImage(int length, uint32_t seed) {
  QByteArray out(length, '\0');
  uint32_t x = seed * 2654435761u + 12345u;
  for (int i = 0; i < length; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    out[i] = static_cast<char>(x & 0xFF);
  }
  return out;
}

// Splits the text into lines of 2 * crlfEvery_ digits, each ending in CR LF, including a short
// last line. A 40-byte image with crlfEvery_ 32 gives 64 digits, CR LF, 16 digits, CR LF.
QByteArray PackageBuilder::hexText(const QByteArray& image) const {
  QByteArray hex = upper_ ? image.toHex().toUpper() : image.toHex();
  if (crlfEvery_ <= 0) return hex;
  QByteArray out;
  for (int i = 0; i < hex.size(); i += 2 * crlfEvery_) {
    out += hex.mid(i, 2 * crlfEvery_);
    out += "\r\n";
  }
  return out;
}

QByteArray PackageBuilder::plain() const {
  using C = Corruption;
  if (corruption_ == C::ShortPackage) return QByteArray("\x40\x00\x00\x00\x40", 5);
  QByteArray part1 = hexText(image1_), part2 = hexText(image2_);
  // These four corruptions act before the digests are taken, so the digests still match.
  // NonHexDigit needs image1 of at least 2 bytes, and NulInPart at least 3.
  if (corruption_ == C::NonHexDigit) part1[2] = 'G';
  if (corruption_ == C::LoneLf) part2.insert(4, '\n');
  if (corruption_ == C::OddDigits) part1 += '7';
  if (corruption_ == C::NulInPart) part1[4] = '\0';
  QByteArray digest1 = Md5Hex(part1), digest2 = Md5Hex(part2);
  if (corruption_ == C::UpperCaseDigest) digest1 = digest1.toUpper();
  // These act after the digests are taken, flipping the middle digit between '0' and '1'.
  if (corruption_ == C::Part1Byte) part1[part1.size() / 2] = part1[part1.size() / 2] == '0' ? '1' : '0';
  if (corruption_ == C::Part2Byte) part2[part2.size() / 2] = part2[part2.size() / 2] == '0' ? '1' : '0';

  QByteArray out(8, '\0');
  // Each word covers its part plus its 32-character digest, so a 100-character part 1 gives w1 =
  // 132.
  uint32_t w1 = static_cast<uint32_t>(part1.size()) + 32, w2 = static_cast<uint32_t>(part2.size()) + 32;
  if (corruption_ == C::FirstLengthBelow32) w1 = 31;
  if (corruption_ == C::SecondLengthBelow32) w2 = 31;
  if (corruption_ == C::LengthsPastEnd) w2 += 1;
  if (corruption_ == C::LengthsWrap) w1 = w2 = 0xFFFFFFFFu;
  PutLe32(out, 0, w1);
  PutLe32(out, 4, w2);
  // Trailing bytes lie outside both lengths.
  out += part1 + digest1 + part2 + digest2 + trailing_;
  return out;
}

// The key text is the plain package's byte count in decimal followed by the version: 5000 bytes
// and "1.03" give "50001.03". The result is as long as plainText.
QByteArray PackageBuilder::build(const PackageKeyMaterial& keys, const QByteArray& version) const {
  const QByteArray plainText = plain();
  QByteArray keyText = QByteArray::number(plainText.size()) + version;
  if (corruption_ == Corruption::WrongKey) keyText += "x";
  QByteArray nonceText = keys.nonceText;
  // Flips the low bit of the nonce text's first byte.
  if (corruption_ == Corruption::WrongNonce) nonceText[0] = static_cast<char>(nonceText[0] ^ 1);
  return EaxEncrypt(Overlay(keys.keyDefault, keyText), Overlay(keys.nonceDefault, nonceText), plainText);
}

QByteArray PackageBuilder::EaxEncrypt(const QByteArray& key32, const QByteArray& nonce32,
                                      const QByteArray& plain) {
  const QByteArray counter = Cmac(key32, QByteArray(16, '\0') + nonce32);  // OMAC^0(nonce)
  // An empty result means Cmac failed, so the whole build returns empty.
  if (counter.size() != 16) return {};
  return Ctr(key32, counter, plain);
}
