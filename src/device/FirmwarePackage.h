#pragma once
// Firmware packages as the parameter databases hold them: an AES-256-EAX
// ciphertext (no tag kept) that decrypts to two hex-text images with an MD5
// digest each. This unit decrypts and checks a package, turns it into the
// two byte images and binds them to the device for the families that need
// it. The key material is not compiled in: it comes from lang.ini.
// No widgets, no link.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct ltc_cipher_descriptor;
struct ltc_hash_descriptor;
class IniFile;

namespace firmware {

// The stored defaults the key and the nonce are built over, the nonce text
// and the arrangement of the device mask.
struct PackageKeys {
  std::array<uint8_t, 32> keyDefault{};
  std::array<uint8_t, 32> nonceDefault{};
  QByteArray nonceText;  // 9 bytes
  // Each mask byte: an IdBlock index (0..15), or a fixed byte.
  struct MaskEntry {
    bool fromIdBlock = false;
    uint8_t value = 0;  // the index, or the fixed byte
  };
  std::array<MaskEntry, 16> mask{};
};

// Reads the four settings of section common ("package_key_default",
// "package_nonce_default", "package_nonce_text", "device_mask"); nullopt
// when one is missing or malformed.
std::optional<PackageKeys> ReadPackageKeys(const IniFile& ini);
// The parsers behind it (exposed for tests).
std::optional<std::array<uint8_t, 32>> ParseKeyHex(const QString& text);
std::optional<std::array<PackageKeys::MaskEntry, 16>> ParseMaskArrangement(const QString& text);

// libtomcrypt's EAX decryption of length bytes of input into output, the
// key and nonce built from the defaults with the two texts over their
// start (at most 32 bytes of each). Throws std::runtime_error("wrong
// cipher") when the cipher cannot be registered. Returns libtomcrypt's
// return code (CRYPT_OK = 0).
int EaxDecryptBuffer(const ltc_cipher_descriptor& cipher, const PackageKeys& keys, const QByteArray& keyText,
                     const QByteArray& nonceText, const uint8_t* input, uint8_t* output,
                     unsigned long length);
// The digest of data as lower-case hex. Throws std::runtime_error("wrong
// hash") when the hash cannot be registered; an empty text when hashing
// fails.
QString HashToHexText(const ltc_hash_descriptor& hash, const uint8_t* data, unsigned long length);

// AES and the stored nonce text over EaxDecryptBuffer; false on a failing
// library call.
bool DecryptPackage(const PackageKeys& keys, const QByteArray& keyText, const uint8_t* package,
                    unsigned long length, uint8_t* plain);
// MD5 of data as 32 lower-case hex characters.
QString HashHex(const uint8_t* data, unsigned long length);

// The key text of a package: its length as decimal text, then the row's
// version text exactly as stored.
QByteArray PackageKeyText(qsizetype packageLength, const QByteArray& version);

// The version as the progress message shows it: without a final "A"
// unless it holds "BETA".
QString DisplayVersion(const QString& version);

// What a package decodes to: the two images, or the error text.
struct DecodedPackage {
  QString error;  // empty on success
  QByteArray image1;
  QByteArray image2;
};

// The longest image the 16-bit chunk index can carry: a block always ends
// with a chunk of fewer than 16 bytes, so 65536 chunks hold 65535 * 16 + 15.
constexpr qsizetype kMaxImageLength = 65535 * 16 + 15;

// Checks the layout and digests of a decrypted package and converts both
// hex parts into byte images. pump is called every few tens of KiB of
// CR LF removal. Errors: "File Error.", "Hash1 Error.", "Hash2 Error.",
// "HtoD Error.".
DecodedPackage DecodePlainPackage(const QByteArray& plain, const std::function<void()>& pump = {});

// Removes every CR LF pair of text in one pass.
void RemoveCrLf(QByteArray& text, const std::function<void()>& pump = {});

// The devices whose images are bound to them with the device mask.
bool IsMaskedDevice(const QString& controller, const QString& hardware);
std::array<uint8_t, 16> BuildDeviceMask(const PackageKeys& keys, const uint8_t idBlock[16]);
// XORs each whole 16-byte block of image with the mask; a final partial
// block stays as it is.
void ApplyDeviceMask(QByteArray& image, const std::array<uint8_t, 16>& mask);

}  // namespace firmware
