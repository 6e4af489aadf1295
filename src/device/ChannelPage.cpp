/*
 * Builds the channel page: eight exclusive radio buttons with ids 1 to 8, Read and Write buttons,
 * colour check boxes, rotation radio buttons and a read-only message box. Button clicks go to
 * readClicked and writeClicked. showRead fills in a register read, colourByte and rotationByte
 * turn the boxes into the bytes to write, and picking another channel clears the shown values and
 * disables Write until the next read.
 */
#include "device/ChannelPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "tools/PageWidgets.h"

Q_LOGGING_CATEGORY(lcChannelPage, "escdesk.channel")

namespace {

// A check box or radio button that lang.ini texts and tests find by name.
template <typename Button>
Button* named(const QString& name, QWidget* parent) {
  auto* b = new Button(parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

ChannelPage::ChannelPage(QWidget* parent) : QWidget(parent) {
  setObjectName("tabLayout13");
  hide();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 16, 20, 12);
  column->setSpacing(10);
  auto* radios = new QGridLayout;
  ChannelGroup = new QButtonGroup(this);
  ChannelGroup->setObjectName("channel");
  QRadioButton** channels[] = {&rbChannel1, &rbChannel2, &rbChannel3, &rbChannel4,
                               &rbChannel5, &rbChannel6, &rbChannel7, &rbChannel8};
  for (int i = 0; i < 8; ++i) {
    *channels[i] = named<QRadioButton>(QStringLiteral("rbChannel%1").arg(i + 1), this);
    // The button id is the channel number, which currentChannel returns. i / 4 and i % 4 lay the
    // buttons out in two rows of four, so channel 6 sits at row 1, column 1.
    ChannelGroup->addButton(*channels[i], i + 1);
    radios->addWidget(*channels[i], i / 4, i % 4);
  }
  rbChannel1->setChecked(true);
  column->addLayout(radios);
  auto* buttons = new QHBoxLayout;
  btnRead = page_widgets::button("btnRead", this);
  btnWrite = page_widgets::button("btnWrite", this);
  // Write stays disabled until showRead has shown registers that can be written back.
  btnWrite->setEnabled(false);
  buttons->addWidget(btnRead);
  buttons->addWidget(btnWrite);
  buttons->addStretch(1);
  column->addLayout(buttons);
  auto* colour = new QHBoxLayout;
  lbColor = page_widgets::label("lbColor", this);
  cbRed = named<QCheckBox>("cbRed", this);
  cbGreen = named<QCheckBox>("cbGreen", this);
  cbBlue = named<QCheckBox>("cbBlue", this);
  colour->addWidget(lbColor);
  colour->addWidget(cbRed);
  colour->addWidget(cbGreen);
  colour->addWidget(cbBlue);
  colour->addStretch(1);
  column->addLayout(colour);
  auto* rotation = new QHBoxLayout;
  lbRotation = page_widgets::label("lbRotation", this);
  rbCW = named<QRadioButton>("rbCW", this);
  rbCCW = named<QRadioButton>("rbCCW", this);
  RotationGroup = new QButtonGroup(this);
  RotationGroup->setObjectName("rotation");
  RotationGroup->addButton(rbCW);
  RotationGroup->addButton(rbCCW);
  rotation->addWidget(lbRotation);
  rotation->addWidget(rbCW);
  rotation->addWidget(rbCCW);
  rotation->addStretch(1);
  column->addLayout(rotation);
  // The colour and rotation rows start hidden; only setColourShown and setRotationShown make them
  // visible.
  setColourShown(false);
  setRotationShown(false);
  sMessage = new QPlainTextEdit(this);
  sMessage->setObjectName("sMessage");
  sMessage->setReadOnly(true);
  sMessage->setLineWrapMode(QPlainTextEdit::NoWrap);
  column->addWidget(sMessage, 1);
  connect(btnRead, &QPushButton::clicked, this, &ChannelPage::readClicked);
  connect(btnWrite, &QPushButton::clicked, this, &ChannelPage::writeClicked);
  // Once per switch: the button that became checked reports it.
  connect(ChannelGroup, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (!checked) return;
    qCDebug(lcChannelPage) << "rb change";
    forgetRead();
  });
}

int ChannelPage::currentChannel() const {
  const int id = ChannelGroup->checkedId();
  // checkedId is -1 while no button is checked, and channel 1 is used then.
  return id > 0 ? id : 1;
}

QString ChannelPage::currentCaption() const {
  const QAbstractButton* checked = ChannelGroup->checkedButton();
  return checked ? checked->text() : QString();
}

void ChannelPage::showRead(bool red, bool green, bool blue, channel::Rotation rotation) {
  cbRed->setChecked(red);
  cbGreen->setChecked(green);
  cbBlue->setChecked(blue);
  // An exclusive group will not let its checked button be unchecked. Exclusivity is lifted here so
  // that an Unknown rotation can clear both buttons.
  RotationGroup->setExclusive(false);
  rbCW->setChecked(rotation == channel::Rotation::Clockwise);
  rbCCW->setChecked(rotation == channel::Rotation::CounterClockwise);
  RotationGroup->setExclusive(true);
  btnWrite->setEnabled(true);
}

uint8_t ChannelPage::colourByte() const {
  return channel::ColourByte(cbRed->isChecked(), cbGreen->isChecked(), cbBlue->isChecked());
}

uint8_t ChannelPage::rotationByte(uint8_t asRead) const {
  // With neither button checked (an Unknown rotation was read), the byte is written back as read.
  // After forgetRead rbCW is checked, so this returns 0.
  return rbCW->isChecked() ? 0 : rbCCW->isChecked() ? 1 : asRead;
}

void ChannelPage::forgetRead() {
  cbRed->setChecked(false);
  cbBlue->setChecked(false);
  cbGreen->setChecked(false);
  rbCW->setChecked(true);
  btnWrite->setEnabled(false);
}

void ChannelPage::reset() {
  // Checking channel 1 runs forgetRead through idToggled only if channel 1 was not already
  // checked. The direct call below covers the case where it was.
  rbChannel1->setChecked(true);
  sMessage->clear();
  forgetRead();
}

void ChannelPage::setColourShown(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbColor, cbRed, cbGreen, cbBlue}) w->setVisible(shown);
}

void ChannelPage::setRotationShown(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbRotation, rbCW, rbCCW}) w->setVisible(shown);
}
