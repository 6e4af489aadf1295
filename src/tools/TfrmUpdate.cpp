/*
 * Builds the update dialog's picture, texts, notes, progress bar and two buttons, then fills them
 * once from the UpdateFlow's view when it is constructed. After that the dialog only follows the
 * flow's signals: a started download shows the bar and turns both buttons off, progress moves the
 * bar, a failure shows the fail text and its reason, completion accepts, and a retry re-enables
 * Install. Button clicks and closing go back to the flow as install, cancel or abort calls.
 */
#include "tools/TfrmUpdate.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPolygon>
#include <QProgressBar>
#include <QPushButton>

#include "tools/UpdateFlow.h"

// The flow is held by reference, so it must outlive the dialog.
TfrmUpdate::TfrmUpdate(UpdateFlow& flow, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      flow_(flow) {
  setObjectName("frmUpdate");
  setWindowTitle(QString::fromUtf8("更新信息"));
  setFixedSize(520, 340);

  Image1 = new QLabel(this);
  Image1->setObjectName("Image1");
  Image1->setFixedSize(96, 96);
  Image1->setAlignment(Qt::AlignCenter);
  Image1->setScaledContents(true);
  {
    // Built-in picture: an arrow into a tray, drawn rather than shipped.
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2F, 0x6F, 0xB5));
    p.drawRect(40, 12, 16, 38);
    p.drawPolygon(QPolygon({QPoint(26, 48), QPoint(70, 48), QPoint(48, 72)}));
    p.setBrush(QColor(0x7A, 0x96, 0xB4));
    p.drawRoundedRect(14, 76, 68, 10, 3, 3);
    Image1->setPixmap(pm);
  }
  Label1 = new QLabel(this);
  Label1->setObjectName("Label1");
  Label1->setTextFormat(Qt::PlainText);
  Label1->setWordWrap(true);
  QFont f = Label1->font();
  f.setPointSize(f.pointSize() + 2);
  f.setBold(true);
  Label1->setFont(f);
  JvMemo1 = new QPlainTextEdit(this);
  JvMemo1->setObjectName("JvMemo1");
  JvMemo1->setReadOnly(true);
  JvMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmoDetail = new QPlainTextEdit(this);
  mmoDetail->setObjectName("mmoDetail");
  mmoDetail->hide();
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setObjectName("ProgressBar1");
  ProgressBar1->setTextVisible(false);
  // The bar ends up with a range of 0 to 100 until an offer replaces the maximum below.
  ProgressBar1->setRange(0, 0);
  ProgressBar1->setValue(0);
  ProgressBar1->setMaximum(100);
  ProgressBar1->hide();
  btnInstall = new QPushButton(QString::fromUtf8("下载"), this);
  btnInstall->setObjectName("btnInstall");
  btnCancel = new QPushButton(QString::fromUtf8("取消"), this);
  btnCancel->setObjectName("btnCancel");

  auto* grid = new QGridLayout(this);
  grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(Label1, 0, 1);
  grid->addWidget(JvMemo1, 1, 1);
  grid->addWidget(ProgressBar1, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnInstall);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setRowStretch(1, 1);
  grid->setColumnStretch(1, 1);

  // The title and button texts set above are placeholders; the view's texts replace them here.
  const UpdateFlow::View& view = flow.view();
  setWindowTitle(view.title);
  // Why an offer cannot be downloaded stands under the offer itself.
  Label1->setText(view.unavailable.isEmpty() ? view.label
                                             : view.label + QLatin1Char('\n') + view.unavailable);
  btnInstall->setText(view.installText);
  btnCancel->setText(view.cancelText);
  JvMemo1->setPlainText(view.notes);
  // A notice with no offer hides Install. An offer enables it only when the view allows, and the
  // bar's maximum is the total size of the downloads, at least 1.
  if (view.offer) {
    btnInstall->setEnabled(view.installEnabled);
    ProgressBar1->setMaximum(view.maximum);
  } else {
    btnInstall->hide();
  }

  // Each connection has the dialog as its context, so it ends when the dialog is destroyed.
  connect(btnInstall, &QPushButton::clicked, this, [this] { btnInstallClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  connect(&flow, &UpdateFlow::progressChanged, this, [this](int value) { ProgressBar1->setValue(value); });
  connect(&flow, &UpdateFlow::downloadStarted, this, [this] {
    ProgressBar1->show();
    btnInstall->setEnabled(false);
    btnCancel->setEnabled(false);
  });
  connect(&flow, &UpdateFlow::downloadFailed, this, [this](const QString& reason) { showFailure(reason); });
  connect(&flow, &UpdateFlow::downloadDone, this, [this] { accept(); });
  connect(&flow, &UpdateFlow::retryAllowed, this, [this] {
    // A hidden or already closed dialog does not get Install back.
    if (isVisible()) btnInstall->setEnabled(true);
  });
}

TfrmUpdate::~TfrmUpdate() = default;

void TfrmUpdate::btnCancelClick() {
  // cancel records the outcome first; reject then aborts any running transfer.
  flow_.cancel();
  reject();
}

// Escape and the title-bar close button also come here, so every way of closing ends a running
// download.
void TfrmUpdate::reject() {
  flow_.abortDownload();
  QDialog::reject();
}

void TfrmUpdate::btnInstallClick() {
  // install runs the whole download inside this call; the flow's signals update the dialog while
  // it runs.
  flow_.install();
}

void TfrmUpdate::showFailure(const QString& reason) {
  // The dialog stays with both buttons off until the user closes it.
  btnInstall->setEnabled(false);
  btnCancel->setEnabled(false);
  // The offer text is replaced by the fail text, and the reason is appended below the release
  // notes.
  Label1->setText(flow_.view().failText);
  JvMemo1->appendPlainText(QStringLiteral("\n") + reason);
}
