/*
 * Maps a device-kind menu entry to a scan mode. From that mode it derives the link-mode
 * sub-argument and the kind bytes of the module and of the device behind a channel. It also picks
 * the channel a finished poll chooses, and builds the log texts of a multi-channel upgrade. Every
 * text comes through the CommonText callback under a chs or eng key, with the built-in wording as
 * its default, so lang.ini can replace any of them.
 */
#include "device/ChannelScan.h"

#include <QStringList>

// Only VORTELIN3 and VORTELIN4 get a CAN mode; VORTELIN2 and every single-device kind fall to
// UartEsc.
ScanMode ScanModeOf(KindEntry entry) {
  switch (entry) {
    case KindEntry::VORTELIN3:
      return ScanMode::Can;
    case KindEntry::VORTELIN4:
      return ScanMode::CanEsc;
    default:
      return ScanMode::UartEsc;
  }
}

uint8_t LinkModeSubOf(ScanMode mode) {
  switch (mode) {
    case ScanMode::Can:
      return 1;
    case ScanMode::CanEsc:
      return 2;
    default:
      // UartEsc is sent as 0, so the default case covers it.
      return 0;
  }
}

frames::DeviceKind ModuleKindOf(ScanMode mode) {
  // In both CAN modes the module is addressed with the motor-checker kind.
  return mode == ScanMode::UartEsc ? frames::KindChannelModule : frames::KindMotorChecker;
}

frames::DeviceKind ChannelDeviceKindOf(ScanMode mode) {
  // So in Can the module and the channel device share one kind, while CanEsc reaches an ESC behind
  // the channel.
  return mode == ScanMode::Can ? frames::KindMotorChecker : frames::KindEsc;
}

// present[0] stands for channel 1, and any non-zero byte counts: {0,0,5,1,0,0,0,0} gives 3.
int FirstPresentChannel(const uint8_t present[8]) {
  for (int k = 0; k < 8; ++k)
    if (present[k]) return k + 1;
  return 0;
}

namespace {

// Reason text for one skipped channel; OtherDevice adds the controller and hardware that were
// found.
QString SkipReason(const SkippedChannel& c, bool chinese, const CommonText& text) {
  switch (c.reason) {
    case ChannelSkip::NotSelected:
      return chinese ? text(QStringLiteral("chsChannelNotSelected"), QString::fromUtf8("无法选择"))
                     : text(QStringLiteral("engChannelNotSelected"), QStringLiteral("could not be selected"));
    case ChannelSkip::NoAnswer:
      return chinese ? text(QStringLiteral("chsChannelNoReply"), QString::fromUtf8("无应答"))
                     : text(QStringLiteral("engChannelNoReply"), QStringLiteral("no answer"));
    case ChannelSkip::OtherDevice: {
      // The English lead is trimmed and then given exactly one blank before the device, since
      // lang.ini trims edge blanks; the Chinese lead gets no blank.
      const QString lead =
          chinese
              ? text(QStringLiteral("chsChannelOtherDevice"), QString::fromUtf8("其他设备：")).trimmed()
              : text(QStringLiteral("engChannelOtherDevice"), QStringLiteral("another device:")).trimmed() +
                    QLatin1Char(' ');
      return lead + c.device;
    }
    case ChannelSkip::NotReached:
      return chinese ? text(QStringLiteral("chsChannelNotReached"), QString::fromUtf8("未执行"))
                     : text(QStringLiteral("engChannelNotReached"), QStringLiteral("not reached"));
  }
  // Reached only when reason holds a value outside the enumeration.
  return QString();
}

// A sentence end after text unless it has one.
QString EndSentence(const QString& text, bool chinese) {
  // A text already ending in an ASCII or ideographic full stop needs only the English separating
  // blank.
  if (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)))
    return chinese ? QString() : QStringLiteral(" ");
  return chinese ? QString(QChar(0x3002)) : QStringLiteral(". ");
}

}  // namespace

QString ChannelUpgradeSummary(int succeeded, int failed, bool chinese, const CommonText& text,
                              const std::vector<SkippedChannel>& skipped) {
  QString summary;
  // With no success the failure count is not shown at all.
  if (succeeded == 0)
    summary = chinese ? text(QStringLiteral("chsChannelUF"), QString::fromUtf8("没有更新任何通道"))
                      : text(QStringLiteral("engChannelUF"), QStringLiteral("No update any channel"));
  else if (chinese)
    summary = QString::number(succeeded) +
              text(QStringLiteral("chsChannelFinish"), QString::fromUtf8("个通道更新固件完成，")) +
              QString::number(failed) +
              text(QStringLiteral("chsChannelFail"), QString::fromUtf8("个通道更新固件失败"));
  else
    summary =
        text(QStringLiteral("engChannelFinish"), QStringLiteral("Update the firmware successfully "))
            .trimmed() +
        QLatin1Char(' ') + QString::number(succeeded) + QStringLiteral(" channels, ") +
        text(QStringLiteral("engChannelFail"), QStringLiteral("Update the firmware failed ")).trimmed() +
        QLatin1Char(' ') + QString::number(failed) + QStringLiteral(" channels");
  // Without skipped channels the summary ends with no closing full stop.
  if (skipped.empty()) return summary;

  QStringList names;
  for (const SkippedChannel& c : skipped) {
    // Trimmed so the parentheses sit right against the reason.
    const QString reason = SkipReason(c, chinese, text).trimmed();
    names << (chinese ? c.caption + QChar(0xFF08) + reason + QChar(0xFF09)
                      : c.caption + QStringLiteral(" (") + reason + QLatin1Char(')'));
  }
  if (chinese)
    return summary + EndSentence(summary, true) +
           text(QStringLiteral("chsChannelSkipped"), QString::fromUtf8("跳过：")).trimmed() +
           names.join(QChar(0xFF0C)) + QChar(0x3002);
  // Example with the default texts: 2 succeeded, 1 failed and CH3 skipped for NoAnswer gives
  // "Update the firmware successfully 2 channels, Update the firmware failed 1 channels. Skipped:
  // CH3 (no answer)."
  return summary + EndSentence(summary, false) +
         text(QStringLiteral("engChannelSkipped"), QStringLiteral("Skipped:")).trimmed() + QLatin1Char(' ') +
         names.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QString ChannelWorkingText(bool chinese, const CommonText& text) {
  return chinese ? text(QStringLiteral("chsChannelWorking"), QString::fromUtf8("正在处理此通道……"))
                 : text(QStringLiteral("engChannelWorking"), QStringLiteral("Working on this channel..."));
}

QString ChannelNoAnswerText(bool chinese, const CommonText& text) {
  return chinese ? text(QStringLiteral("chsChannelNoAnswer"),
                        QString::fromUtf8("所选通道的设备没有应答，已改为连接通道模块。"))
                 : text(QStringLiteral("engChannelNoAnswer"),
                        QStringLiteral("The device behind the chosen channel does not answer; back to the "
                                       "channel module."));
}
