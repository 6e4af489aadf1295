#pragma once
// A link over one simulated adapter, in virtual time.
#include <gtest/gtest.h>

#include "device/BlockTransfer.h"
#include "device/Link.h"
#include "sim/SimDevice.h"
#include "sim/VirtualClock.h"

class LinkFixture : public ::testing::Test {
 protected:
  LinkFixture() : api(clock), dev(api.addAdapter("/dev/hidraw0")) {
    state.session.DeviceHandle = api.openPath("/dev/hidraw0");
  }
  Link& link() {
    if (!link_) link_ = std::make_unique<Link>(state.session, clock, state.hooks());
    return *link_;
  }
  // Output frames the device got with this code.
  std::vector<frames::Frame> sent(uint8_t code) const {
    std::vector<frames::Frame> out;
    for (const auto& f : dev.framesReceived())
      if (f.size() > 1 && f[1] == code) out.push_back(f);
    return out;
  }

  VirtualClock clock;
  SimHidApi api;
  SimDevice& dev;
  LinkState state;

 private:
  std::unique_ptr<Link> link_;
};
