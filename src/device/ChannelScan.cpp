#include "device/ChannelScan.h"

frames::DeviceKind ModuleKindOf(ScanMode mode) {
  return mode == ScanMode::UartEsc ? frames::KindChannelModule : frames::KindMotorChecker;
}

frames::DeviceKind ChannelDeviceKindOf(ScanMode mode) {
  return mode == ScanMode::Can ? frames::KindMotorChecker : frames::KindEsc;
}

int FirstPresentChannel(const uint8_t present[8]) {
  for (int k = 0; k < 8; ++k)
    if (present[k]) return k + 1;
  return 0;
}

QString ChannelUpgradeSummary(int succeeded, int failed, bool chinese, const CommonText& text) {
  if (succeeded == 0)
    return chinese ? text(QStringLiteral("chsChannelUF"), QString::fromUtf8("没有更新任何通道"))
                   : text(QStringLiteral("engChannelUF"), QStringLiteral("No update any channel"));
  if (chinese)
    return QString::number(succeeded) +
           text(QStringLiteral("chsChannelFinish"), QString::fromUtf8("个通道更新固件完成，")) +
           QString::number(failed) +
           text(QStringLiteral("chsChannelFail"), QString::fromUtf8("个通道更新固件失败"));
  return text(QStringLiteral("engChannelFinish"), QStringLiteral("Update the firmware successfully ")) +
         QString::number(succeeded) + QStringLiteral("channels, ") +
         text(QStringLiteral("engChannelFail"), QStringLiteral("Update the firmware failed ")) +
         QString::number(failed) + QStringLiteral("channels");
}
