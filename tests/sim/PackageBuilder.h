#pragma once
// Firmware packages for tests, the benchmark and the sample database, built
// from the package format alone and encrypted with OpenSSL rather than the
// library the program decrypts with, so a test proves the format and not one
// library's agreement with itself. EAX without its tag is CTR mode whose
// counter block starts at OMAC^0(nonce) = CMAC(key, 0^16 || nonce).
// Needs only Qt Core and OpenSSL.
#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

// The four key settings of lang.ini's common section, as bytes.
struct PackageKeyMaterial {
  QByteArray keyDefault;    // 32 bytes
  QByteArray nonceDefault;  // 32 bytes
  QByteArray nonceText;     // 9 bytes
  QString maskArrangement;  // "idN" / "0xNN", 16 entries

  // Reads them from a lang.ini file (section common); nullopt when one is
  // missing or not of its size.
  static std::optional<PackageKeyMaterial> FromLangIni(const QString& path);
  // The 16-byte device mask for an ID block, by the arrangement.
  std::array<uint8_t, 16> mask(const uint8_t idBlock[16]) const;
};

// XORs each whole 16-byte block with the mask (its own inverse).
QByteArray XorWholeBlocks(const QByteArray& image, const std::array<uint8_t, 16>& mask);

// A deterministic image of length bytes.
QByteArray TestImage(int length, uint32_t seed);

class PackageBuilder {
 public:
  // Each switch breaks the package in one way the program must refuse.
  enum class Corruption {
    None,
    ShortPackage,        // 5 bytes: not even the two length words
    FirstLengthBelow32,  // first word 31
    SecondLengthBelow32,
    LengthsPastEnd,  // parts and digests run one byte past the package
    LengthsWrap,     // both words 0xFFFFFFFF: a 32-bit sum would wrap
    Part1Byte,       // one byte of part 1 changed after its digest
    Part2Byte,
    UpperCaseDigest,  // digest 1 written in upper case
    NonHexDigit,      // a "G" inside part 1 (digest matches)
    LoneLf,           // a LF without CR inside part 2 (digest matches)
    OddDigits,        // part 1 with one hex digit too many
    NulInPart,        // a NUL byte inside part 1 (digest matches)
    WrongKey,         // encrypted under another version text
    WrongNonce,       // encrypted under another nonce text
  };

  PackageBuilder(QByteArray image1, QByteArray image2)
      : image1_(std::move(image1)), image2_(std::move(image2)) {}

  PackageBuilder& crlfEvery(int pairs) {  // CR LF after every n hex pairs; 0: none
    crlfEvery_ = pairs;
    return *this;
  }
  PackageBuilder& upperCaseHex(bool on) {
    upper_ = on;
    return *this;
  }
  PackageBuilder& corrupt(Corruption c) {
    corruption_ = c;
    return *this;
  }
  PackageBuilder& trailing(QByteArray bytes) {  // after the second digest
    trailing_ = std::move(bytes);
    return *this;
  }

  // The decrypted layout.
  QByteArray plain() const;
  // The database BLOB for the row's version text.
  QByteArray build(const PackageKeyMaterial& keys, const QByteArray& version) const;

  // EAX's ciphertext (the tag dropped, so a header would change nothing)
  // over OpenSSL's AES-CTR and CMAC; AES-256 for a 32-byte key, AES-128 for
  // a 16-byte one; any nonce length.
  static QByteArray EaxEncrypt(const QByteArray& key, const QByteArray& nonce, const QByteArray& plain);

 private:
  QByteArray hexText(const QByteArray& image) const;

  QByteArray image1_, image2_;
  int crlfEvery_ = 0;
  bool upper_ = false;
  Corruption corruption_ = Corruption::None;
  QByteArray trailing_;
};
