#include "reader/CardReadForm.h"

#include "admin/DataModule.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "reader/COMPort.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

TfrmCardRead* frmCardRead = nullptr;

namespace {

struct TCardReading {
  std::unique_ptr<TComPort> Port;
  QString Buffer;
  // The text under way outgrew MaxCardTextLength; drop everything up to its terminator.
  bool Overrun = false;
  TCardNumberReadyProc CardNumberReady;
};

TCardReading& Reading() {
  static TCardReading reading;
  return reading;
}

} // namespace

TfrmCardRead::TfrmCardRead(QWidget* AMainForm) : QWidget(AMainForm, Qt::Window) {
  setWindowFlag(Qt::FramelessWindowHint);
  setObjectName(QStringLiteral("frmCardRead"));
  resize(650, 170);

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  MainLayout = new QWidget(this);
  formLayout->addWidget(MainLayout);

  auto* mainLayout = new QVBoxLayout(MainLayout);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  // The rectangle and the label share the info area: the label lies over the rectangle.
  InfoLayout = new QWidget(MainLayout);
  auto* infoLayout = new QGridLayout(InfoLayout);
  infoLayout->setContentsMargins(5, 5, 5, 10);
  recInfo = new QFrame(InfoLayout);
  recInfo->setObjectName(QStringLiteral("recInfo"));
  recInfo->setStyleSheet(
      QStringLiteral("#recInfo { background-color: #4698CB; border: 1px solid #4698CB; }"));
  recInfo->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblInfo = new QLabel(InfoLayout);
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  // 15 from the info area on every side, of which the grid's margins give the first part.
  lblInfo->setContentsMargins(10, 10, 10, 5);
  lblInfo->setAlignment(Qt::AlignCenter);
  lblInfo->setWordWrap(true);
  QFont infoFont = lblInfo->font();
  infoFont.setBold(true);
  // Sizes on this screen are in pixels, as everywhere else in the terminal.
  infoFont.setPixelSize(24);
  lblInfo->setFont(infoFont);
  infoLayout->addWidget(recInfo, 0, 0);
  infoLayout->addWidget(lblInfo, 0, 0);
  mainLayout->addWidget(InfoLayout, 1);

  ButtomLayout = new QWidget(MainLayout);
  ButtomLayout->setFixedHeight(75);
  auto* buttomLayout = new QHBoxLayout(ButtomLayout);
  buttomLayout->setContentsMargins(0, 10, 5, 5);
  buttomLayout->addStretch(1);
  btnCancel = new QPushButton(QStringLiteral("Zrušiť načítanie karty"), ButtomLayout);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setProperty("styleLookup", QStringLiteral("buttonstyle32right"));
  btnCancel->setFixedSize(270, 60);
  btnCancel->setFocusPolicy(Qt::NoFocus);
  btnCancel->setIconSize(QSize(32, 32));
  // The picture sits to the right of the text.
  btnCancel->setLayoutDirection(Qt::RightToLeft);
  if (Data)
    btnCancel->setIcon(Data->Icon(14));
  buttomLayout->addWidget(btnCancel);
  mainLayout->addWidget(ButtomLayout);
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

  StartReadTimer = new QTimer(this);
  StartReadTimer->setInterval(20);
  connect(StartReadTimer, &QTimer::timeout, this, [this] { StartReadTimerTimer(); });

  FormCreate();
  if (!frmCardRead)
    frmCardRead = this;
}

TfrmCardRead::~TfrmCardRead() {
  if (frmCardRead == this)
    frmCardRead = nullptr;
}

void TfrmCardRead::FormCreate() {
  resize(width(), 170);
}

void TfrmCardRead::FormShow() {
  if (const QWidget* mainForm = parentWidget()) {
    const QRect mainRect = mainForm->window()->geometry();
    setGeometry(mainRect.left(), mainRect.top() + mainRect.height() - height() - 18,
                mainRect.width(), height());
  }
  if (FAutoCancelStartProc)
    FAutoCancelStartProc();
}

void TfrmCardRead::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  if (!AEvent->spontaneous())
    FormShow();
}

void TfrmCardRead::closeEvent(QCloseEvent* AEvent) {
  if (FAutoCancelStopProc)
    FAutoCancelStopProc();
  QWidget::closeEvent(AEvent);
}

void TfrmCardRead::btnCancelClick() {
  hide();
  if (FAutoCancelStopProc)
    FAutoCancelStopProc();
  if (FCardReadCancelledProc)
    FCardReadCancelledProc();
}

void TfrmCardRead::AutoCancelTimeout() {
  hide();
}

void TfrmCardRead::StartReadTimerTimer() {
  StartReadTimer->stop();
}

bool StartReadCard(TfrmCardRead* AForm, TCardNumberReadyProc ACardNumberReady) {
  TCardReading& reading = Reading();
  bool result = false;
  if (!reading.Port) {
    const QString portName = Config ? Config->CardReaderPort() : QString();
    WriteDebugLog(QStringLiteral("CardRead.StartReadCard (Port=") + portName + QLatin1Char(')'));
    reading.CardNumberReady = std::move(ACardNumberReady);
    reading.Port = std::make_unique<TComPort>(portName, true);
    result = reading.Port->StartReadThread(&TDataAvailable::ComPortDataAvailable);
    if (!result)
      WriteDebugLog(QStringLiteral("!!CardRead.StartReadCard: port '") + portName +
                    QStringLiteral("' cannot be opened"));
  } else {
    // The port is not opened again until StopReadCard: an existing port, even one that failed
    // to open, counts as started. Whoever needs to know whether cards are read asks the port.
    result = true;
  }
  if (AForm && AForm->isVisible() && AForm->AutoCancelStartProc())
    AForm->AutoCancelStartProc()();
  return result;
}

void StopReadCard() {
  TCardReading& reading = Reading();
  if (!reading.Port)
    return;
  WriteDebugLog(QStringLiteral("CardRead.StopReadCard"));
  // Taken out first: a card delivered while the reader stops may lead to another stop.
  const std::unique_ptr<TComPort> port = std::move(reading.Port);
  port->StopReadThread();
}

void SuspendReadCard() {
  TCardReading& reading = Reading();
  if (reading.Port)
    reading.Port->SetOnDataReady(nullptr);
  reading.CardNumberReady = nullptr;
}

void ResumeReadCard(TCardNumberReadyProc ACardNumberReady) {
  ClearCardBuffer();
  TCardReading& reading = Reading();
  if (reading.Port)
    reading.Port->SetOnDataReady(&TDataAvailable::ComPortDataAvailable);
  reading.CardNumberReady = std::move(ACardNumberReady);
}

void ClearCardBuffer() {
  TCardReading& reading = Reading();
  reading.Buffer.clear();
  reading.Overrun = false;
  if (reading.Port)
    reading.Port->ClearBuffer();
}

void ShowReadCard(const QString& AText) {
  if (!frmCardRead)
    return;
  frmCardRead->lblInfo->setText(AText.isEmpty() ? GetText(TTextId::rsPresentCard) : AText);
  frmCardRead->show();
}

void HideReadCard() {
  if (frmCardRead && frmCardRead->isVisible())
    frmCardRead->hide();
}

TComPort* ReadCardPort() {
  return Reading().Port.get();
}

void TDataAvailable::ComPortDataAvailable(const QString& AText) {
  if (AText.isEmpty())
    return;
  TCardReading& reading = Reading();
  if (AText.at(0).unicode() < 32) {
    if (reading.Overrun) {
      reading.Overrun = false;
      reading.Buffer.clear();
      return;
    }
    if (reading.Buffer.isEmpty())
      return;
    // Emptied before the callback: a dialog it shows runs a nested event loop in which the
    // next card may arrive, and that card must start from an empty buffer.
    const QString cardText = std::exchange(reading.Buffer, QString());
    if (Config && !CardTextMayBeCard(cardText, *Config)) {
      WriteDebugLog(QStringLiteral("CardRead: no card for reader '") + Config->CardReaderType() +
                    QStringLiteral("', ") + QString::number(cardText.size()) +
                    QStringLiteral(" characters dropped"));
      return;
    }
    const TCardNumberReadyProc callback = reading.CardNumberReady;
    if (callback)
      callback(cardText);
    return;
  }
  if (reading.Overrun)
    return;
  if (reading.Buffer.size() + AText.size() > MaxCardTextLength) {
    WriteDebugLog(QStringLiteral("!!CardRead: card text longer than ") +
                  QString::number(MaxCardTextLength) + QStringLiteral(" characters dropped"));
    reading.Overrun = true;
    reading.Buffer.clear();
    return;
  }
  reading.Buffer += AText;
}

namespace {

// Blanks and control characters, as the reader pads its frames with them.
QString TrimControls(const QString& AText) {
  qsizetype first = 0;
  qsizetype last = AText.size();
  while (first < last && AText.at(first).unicode() <= 32)
    ++first;
  while (last > first && AText.at(last - 1).unicode() <= 32)
    --last;
  return AText.mid(first, last - first);
}

bool IsDipReader(const TConfig& AConfig) {
  return AConfig.CardReaderType().compare(QLatin1String("DIP"), Qt::CaseInsensitive) == 0;
}

// The part of a card text the card number is cut from: without the leading ';' and, for
// "DIP", without the padding and the final character.
QString CardNumberPart(const QString& ACardText, const TConfig& AConfig) {
  QString number = ACardText;
  if (number.startsWith(QLatin1Char(';')))
    number.remove(0, 1);
  if (IsDipReader(AConfig)) {
    number = TrimControls(number);
    number.chop(1);
  }
  return number;
}

} // namespace

QString CardTextToCardNumber(const QString& ACardText, const TConfig& AConfig) {
  QString number = CardNumberPart(ACardText, AConfig);
  if (IsDipReader(AConfig))
    number = number.right(10);
  const int length = AConfig.CardNumberLength();
  if (length > 0)
    number = number.left(length);
  return AConfig.CardNumberNullBits(number);
}

bool CardTextMayBeCard(const QString& ACardText, const TConfig& AConfig) {
  for (const QChar c : ACardText)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E)
      return false;
  const QString number = CardNumberPart(ACardText, AConfig);
  const int length = AConfig.CardNumberLength();
  return length > 0 ? number.size() >= length : !number.isEmpty();
}

QString CardTextToCardNumber(const QString& ACardText) {
  if (Config)
    return CardTextToCardNumber(ACardText, *Config);
  return ACardText.startsWith(QLatin1Char(';')) ? ACardText.mid(1) : ACardText;
}
