/*
 * Wraps an inner persona to play the device side of a firmware upgrade: the two firmware image
 * blocks stay here and everything else goes to the inner model. Storing an image starts a silence
 * window on the virtual clock. During it, block reads get no block and commands get an empty
 * answer. Identification arms a number of ignored handshakes before image 1. After image 2, it
 * rewrites the reported version and runs a one-time callback at the first handshake.
 */
#include "sim/SimFirmware.h"

#include <algorithm>
#include <cstring>

using namespace frames;

bool SimFirmware::silent() const {
  // Image 1 stored at tick 1'000'000 with silenceMs 1500 keeps silent() true until 1'001'500;
  // gone_ keeps it true for good.
  return gone_ || clock_.tickMs() < silentUntil_;
}

std::optional<std::vector<uint8_t>> SimFirmware::readBlock(uint8_t code, const Frame& request) {
  if (silent()) return std::nullopt;  // no answer at all
  auto block = inner_.readBlock(code, request);
  if (code == CmdIdentify && block) {
    // Each identification before image 1 arms the handshakes to leave
    // unanswered, so the count applies to the stage that follows it.
    if (images1.empty()) ignoreLeft_ = unansweredBeforePart1;
    // After image 2 the first 16 bytes are zeroed and then hold at most 16 bytes of the UTF-8
    // text; longer text is cut.
    if (!newFirmware.isEmpty() && !images2.empty() && block->size() >= 16) {
      // The new firmware reports its own version.
      std::fill(block->begin(), block->begin() + 16, 0);
      const QByteArray text = newFirmware.toUtf8();
      std::memcpy(block->data(), text.constData(), std::min<size_t>(16, static_cast<size_t>(text.size())));
    }
  }
  return block;
}

void SimFirmware::blockWritten(uint8_t code, const std::vector<uint8_t>& block) {
  const QByteArray image(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
  if (code == CmdFirmwarePart1 || code == CmdFirmwarePart2) {
    (code == CmdFirmwarePart1 ? images1 : images2).push_back(image);
    silentUntil_ = clock_.tickMs() + silenceMs;
    if (code == CmdFirmwarePart1 && !returnsAfterPart1) gone_ = true;
    return;
  }
  inner_.blockWritten(code, block);
}

std::optional<std::vector<Frame>> SimFirmware::command(uint8_t code, const Frame& request) {
  if (silent()) return std::vector<Frame>{};
  if (code == CmdHandshake && !images2.empty() && !askedBack_) {
    // The flag makes the callback run only once, before this handshake is answered.
    askedBack_ = true;
    if (onBackAfterPart2) onBackAfterPart2();
  }
  // Ignored handshakes count only while no image 1 has been stored.
  if (code == CmdHandshake && ignoreLeft_ > 0 && images1.empty()) {
    --ignoreLeft_;
    ++handshakesIgnored;
    return std::vector<Frame>{};
  }
  return inner_.command(code, request);
}
