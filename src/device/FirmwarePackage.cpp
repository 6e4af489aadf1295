#include "device/FirmwarePackage.h"

#include <tomcrypt.h>

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "app/IniFile.h"
#include "app/Utils.h"
#include "device/Identification.h"

namespace firmware {

namespace {

// CR LF removal serves events about this often on large parts.
constexpr qsizetype kPumpEvery = 32 * 1024;

uint32_t Le32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
}

// Characters a..b counted from 1; null when text is too short.
QString Chars(const QString& text, int a, int b) {
  if (text.size() < b) return QString();
  return text.mid(a - 1, b - a + 1);
}

// One hex part of a package (CR LF already removed) into bytes; an empty
// result means the text is no whole run of hex digit pairs.
QByteArray HexImage(const QByteArray& text) {
  const qsizetype length = text.size() / 2;
  if (length <= 0) return {};
  QByteArray image(length, '\0');
  const int converted =
      HexToBytes(text.constData(), reinterpret_cast<uint8_t*>(image.data()), static_cast<size_t>(length));
  // A NUL inside the text would end the conversion early and leave a
  // zero-filled tail that looks like a good image.
  if (converted != length) return {};
  return image;
}

}  // namespace

std::optional<std::array<uint8_t, 32>> ParseKeyHex(const QString& text) {
  const QString t = text.trimmed();
  if (t.size() != 64) return std::nullopt;
  std::array<uint8_t, 32> out{};
  for (int i = 0; i < 32; ++i) {
    const int hi = HexDigitValue(t.at(2 * i).toLatin1());
    const int lo = HexDigitValue(t.at(2 * i + 1).toLatin1());
    if (hi < 0 || lo < 0 || t.at(2 * i).unicode() > 127 || t.at(2 * i + 1).unicode() > 127)
      return std::nullopt;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return out;
}

std::optional<std::array<PackageKeys::MaskEntry, 16>> ParseMaskArrangement(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 16) return std::nullopt;
  std::array<PackageKeys::MaskEntry, 16> out{};
  for (int k = 0; k < 16; ++k) {
    const QString p = parts[k].trimmed().toLower();
    bool ok = false;
    if (p.startsWith(QLatin1String("id"))) {
      const int index = p.mid(2).toInt(&ok, 10);
      if (!ok || index < 0 || index > 15 || p.size() < 3) return std::nullopt;
      out[static_cast<size_t>(k)] = {true, static_cast<uint8_t>(index)};
    } else if (p.startsWith(QLatin1String("0x")) && p.size() >= 3 && p.size() <= 4) {
      const int value = p.mid(2).toInt(&ok, 16);
      if (!ok || value < 0 || value > 255) return std::nullopt;
      out[static_cast<size_t>(k)] = {false, static_cast<uint8_t>(value)};
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<PackageKeys> ReadPackageKeys(const IniFile& ini) {
  const QString section = QStringLiteral("common");
  PackageKeys keys;
  const auto key = ParseKeyHex(ini.readString(section, QStringLiteral("package_key_default"), QString()));
  const auto nonce = ParseKeyHex(ini.readString(section, QStringLiteral("package_nonce_default"), QString()));
  const QString nonceText = ini.readString(section, QStringLiteral("package_nonce_text"), QString());
  const auto mask = ParseMaskArrangement(ini.readString(section, QStringLiteral("device_mask"), QString()));
  const QByteArray nonceBytes = nonceText.toUtf8();
  if (!key || !nonce || !mask || nonceText.size() != 9 || nonceBytes.size() != 9) return std::nullopt;
  keys.keyDefault = *key;
  keys.nonceDefault = *nonce;
  keys.nonceText = nonceBytes;
  keys.mask = *mask;
  return keys;
}

int EaxDecryptBuffer(const ltc_cipher_descriptor& cipher, const PackageKeys& keys, const QByteArray& keyText,
                     const QByteArray& nonceText, const uint8_t* input, uint8_t* output,
                     unsigned long length) {
  const int index = register_cipher(&cipher);
  if (index < 0) throw std::runtime_error("wrong cipher");
  std::array<uint8_t, 32> key = keys.keyDefault;
  std::array<uint8_t, 32> nonce = keys.nonceDefault;
  std::memcpy(key.data(), keyText.constData(), std::min<size_t>(32, static_cast<size_t>(keyText.size())));
  std::memcpy(nonce.data(), nonceText.constData(),
              std::min<size_t>(32, static_cast<size_t>(nonceText.size())));
  eax_state eax;
  int rc = eax_init(&eax, index, key.data(), 32, nonce.data(), 32, nullptr, 0);
  if (rc == CRYPT_OK && length > 0) rc = eax_decrypt(&eax, input, output, length);
  // The key schedule stays in the state; it need not outlive the call.
  zeromem(&eax, sizeof eax);
  zeromem(key.data(), key.size());
  return rc;
}

QString HashToHexText(const ltc_hash_descriptor& hash, const uint8_t* data, unsigned long length) {
  const int index = register_hash(&hash);
  if (index < 0) throw std::runtime_error("wrong hash");
  unsigned char digest[64] = {};
  unsigned long digestLength = sizeof digest;
  if (hash_memory(index, data, length, digest, &digestLength) != CRYPT_OK) return QString();
  static const char kDigits[] = "0123456789abcdef";
  QString out;
  out.reserve(static_cast<qsizetype>(2 * digestLength));
  for (unsigned long i = 0; i < digestLength; ++i) {
    out += QLatin1Char(kDigits[digest[i] >> 4]);
    out += QLatin1Char(kDigits[digest[i] & 0x0F]);
  }
  return out;
}

bool DecryptPackage(const PackageKeys& keys, const QByteArray& keyText, const uint8_t* package,
                    unsigned long length, uint8_t* plain) {
  return EaxDecryptBuffer(aes_desc, keys, keyText, keys.nonceText, package, plain, length) == CRYPT_OK;
}

QString HashHex(const uint8_t* data, unsigned long length) {
  return HashToHexText(md5_desc, data, length);
}

QByteArray PackageKeyText(qsizetype packageLength, const QByteArray& version) {
  return QByteArray::number(packageLength) + version;
}

QString DisplayVersion(const QString& version) {
  if (version.endsWith(QLatin1Char('A')) && !version.contains(QLatin1String("BETA")))
    return version.chopped(1);
  return version;
}

namespace {

// Copies n bytes of src without their CR LF pairs, in one pass: runs
// between pairs are found with memchr and moved whole, and events are served
// every kPumpEvery bytes, so a large part neither blocks the window nor
// costs more than a copy.
QByteArray CopyWithoutCrLf(const char* src, qsizetype n, const std::function<void()>& pump) {
  QByteArray out(n, Qt::Uninitialized);
  char* dst = out.data();
  qsizetype at = 0, written = 0, nextPump = kPumpEvery;
  while (at < n) {
    const void* cr = std::memchr(src + at, '\r', static_cast<size_t>(n - at));
    const qsizetype end = cr ? static_cast<const char*>(cr) - src : n;
    std::memcpy(dst + written, src + at, static_cast<size_t>(end - at));
    written += end - at;
    if (end >= n) break;
    if (end + 1 < n && src[end + 1] == '\n') {
      at = end + 2;
    } else {
      dst[written++] = '\r';  // a lone CR stays (and is no hex digit)
      at = end + 1;
    }
    if (at >= nextPump) {
      nextPump = at + kPumpEvery;
      if (pump) pump();
    }
  }
  out.truncate(written);
  return out;
}

}  // namespace

void RemoveCrLf(QByteArray& text, const std::function<void()>& pump) {
  text = CopyWithoutCrLf(text.constData(), text.size(), pump);
}

DecodedPackage DecodePlainPackage(const QByteArray& plain, const std::function<void()>& pump) {
  DecodedPackage out;
  const qsizetype n = plain.size();
  // The two length words must be there before they are read, and the parts
  // they describe must lie inside the package; the sum is formed in 64 bits
  // so that no length can wrap it around.
  if (n < 8) {
    out.error = QStringLiteral("File Error.");
    return out;
  }
  const uint32_t w1 = Le32(plain.constData());
  const uint32_t w2 = Le32(plain.constData() + 4);
  if (w1 < 32 || w2 < 32) {
    out.error = QStringLiteral("File Error.");
    return out;
  }
  const uint64_t l1 = w1 - 32u, l2 = w2 - 32u;
  if (8 + l1 + 32 + l2 + 32 > static_cast<uint64_t>(n)) {
    out.error = QStringLiteral("File Error.");
    return out;
  }
  const qsizetype a = static_cast<qsizetype>(l1), b = static_cast<qsizetype>(l2);
  const char* part1 = plain.constData() + 8;
  const char* digest1 = part1 + a;
  const char* part2 = digest1 + 32;
  const char* digest2 = part2 + b;

  if (HashHex(reinterpret_cast<const uint8_t*>(part1), static_cast<unsigned long>(a)) !=
      QLatin1String(digest1, 32)) {
    out.error = QStringLiteral("Hash1 Error.");
    return out;
  }
  if (HashHex(reinterpret_cast<const uint8_t*>(part2), static_cast<unsigned long>(b)) !=
      QLatin1String(digest2, 32)) {
    out.error = QStringLiteral("Hash2 Error.");
    return out;
  }

  const QByteArray text1 = CopyWithoutCrLf(part1, a, pump);
  const QByteArray text2 = CopyWithoutCrLf(part2, b, pump);
  // More chunks than the 16-bit index counts would wrap it and overwrite
  // the start of the device's image.
  if (text1.size() / 2 > kMaxImageLength || text2.size() / 2 > kMaxImageLength) {
    out.error = QStringLiteral("File Error.");
    return out;
  }
  out.image1 = HexImage(text1);
  out.image2 = HexImage(text2);
  if (out.image1.isEmpty() || out.image2.isEmpty()) {
    out.image1.clear();
    out.image2.clear();
    out.error = QStringLiteral("HtoD Error.");
  }
  return out;
}

bool IsMaskedDevice(const QString& e, const QString& h) {
  if (e == QLatin1String("Calvoren_V3") || e == QLatin1String("Calvoren_HV_V3")) return true;
  if (e == QLatin1String("CAR_ESC") && (SlHardware(h) || SdHardware(h))) return true;
  return e == QLatin1String("BOAT_ESC") && Chars(h, 1, 4) == QLatin1String("VQ80") &&
         Chars(h, 6, 8) == QLatin1String("_YT");
}

std::array<uint8_t, 16> BuildDeviceMask(const PackageKeys& keys, const uint8_t idBlock[16]) {
  std::array<uint8_t, 16> mask{};
  for (size_t k = 0; k < 16; ++k) {
    const PackageKeys::MaskEntry& e = keys.mask[k];
    mask[k] = e.fromIdBlock ? idBlock[e.value & 0x0F] : e.value;
  }
  return mask;
}

void ApplyDeviceMask(QByteArray& image, const std::array<uint8_t, 16>& mask) {
  const qsizetype whole = image.size() / 16 * 16;
  char* data = image.data();
  for (qsizetype i = 0; i < whole; ++i)
    data[i] = static_cast<char>(data[i] ^ mask[static_cast<size_t>(i % 16)]);
}

}  // namespace firmware
