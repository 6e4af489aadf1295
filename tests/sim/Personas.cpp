/*
 * Builds the device models that sit behind the simulated adapters. Each kind gets fixed identity
 * texts, an item count and a mode count, and from these a block size. A factory settings block is
 * filled per mode according to the layout family, and the live per-mode memory starts as a copy of
 * it. The SimDevice passes traffic in through three calls: readBlock answers identification and
 * settings reads, blockWritten stores a written settings block, and command handles
 * factory-default and link-mode frames. Public counters record each call so tests can check what
 * the window sent.
 */
#include "sim/Personas.h"

#include <algorithm>
#include <cstring>

using namespace frames;

namespace {

// Writes the value big-endian into two bytes and keeps only its low 16 bits: 1000 (0x03E8) puts
// 0x03 at offset and 0xE8 at offset + 1.
void Put16(std::vector<uint8_t>& b, int offset, int value) {
  b[offset] = static_cast<uint8_t>((value >> 8) & 0xFF);
  b[offset + 1] = static_cast<uint8_t>(value & 0xFF);
}

// The name field is 15 bytes wide, padded with spaces and not terminated. "Race" becomes the four
// letters plus 11 spaces, and a longer name is cut at 15.
void PutName(std::vector<uint8_t>& b, int offset, const char* name) {
  std::memset(b.data() + offset, ' ', 15);
  std::memcpy(b.data() + offset, name, std::min<size_t>(15, std::strlen(name)));
}

// Copies at most 16 UTF-8 bytes and never pads, so the rest of the field keeps what the caller
// zeroed. identReply relies on this.
void PutText(std::vector<uint8_t>& b, int offset, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::memcpy(b.data() + offset, bytes.constData(), std::min<qsizetype>(16, bytes.size()));
}

// Indexed by m % 3, so the name repeats from a fourth mode on.
const char* const kModeNames[] = {"Race", "Sport", "Soft"};

}  // namespace

// Gives readable names, for example for test output. "?" is reached only by a value outside the
// enumerators.
const char* PersonaName(PersonaKind kind) {
  switch (kind) {
    case PersonaKind::AirplaneTableA:
      return "AirplaneTableA";
    case PersonaKind::AirplaneTableB:
      return "AirplaneTableB";
    case PersonaKind::CarLarge:
      return "CarLarge";
    case PersonaKind::V4:
      return "V4";
    case PersonaKind::Standard:
      return "Standard";
    case PersonaKind::MotorChecker:
      return "MotorChecker";
    case PersonaKind::LcdProgramBox:
      return "LcdProgramBox";
    case PersonaKind::ChannelModule:
      return "ChannelModule";
  }
  return "?";
}

Persona::Persona(PersonaKind kind) : kind_(kind) {
  // Airplane tables, the motor checker, the box and the channel module keep a single mode. The
  // first five kinds keep the default ESC device kind.
  int modes = 1;
  switch (kind) {
    case PersonaKind::AirplaneTableA:
      controller_ = "AIRPLANE", hardware_ = "AP-H1", firmware_ = "1.02";
      itemCount_ = 7;
      break;
    case PersonaKind::AirplaneTableB:
      controller_ = "AIRPLANE_PID_V2", hardware_ = "AP-H2", firmware_ = "2.10";
      itemCount_ = 8;
      break;
    case PersonaKind::CarLarge:
      controller_ = "CAR_ESC", hardware_ = "VQ45-SD-01", firmware_ = "3.1.0";
      itemCount_ = 12, modes = 2;
      break;
    case PersonaKind::V4:
      controller_ = "Calvoren_V4", hardware_ = "CV4-HW1", firmware_ = "4.2";
      itemCount_ = 8, modes = 3;
      break;
    case PersonaKind::Standard:
      controller_ = "BOAT_ESC", hardware_ = "BT-200", firmware_ = "1.5";
      itemCount_ = 8, modes = 3;
      break;
    case PersonaKind::MotorChecker:
      controller_ = "MOTOR_CHECKER", hardware_ = "MC-1", firmware_ = "1.0";
      deviceKind_ = KindMotorChecker;
      itemCount_ = 6;
      break;
    case PersonaKind::LcdProgramBox:
      controller_ = "PROGRAMECARD", hardware_ = "QEVHarLINKV1.0", firmware_ = "2.0";
      deviceKind_ = KindLcdProgramBox;
      itemCount_ = 6;
      break;
    case PersonaKind::ChannelModule:
      controller_ = "VQ_VORTELIN_HUB", hardware_ = "VT-8CH", firmware_ = "1.3", display_ = "1.3.7";
      deviceKind_ = KindChannelModule;
      itemCount_ = 6;
      break;
  }
  // Two distinct fillers let tests tell the fields apart in the identification reply: blockA runs
  // 0x40 to 0x4F, blockB runs 0x80 in steps of 3 up to 0xAD.
  for (int i = 0; i < 16; ++i) {
    blockA_[i] = static_cast<uint8_t>(0x40 + i);
    blockB_[i] = static_cast<uint8_t>(0x80 + 3 * i);
  }
  // A large car device sends 4832 bytes when asked for the mode it runs
  // and 736 (the mode's own part) for a chosen mode; every other device
  // sends 240 bytes on every read.
  const bool largeCar = family() == DeviceFamily::FamilyCarLarge;
  blockSize_ = largeCar ? 4832 : 240;
  modeReadSize_ = largeCar ? 736 : 240;
  // For the channel module, blockA holds its shown version instead, zero-padded. For "1.3.7" that
  // is 5 bytes followed by 11 zeros.
  if (!display_.isEmpty()) {
    blockA_.fill(0);
    const QByteArray text = display_.toUtf8();
    std::copy(text.begin(), text.end(), blockA_.begin());
  }
  // One zeroed block per mode is filled, then copied into the live memory. Writes change only
  // modes_, so a factory default can restore each mode from factory_.
  factory_.assign(modes, std::vector<uint8_t>(blockSize_, 0));
  fillFactory();
  modes_ = factory_;
}

// Plausible settings: valid counts, defaults below the highest indexes,
// values that differ from the defaults, curves with a shape.
void Persona::fillFactory() {
  const BlockLayout l = layout();
  const int modes = static_cast<int>(factory_.size());
  for (int m = 0; m < modes; ++m) {
    std::vector<uint8_t>& b = factory_[m];
    switch (family()) {
      // Airplane blocks carry only one value per item, taken from the table chosen by the item
      // count (7 picks kValuesA). Counts, defaults and highest indexes stay zero.
      case DeviceFamily::FamilyAirplane: {
        static const int kValuesA[] = {1, 0, 2, 3, 1, 2, 0};
        static const int kValuesB[] = {2, 1, 0, 3, 2, 1, 3, 0};
        for (int i = 0; i < itemCount_; ++i)
          b[l.BlockValues + i] = static_cast<uint8_t>(itemCount_ == 7 ? kValuesA[i] : kValuesB[i]);
        break;
      }
      // Count bytes hold the highest mode index (2 for three modes) and the item count. Each value
      // is taken modulo highest + 1, so it stays in range: item 1 of mode 0 gives (1+0+1) % 4 = 2.
      // Sixteen-bit pairs follow: range 0 to 1000 from BlockMax + 16 and + 48, value 100 + 10i + m
      // from BlockValues + 16.
      case DeviceFamily::FamilyStandard: {
        static const int kHighest[] = {2, 3, 4, 2, 3, 4, 2, 3};
        b[l.BlockCount] = static_cast<uint8_t>(modes - 1);
        b[l.BlockCount + 1] = static_cast<uint8_t>(itemCount_);
        for (int i = 0; i < itemCount_; ++i) {
          b[l.BlockDefault + i] = static_cast<uint8_t>(i % 2);
          b[l.BlockMax + i] = static_cast<uint8_t>(kHighest[i]);
          Put16(b, l.BlockMax + 16 + 2 * i, 0);
          Put16(b, l.BlockMax + 48 + 2 * i, 1000);
          b[l.BlockValues + i] = static_cast<uint8_t>((i + m + 1) % (kHighest[i] + 1));
          Put16(b, l.BlockValues + 16 + 2 * i, 100 + 10 * i + m);
        }
        // The written part begins with the mode index, which blockWritten reads back as data[0] to
        // pick the target mode.
        b[l.BlockWriteStart] = static_cast<uint8_t>(m);
        PutName(b, l.BlockWriteStart + 1, kModeNames[m % 3]);
        break;
      }
      case DeviceFamily::FamilyV4:
      case DeviceFamily::FamilyCarLarge: {
        b[l.BlockCount] = static_cast<uint8_t>(modes - 1);
        b[l.BlockCount + 1] = static_cast<uint8_t>(itemCount_);
        for (int i = 0; i < itemCount_; ++i) {
          // Highest indexes cycle 2, 3, 4, 5, and every third item defaults to 1. Item 3 of mode 1
          // gets (3+1+2) % 6 = 0.
          const int highest = 2 + i % 4;
          b[l.BlockDefault + i] = static_cast<uint8_t>(i % 3 == 0 ? 1 : 0);
          b[l.BlockMax + i] = static_cast<uint8_t>(highest);
          b[l.BlockValues + i] = static_cast<uint8_t>((i + m + 2) % (highest + 1));
        }
        b[l.BlockWriteStart] = static_cast<uint8_t>(m);
        PutName(b, l.BlockWriteStart + 1, kModeNames[m % 3]);
        if (family() == DeviceFamily::FamilyCarLarge) {
          // Two 256-byte curves and one RPM curve of 64 big-endian values.
          for (int k = 0; k < 256; ++k) {
            // The first curve rises with k, shifted by 8 per mode and capped at 255, and the
            // second falls from 255 to 0. The RPM values reach 1000 + 200*63 + 50 = 13650 for mode
            // 1, which fits in 16 bits.
            b[l.BlockValues + 32 + k] = static_cast<uint8_t>(std::min(255, k + 8 * m));
            b[l.BlockValues + 32 + 256 + k] = static_cast<uint8_t>(255 - k);
          }
          for (int k = 0; k < 64; ++k) Put16(b, l.BlockValues + 544 + 2 * k, 1000 + 200 * k + 50 * m);
        }
        break;
      }
    }
  }
}

// The adapter then asks this persona for answers and knows only this one device kind, so frames
// with another head are ignored.
void Persona::attach(SimDevice& device) {
  device.setModel(this);
  device.setKinds({deviceKind_});
}

// Byte layout: firmware at 0, hardware at 16, controller at 32, blockA at 48, blockB at 64. Each
// text is cut at 16 bytes and the remaining bytes stay zero.
std::vector<uint8_t> Persona::identReply() const {
  std::vector<uint8_t> r(kIdentReplySize, 0);
  PutText(r, 0, firmware_);
  PutText(r, 16, hardware_);
  PutText(r, 32, controller_);
  std::copy(blockA_.begin(), blockA_.end(), r.begin() + 48);
  std::copy(blockB_.begin(), blockB_.end(), r.begin() + 64);
  return r;
}

int Persona::modeOf(const Frame& request) const {
  // A mode frame carries the mode in byte 5; 0xFF (or none) means the
  // mode the device runs.
  if (request.size() == 9 && request[2] == 1) {
    const int mode = request[5];
    if (mode != 0xFF && mode < modeCount()) return mode;
  }
  return current_;
}

// Returning nullopt for other codes lets the adapter fall through to its own default answers. A
// settings read sends the front of the chosen block: a large car asked for mode 1 gets the first
// 736 of its 4832 bytes. A request that is not 9 bytes counts as 0xFF and sends the whole block.
std::optional<std::vector<uint8_t>> Persona::readBlock(uint8_t code, const Frame& request) {
  if (code == CmdIdentify) {
    ++identifies;
    return identReply();
  }
  if (code == CmdReadSettings) {
    ++reads;
    const uint8_t modeByte = request.size() == 9 ? request[5] : 0xFF;
    readModes.push_back(modeByte);
    const std::vector<uint8_t>& b = block(modeOf(request));
    const size_t size = static_cast<size_t>(modeByte == 0xFF ? blockSize_ : modeReadSize_);
    return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(size));
  }
  return std::nullopt;
}

// Only the written part, from BlockWriteStart on, is replaced, cut at the block's end, so counts,
// defaults and highest indexes survive. Non-airplane devices switch their running mode to the one
// named in data[0] when it is in range, while airplane devices always write the running mode.
void Persona::blockWritten(uint8_t code, const std::vector<uint8_t>& data) {
  if (code != CmdWriteSettings) return;
  ++writes;
  const BlockLayout l = layout();
  int target = current_;
  if (family() != DeviceFamily::FamilyAirplane && !data.empty() && data[0] < modeCount()) target = data[0];
  current_ = target;
  std::vector<uint8_t>& b = block(target);
  const size_t start = static_cast<size_t>(l.BlockWriteStart);
  if (start >= b.size()) return;
  std::copy_n(data.begin(), std::min(data.size(), b.size() - start), b.begin() + static_cast<long>(start));
}

std::optional<std::vector<Frame>> Persona::command(uint8_t code, const Frame& request) {
  // The reply is framed with the request's own head and tail bytes. An empty reply list counts as
  // handled, so a device with acceptsDefault off stays silent instead of getting the adapter's
  // built-in accept. The link mode command records bytes 4 and 3, or 0 when the frame is short.
  const DeviceKind kind{request.front(), request.back()};
  if (code == CmdFactoryDefault) {
    ++defaults;
    if (!acceptsDefault) return std::vector<Frame>{};
    const int mode = modeOf(request);
    block(mode) = factoryBlock(mode);
    return std::vector<Frame>{ShortFrame(kind, ReplyAccept)};
  }
  if (code == CmdLinkMode) {
    ++linkModeCalls;
    lastLinkSub = request.size() > 3 ? request[3] : 0;
    lastLinkMode = request.size() > 4 ? request[4] : 0;
    return std::vector<Frame>{ShortFrame(kind, CmdLinkMode)};
  }
  return std::nullopt;
}
