// Firmware packages without a device: packages built and encrypted by the
// OpenSSL fixture decrypt and decode here to the images they were built
// from; every corruption gives its error text; the key settings, the
// device mask and the flow decisions.
#include <gtest/gtest.h>
#include <tomcrypt.h>

#include <QTemporaryDir>

#include "app/IniFile.h"
#include "device/FirmwarePackage.h"
#include "device/UpgradeFlow.h"
#include "sim/PackageBuilder.h"

using namespace firmware;

namespace {

// Builds the key material that PackageBuilder encrypts with and that Keys turns into settings. In
// the mask arrangement, each idN entry takes byte N of the device id and each hex entry is a fixed
// byte, as the DeviceMask test checks position by position.
PackageKeyMaterial Material() {
  PackageKeyMaterial m;
  m.keyDefault = QByteArray::fromHex("00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0");
  m.nonceDefault = QByteArray::fromHex("f0e1d2c3b4a5968778695a4b3c2d1e0fffeeddccbbaa99887766554433221100");
  m.nonceText = "nonce-txt";
  m.maskArrangement = "id0,0x11,id2,id3,0x22,id5,id6,id7,id8,id9,0x33,id11,id12,id13,id14,0xFF";
  return m;
}

// Writes the four settings into a throwaway INI file and parses them back with ReadPackageKeys, so
// every test decrypts with keys that went through the application's own settings path. A parse
// failure is a non-fatal expectation; the caller then gets default-constructed keys and keeps
// running.
PackageKeys Keys(const PackageKeyMaterial& m) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath("lang.ini"));
  ini.writeString("common", "package_key_default", QString::fromLatin1(m.keyDefault.toHex()));
  ini.writeString("common", "package_nonce_default", QString::fromLatin1(m.nonceDefault.toHex()));
  ini.writeString("common", "package_nonce_text", QString::fromLatin1(m.nonceText));
  ini.writeString("common", "device_mask", m.maskArrangement);
  auto keys = ReadPackageKeys(ini);
  EXPECT_TRUE(keys.has_value());
  return keys.value_or(PackageKeys{});
}

// Decrypts a package as the upgrade does.
QByteArray Decrypt(const PackageKeys& keys, const QByteArray& package, const QByteArray& version) {
  // The plain text has the package's own length: the decryption writes one output byte per input
  // byte. The key text it uses is built from that length and the version.
  QByteArray plain(package.size(), '\0');
  // Every test below expects this to return true, even for packages built with a wrong key or
  // nonce. Those cases are caught only when DecodePlainPackage finds that the decrypted text fails
  // its checks.
  EXPECT_TRUE(DecryptPackage(
      keys, PackageKeyText(package.size(), version), reinterpret_cast<const uint8_t*>(package.constData()),
      static_cast<unsigned long>(package.size()), reinterpret_cast<uint8_t*>(plain.data())));
  return plain;
}

}  // namespace

// The fixture's OpenSSL encryption and libtomcrypt's EAX decryption agree on
// every length (partial counter blocks included), and the decoded images
// are the built ones, with or without CR LF, in either case of hex digits.
TEST(FirmwarePackage, OpenSslPackagesDecryptAndDecodeToTheirImages) {
  // One set of parsed keys serves every row, since only the images, the hex formatting and the
  // version change between rows.
  const PackageKeyMaterial m = Material();
  const PackageKeys keys = Keys(m);
  // Lengths of 1, 15 and 16 put the images on and off 16-byte boundaries, and 70000 goes past 64
  // KiB. crlf goes to the builder's crlfEvery, and upper selects upper-case hex digits.
  struct Row {
    int length1, length2, crlf;
    bool upper;
    const char* version;
  } rows[] = {
      {1, 1, 0, false, "1.0"},
      {16, 15, 0, true, "V2.3A"},
      {100, 33, 1, false, "1.2.3"},
      {4099, 2050, 16, false, "V9.9BETA"},
      {70000, 65536, 32, true, "1.0"},  // more than 64 KiB
      {5, 7, 0, false, "a version text longer than thirty-two bytes"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.length1);
    const QByteArray image1 = TestImage(r.length1, 1), image2 = TestImage(r.length2, 2);
    PackageBuilder builder(image1, image2);
    // A trailing text follows both parts. The decode must still give exactly the two images, so
    // nothing after the second part may be taken as data.
    builder.crlfEvery(r.crlf).upperCaseHex(r.upper).trailing("ignored tail");
    const QByteArray package = builder.build(m, r.version);
    ASSERT_FALSE(package.isEmpty());
    const QByteArray plain = Decrypt(keys, package, r.version);
    // The decrypted text is compared with the builder's plain text before decoding is judged. A
    // mismatch here points at the cipher, not at the decoder.
    EXPECT_EQ(plain, builder.plain());
    const DecodedPackage decoded = DecodePlainPackage(plain);
    EXPECT_EQ(decoded.error, QString());
    EXPECT_EQ(decoded.image1, image1);
    EXPECT_EQ(decoded.image2, image2);
  }
}

// The fixture's construction against vectors of EAX's authors (AES-128;
// the ciphertext without its tag, which the header only affects), and
// against libtomcrypt's encryption under a 256-bit key and a 32-byte nonce.
TEST(FirmwarePackage, FixtureEaxMatchesPublishedVectors) {
  // Each row holds a key, a nonce, a plain text and the expected ciphertext in hex. The result is
  // converted to upper case, so expected values must be written in upper-case hex.
  struct Row {
    const char *key, *nonce, *plain, *cipher;
  } rows[] = {
      {"91945D3F4DCBEE0BF45EF52255F095A4", "BECAF043B0A23D843194BA972C66DEBD", "F7FB", "19DD"},
      {"01F74AD64077F2E704C0F60ADA3DD523", "70C3DB4F0D26368400A10ED05D2BFF5E", "1A47CB4933", "D851D5BAE0"},
  };
  for (const Row& r : rows)
    EXPECT_EQ(PackageBuilder::EaxEncrypt(QByteArray::fromHex(r.key), QByteArray::fromHex(r.nonce),
                                         QByteArray::fromHex(r.plain))
                  .toHex()
                  .toUpper(),
              QByteArray(r.cipher));

  // The 32-byte key and 32-byte nonce match the sizes in Material, which the 16-byte rows above do
  // not reach.
  const QByteArray key =
      QByteArray::fromHex("8395fcf1e95bebd697bd010bc766aac38395fcf1e95bebd697bd010bc766aac3");
  const QByteArray nonce =
      QByteArray::fromHex("126735fcc320d25a126735fcc320d25a126735fcc320d25a126735fcc320d25a");
  const QByteArray plain = TestImage(77, 9);
  // libtomcrypt finds ciphers by name, so AES must be registered before find_cipher can return its
  // index. A negative result means registration failed.
  ASSERT_GE(register_cipher(&aes_desc), 0);
  QByteArray expected(plain.size(), '\0');
  // libtomcrypt's own EAX encryption, with no header, serves as an independent reference for the
  // fixture's construction over a 77-byte text.
  eax_state eax;
  ASSERT_EQ(eax_init(&eax, find_cipher("aes"), reinterpret_cast<const unsigned char*>(key.constData()), 32,
                     reinterpret_cast<const unsigned char*>(nonce.constData()), 32, nullptr, 0),
            CRYPT_OK);
  ASSERT_EQ(eax_encrypt(&eax, reinterpret_cast<const unsigned char*>(plain.constData()),
                        reinterpret_cast<unsigned char*>(expected.data()),
                        static_cast<unsigned long>(plain.size())),
            CRYPT_OK);
  EXPECT_EQ(PackageBuilder::EaxEncrypt(key, nonce, plain), expected);
}

// Each corruption gives its exact text; the lengths are checked before
// anything past the buffer is read (the sanitizer pass watches that).
TEST(FirmwarePackage, CorruptionsGiveTheirErrorTexts) {
  using C = PackageBuilder::Corruption;
  const PackageKeyMaterial m = Material();
  const PackageKeys keys = Keys(m);
  struct Row {
    C corruption;
    const char* error;
  } rows[] = {
      {C::ShortPackage, "File Error."},
      {C::FirstLengthBelow32, "File Error."},
      {C::SecondLengthBelow32, "File Error."},
      {C::LengthsPastEnd, "File Error."},
      {C::LengthsWrap, "File Error."},
      {C::Part1Byte, "Hash1 Error."},
      {C::Part2Byte, "Hash2 Error."},
      {C::UpperCaseDigest, "Hash1 Error."},
      {C::NonHexDigit, "HtoD Error."},
      {C::LoneLf, "HtoD Error."},
      {C::OddDigits, "HtoD Error."},
      {C::NulInPart, "HtoD Error."},
      {C::WrongKey, "File Error."},
      {C::WrongNonce, "File Error."},
  };
  // Every row builds the same small package (images of 40 and 20 bytes, CR LF spacing 8, version
  // 1.6) with one corruption applied. Only the corruption differs between rows.
  for (const Row& r : rows) {
    // Several rows share one error text, so the trace also carries the corruption's number to tell
    // them apart.
    SCOPED_TRACE(r.error + std::to_string(static_cast<int>(r.corruption)));
    const QByteArray package =
        PackageBuilder(TestImage(40, 3), TestImage(20, 4)).crlfEvery(8).corrupt(r.corruption).build(m, "1.6");
    const DecodedPackage decoded = DecodePlainPackage(Decrypt(keys, package, "1.6"));
    EXPECT_EQ(decoded.error, QString::fromLatin1(r.error));
    // A failed decode must hand out neither image, whichever check failed.
    EXPECT_TRUE(decoded.image1.isEmpty());
    EXPECT_TRUE(decoded.image2.isEmpty());
  }
}

// Checks CR LF removal and hex decoding on plain text assembled by hand, with no encryption
// involved.
TEST(FirmwarePackage, HexPartsAndCrLf) {
  // Hand-made layout: part text and digest as the format gives them.
  auto plainOf = [](const QByteArray& part1, const QByteArray& part2) {
    QByteArray out(8, '\0');
    const auto put = [&out](int at, uint32_t v) {
      // Stores v least significant byte first: 40 becomes the bytes 28 00 00 00.
      for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
    };
    // Each length counts the part's text plus 32 for the digest after it. For example,
    // "0A0B\r\n0C" is 8 bytes, so its length is 40.
    put(0, static_cast<uint32_t>(part1.size()) + 32);
    put(4, static_cast<uint32_t>(part2.size()) + 32);
    // Each digest is computed over the part's text exactly as stored, CR LF included. The hash
    // check therefore sees the text before it is joined.
    out += part1 + HashHex(reinterpret_cast<const uint8_t*>(part1.constData()), part1.size()).toLatin1();
    out += part2 + HashHex(reinterpret_cast<const uint8_t*>(part2.constData()), part2.size()).toLatin1();
    return out;
  };
  struct Row {
    QByteArray part1;
    QByteArray image1;  // empty: "HtoD Error."
  } rows[] = {
      {"0A0B\r\n0C", QByteArray("\x0a\x0b\x0c", 3)},
      {"\r\n\r\n0a\r\n", QByteArray("\x0a", 1)},
      {"0A\r\r\n0B", {}},  // a lone CR stays and is no hex digit
      {"0A0B\n0C", {}},
      {"\r\n", {}},                             // nothing left
      {"0A0\r\nB", QByteArray("\x0a\x0b", 2)},  // pairs may be split by CR LF: the text is joined first
  };
  // The second part is always "FF", a valid one-byte image, so every error in these rows comes
  // from the first part.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.part1.toStdString());
    const DecodedPackage d = DecodePlainPackage(plainOf(r.part1, "FF"));
    EXPECT_EQ(d.error, r.image1.isEmpty() ? QString("HtoD Error.") : QString());
    EXPECT_EQ(d.image1, r.image1);
  }

  // A long part is joined in one pass, serving events as it goes.
  QByteArray big;
  // 200000 lines of 16 hex digits plus CR LF make 3,600,000 bytes, which must shrink to 3,200,000.
  for (int i = 0; i < 200000; ++i) big += "0123456789abcdef\r\n";
  int pumps = 0;
  QByteArray copy = big;
  // RemoveCrLf edits the array in place and calls the callback during its pass. More than 50 calls
  // show it calls back repeatedly over a large input, not only once at the end.
  RemoveCrLf(copy, [&] { ++pumps; });
  EXPECT_EQ(copy.size(), 200000 * 16);
  EXPECT_GT(pumps, 50);
}

// An image needs one chunk per 16 bytes plus its short last chunk; more than
// the 16-bit index counts is refused before the transfer.
TEST(FirmwarePackage, ImageTooLongForTheChunkIndexIsAFileError) {
  const PackageKeyMaterial m = Material();
  const PackageKeys keys = Keys(m);
  // kMaxImageLength itself is accepted and one byte more is refused, which pins the boundary
  // exactly.
  for (const int length : {static_cast<int>(kMaxImageLength), static_cast<int>(kMaxImageLength) + 1}) {
    SCOPED_TRACE(length);
    // The second image stays at 3 bytes, so only the first image's length is at the boundary.
    const QByteArray package = PackageBuilder(TestImage(length, 5), TestImage(3, 6)).build(m, "1");
    const DecodedPackage d = DecodePlainPackage(Decrypt(keys, package, "1"));
    EXPECT_EQ(d.error, length <= kMaxImageLength ? QString() : QString("File Error."));
  }
}

// Each row starts from a complete, valid set of settings, confirms it parses, then spoils one key.
// The spoiled values cover: a missing key, a key two digits short or with a non-hex digit, a nonce
// one byte too long, nonce texts of 8 or 10 bytes, and masks that are too short or hold id16,
// 0x100, a bare number or a bare id.
TEST(FirmwarePackage, KeySettingsAreCheckedWhole) {
  const PackageKeyMaterial m = Material();
  struct Row {
    const char* key;
    QString value;  // replaces the good value; null: removed
  } rows[] = {
      {"package_key_default", QString()},
      {"package_key_default", QString(m.keyDefault.toHex().left(62))},
      {"package_key_default", QString(m.keyDefault.toHex().left(63) + "g")},
      {"package_nonce_default", QString(m.nonceDefault.toHex() + "00")},
      {"package_nonce_text", "12345678"},
      {"package_nonce_text", "1234567890"},
      {"package_nonce_text", QString::fromUtf8("1234567é9")},  // 9 characters, 10 bytes
      {"device_mask", "id0,id1"},
      {"device_mask", "id0,id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,id12,id13,id14,id16"},
      {"device_mask", "id0,id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,id12,id13,id14,0x100"},
      {"device_mask", "id0,id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,id12,id13,id14,17"},
      {"device_mask", "id0,id1,id2,id3,id4,id5,id6,id7,id8,id9,id10,id11,id12,id13,id14,id"},
  };
  // All rows open the same file. The four writes at the start of each row restore whatever key the
  // previous row spoiled.
  QTemporaryDir dir;
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " " + r.value.toStdString());
    IniFile ini(dir.filePath("lang.ini"));
    ini.writeString("common", "package_key_default", QString::fromLatin1(m.keyDefault.toHex()));
    ini.writeString("common", "package_nonce_default", QString::fromLatin1(m.nonceDefault.toHex()));
    ini.writeString("common", "package_nonce_text", QString::fromLatin1(m.nonceText));
    ini.writeString("common", "device_mask", m.maskArrangement);
    ASSERT_TRUE(ReadPackageKeys(ini).has_value());
    ini.writeString("common", r.key, r.value);  // a null value: the key is there but empty
    EXPECT_FALSE(ReadPackageKeys(ini).has_value());
  }
}

// Here id byte i is 0xA0 + i, so each idN position reads 0xA0 + N, and positions 1, 4, 10 and 15
// take the arrangement's fixed bytes.
TEST(FirmwarePackage, DeviceMask) {
  const PackageKeys keys = Keys(Material());
  uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = static_cast<uint8_t>(0xA0 + i);
  const std::array<uint8_t, 16> mask = BuildDeviceMask(keys, id);
  const std::array<uint8_t, 16> expected = {0xA0, 0x11, 0xA2, 0xA3, 0x22, 0xA5, 0xA6, 0xA7,
                                            0xA8, 0xA9, 0x33, 0xAB, 0xAC, 0xAD, 0xAE, 0xFF};
  EXPECT_EQ(mask, expected);

  // 100 bytes: 0..95 masked, 96..99 as they were.
  const QByteArray image = TestImage(100, 7);
  QByteArray masked = image;
  ApplyDeviceMask(masked, mask);
  // Byte i is XORed with mask[i % 16]. For example, byte 17 is XORed with mask[1], which is 0x11.
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(static_cast<uint8_t>(masked[i]),
              i < 96 ? static_cast<uint8_t>(image[i] ^ mask[static_cast<size_t>(i % 16)])
                     : static_cast<uint8_t>(image[i]))
        << i;

  // The lower-case controller in the last row is not masked, so controller names are compared with
  // case. For two of the controllers the result also depends on the hardware text.
  struct Row {
    const char* controller;
    const char* hardware;
    bool masked;
  } rows[] = {
      {"Calvoren_V3", "X", true},    {"Calvoren_HV_V3", "", true},   {"Calvoren_V4", "X", false},
      {"CAR_ESC", "VQ46-SL", true},  {"CAR_ESC", "VQ48_SLX", true},  {"CAR_ESC", "VQ45-SD-01", true},
      {"CAR_ESC", "VQ45-BSD", true}, {"CAR_ESC", "VQ47-SD", true},   {"CAR_ESC", "VQ45-SL", false},
      {"CAR_ESC", "VQ46", false},    {"BOAT_ESC", "VQ80-_YT", true}, {"BOAT_ESC", "VQ80-YT", false},
      {"BOAT_ESC", "BT-200", false}, {"car_esc", "VQ46-SL", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(IsMaskedDevice(r.controller, r.hardware), r.masked) << r.controller << " " << r.hardware;
}

// An entry gets "A" appended when its version, with any " (Beta)" cut off, is in aSuffix, compared
// without case; it keeps its own case. Otherwise it passes through as is, and a bare "(Beta)"
// gives an empty text.
TEST(UpgradeFlow, RequestedVersionFromTheChosenEntry) {
  const QStringList aSuffix = {"V1.2", "V1.4"};
  struct Row {
    const char* entry;
    const char* requested;
  } rows[] = {
      {"V1.2", "V1.2A"},       {"v1.2", "v1.2A"},         // compared without regard to case
      {"V1.3", "V1.3"},        {"V1.4 (Beta)", "V1.4A"},  // a beta entry gets its "A" back too
      {"V1.5 (Beta)", "V1.5"}, {"V2.0BetaA", "V2.0BetaA"}, {"(Beta)", ""},
  };
  for (const Row& r : rows)
    EXPECT_EQ(upgradeflow::RequestedVersion(r.entry, aSuffix), r.requested) << r.entry;
}

// The section holds numbered batches. batch is their count, versionnumN the size of batch N,
// versionN_M its entries, and upN or downN the interim version for leaving batch N toward a later
// or an earlier batch.
TEST(UpgradeFlow, BatchesDecideTheWay) {
  QTemporaryDir dir;
  IniFile ini(dir.filePath("v.ini"));
  const QString s = "ESC HW";
  for (const auto& [k, v] : std::initializer_list<std::pair<const char*, const char*>>{{"batch", "3"},
                                                                                       {"versionnum1", "2"},
                                                                                       {"version1_1", "V1.0"},
                                                                                       {"version1_2", "V1.3"},
                                                                                       {"versionnum2", "2"},
                                                                                       {"version2_1", "V2.0"},
                                                                                       {"version2_2", "V1.3"},
                                                                                       {"versionnum3", "1"},
                                                                                       {"version3_1", "V3.0"},
                                                                                       {"up1", "V1.5"},
                                                                                       {"down2", "V1.9"},
                                                                                       {"up2", ""},
                                                                                       {"down3", "V2.9"}})
    ini.writeString(s, k, v);
  using D = upgradeflow::Decision;
  struct Row {
    const char* device;
    const char* requested;
    D::Kind kind;
    const char* interim;
  } rows[] = {
      {"V1.0", "V1.3", D::Direct, ""},  // same batch
      {"V1.0", "V2.0", D::AskInterim, "V1.5"},
      {"V1.0", "V3.0", D::AskInterim, "V1.5"},  // up1 whatever the later batch
      {"V2.0", "V1.0", D::AskInterim, "V1.9"},
      {"V2.0", "V3.0", D::Conflict, ""},  // up2 empty
      {"V3.0", "V2.0", D::AskInterim, "V2.9"},
      {"V1.3", "V2.0", D::AskInterim, "V1.5"},  // V1.3 is in batches 1 and 2: the lowest counts
      {"V0.9", "V1.3", D::Conflict, ""},        // the device's version in no batch
      {"V1.0", "V4.0", D::Conflict, ""},
  };
  // The device's batch decides the outcome. A later batch asks for its upN and an earlier one for
  // its downN. An empty entry, or either version found in no batch, gives Conflict.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.device) + " -> " + r.requested);
    const D d = upgradeflow::Decide(ini, s, r.device, r.requested);
    EXPECT_EQ(d.kind, r.kind);
    EXPECT_EQ(d.interim, QString(r.interim));
  }
  // A section with no batch settings gives NoBatches, even for versions that are Direct in the
  // section above.
  EXPECT_EQ(upgradeflow::Decide(ini, "ESC OTHER", "V1.0", "V1.3").kind, D::NoBatches);
  // The texts are compared character for character, so any change of wording or spacing in them
  // fails this test.
  EXPECT_EQ(upgradeflow::ConflictText("V1.0", "V2.0"),
            "The current version (V1.0) can not be updated to the version (V2.0)!");
  EXPECT_EQ(upgradeflow::InterimQuestion("V1.0", "V2.0"),
            "The current version (V1.0) can not be  updated to the version (V2.0) directly, do you want to "
            "update it to the interim version?");
}
