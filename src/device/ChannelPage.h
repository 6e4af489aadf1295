#pragma once
// The channel page of the module's parameter-setting mode: eight channel
// buttons, read and write, the colour boxes and the rotation buttons of the
// ESC behind the chosen channel, and the page's log. It shows and collects
// what the window reads and writes; it never talks to the device.
#include <QWidget>
#include <cstdint>

#include "device/ChannelCodec.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class ChannelPage : public QWidget {
  Q_OBJECT

 public:
  // Made hidden, named tabLayout13; the texts of lang.ini reach its widgets
  // by their object names.
  explicit ChannelPage(QWidget* parent = nullptr);

  // The checked channel (1 .. 8); 1 when none is checked.
  int currentChannel() const;
  // The checked channel's caption; empty when none is checked.
  QString currentCaption() const;

  // Shows a whole register read and allows the write it makes possible. A
  // rotation that is neither direction leaves both buttons clear.
  void showRead(bool red, bool green, bool blue, channel::Rotation rotation);
  // The colour the boxes show.
  uint8_t colourByte() const;
  // The direction the buttons show; `asRead` when neither is checked, so a
  // rotation the buttons cannot show goes back as it was read.
  uint8_t rotationByte(uint8_t asRead) const;
  // Clears what the last read showed and disables the write: registers 1
  // and 2 must come from the channel being written.
  void forgetRead();
  // The first channel, an empty log and nothing read.
  void reset();

  void setColourShown(bool shown);
  void setRotationShown(bool shown);

  QRadioButton *rbChannel1 = nullptr, *rbChannel2 = nullptr, *rbChannel3 = nullptr, *rbChannel4 = nullptr,
               *rbChannel5 = nullptr, *rbChannel6 = nullptr, *rbChannel7 = nullptr, *rbChannel8 = nullptr;
  QButtonGroup* ChannelGroup = nullptr;
  QPushButton *btnRead = nullptr, *btnWrite = nullptr;
  QLabel *lbColor = nullptr, *lbRotation = nullptr;
  QCheckBox *cbRed = nullptr, *cbGreen = nullptr, *cbBlue = nullptr;
  QRadioButton *rbCW = nullptr, *rbCCW = nullptr;
  QButtonGroup* RotationGroup = nullptr;
  QPlainTextEdit* sMessage = nullptr;

 signals:
  void readClicked();
  void writeClicked();
};
