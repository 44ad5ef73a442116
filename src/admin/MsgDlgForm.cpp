/*
 * Builds and runs the program's frameless message box: a caption bar, a picture, the wrapped text
 * and a centred button row, which closes by itself after a set delay. CreateMsgDlg fills a fresh
 * TfrmMsgDlg in order (caption, picture, default result, text, height, buttons), and the Show
 * functions exec() it. The dialog deletes itself when closed. showEvent centres it, moves the
 * touch keyboard aside and starts the auto-close timer, whose timeout ends it with the default
 * result. Buttons, keys, reject and the timer all end in done(), which stops that timer.
 */
#include "admin/MsgDlgForm.h"

#include "admin/DataModule.h"
#include "admin/TouchKeybdFmx.h"
#include "core/Texts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
constexpr int DefaultAutoCloseMs = 5000;
// Read by each dialog's constructor, so a new value affects only dialogs created afterwards.
int AutoCloseMs = DefaultAutoCloseMs;

constexpr int DialogWidth = 500;
constexpr int DialogHeight = 200;
constexpr int MaxDialogHeight = 768;
constexpr int ButtonWidth = 100;
constexpr int ButtonMargin = 10;
// 120 pixels per button, shared by the button and the gaps around it; two buttons give a 240-wide
// row.
constexpr int ButtonRowWidthPerButton = ButtonWidth + 2 * ButtonMargin;

// A filled area that paints its own colour (and optionally a thin outline) without taking
// room from its contents, so the margins inside stay exactly as laid out.
class TFilledRect : public QWidget {
public:
  TFilledRect(QColor AFill, bool AOutline, QWidget* AParent)
      : QWidget(AParent), FFill(AFill), FOutline(AOutline) {}

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), FFill);
    if (FOutline) {
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::NoBrush);
      // Pulled in by one pixel so the right and bottom lines of the 1-pixel outline fall inside
      // the widget.
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

private:
  QColor FFill;
  bool FOutline;
};

// Warning, image and any other kind all get the warning caption.
QString KindCaption(TMsgDlgKind AKind) {
  switch (AKind) {
  case TMsgDlgKind::mkInfo:
    return GetText(TTextId::rsMsgInfo);
  case TMsgDlgKind::mkQuestion:
    return GetText(TTextId::rsMsgQuestion);
  case TMsgDlgKind::mkError:
    return GetText(TTextId::rsMsgError);
  case TMsgDlgKind::mkWarning:
  case TMsgDlgKind::mkImage:
    break;
  }
  return GetText(TTextId::rsMsgWarning);
}

// The dialog's own pictures, drawn in a 64 x 64 frame: info, question, warning, error.
void DrawKindPicture(QPainter& p, TMsgDlgKind AKind) {
  // Shared by the info dot's stem and the error cross.
  const QPen bar(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setRenderHint(QPainter::Antialiasing);
  switch (AKind) {
  case TMsgDlgKind::mkInfo:
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(QColor(0x2D, 0x8C, 0xFF));
    p.drawEllipse(QPointF(32, 32), 29, 29);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 18), 4.5, 4.5);
    p.setPen(bar);
    p.drawLine(QPointF(32, 29), QPointF(32, 47));
    break;
  case TMsgDlgKind::mkQuestion: {
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(QColor(0x2E, 0xA0, 0x6B));
    p.drawEllipse(QPointF(32, 32), 29, 29);
    QPainterPath hook;
    const QRectF bow(23, 13, 18, 18);
    // The hook starts at 160 degrees on an 18 x 18 circle and sweeps 250 degrees clockwise
    // (negative sweep), then drops straight to (32, 38). The dot below it completes the question
    // mark.
    hook.arcMoveTo(bow, 160);
    hook.arcTo(bow, 160, -250);
    hook.lineTo(32, 38);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(32, 48), 4, 4);
    break;
  }
  case TMsgDlgKind::mkWarning:
  case TMsgDlgKind::mkImage: {
    QPainterPath triangle;
    triangle.moveTo(32, 5);
    triangle.lineTo(60, 56);
    triangle.lineTo(4, 56);
    triangle.closeSubpath();
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xF5, 0xB7, 0x00));
    p.drawPath(triangle);
    // A dark mark on the yellow triangle, where a white one would not stand out.
    p.setPen(QPen(QColor(0x1E, 0x23, 0x36), 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 22), QPointF(32, 38));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1E, 0x23, 0x36));
    p.drawEllipse(QPointF(32, 47.5), 3.5, 3.5);
    break;
  }
  case TMsgDlgKind::mkError:
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(QColor(0xE5, 0x48, 0x4D));
    p.drawEllipse(QPointF(32, 32), 29, 29);
    p.setPen(bar);
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
    p.drawLine(QPointF(42, 22), QPointF(22, 42));
    break;
  }
}

QPixmap KindPicture(TMsgDlgKind AKind) {
  QPixmap result(64, 64);
  result.fill(Qt::transparent);
  QPainter painter(&result);
  DrawKindPicture(painter, AKind);
  return result;
}

QString ButtonText(TMsgDlgButton AButton) {
  switch (AButton) {
  case TMsgDlgButton::dbYes:
    return GetText(TTextId::rsYes);
  case TMsgDlgButton::dbNo:
    return GetText(TTextId::rsNo);
  case TMsgDlgButton::dbOK:
    return GetText(TTextId::rsBtnOK);
  case TMsgDlgButton::dbCancel:
    return GetText(TTextId::rsBtnCancel);
  case TMsgDlgButton::dbNone:
    break;
  }
  return {};
}

// Cancel and None both give mrCancel, the same as any other value.
int ButtonResult(TMsgDlgButton AButton) {
  switch (AButton) {
  case TMsgDlgButton::dbYes:
    return mrYes;
  case TMsgDlgButton::dbNo:
    return mrNo;
  case TMsgDlgButton::dbOK:
    return mrOk;
  case TMsgDlgButton::dbCancel:
  case TMsgDlgButton::dbNone:
    break;
  }
  return mrCancel;
}

QFont PixelFont(const QFont& ABase, int APixelSize, bool ABold) {
  QFont font(ABase);
  font.setPixelSize(APixelSize);
  font.setBold(ABold);
  return font;
}

// The window a message belongs over: the active one, else the main window, else any window.
QWidget* MainWindowFor(const QWidget* ADialog) {
  // The active window counts only if it is visible and is not the dialog itself.
  QWidget* active = QApplication::activeWindow();
  if (active && active != ADialog && active->isVisible())
    return active;
  QWidget* anyWindow = nullptr;
  for (QWidget* candidate : QApplication::topLevelWidgets()) {
    // Modal windows are skipped. A QMainWindow, or a window named frmMain, wins at once; otherwise
    // the first visible candidate is kept. The result may be null.
    if (candidate == ADialog || !candidate->isVisible() || candidate->isModal())
      continue;
    if (qobject_cast<QMainWindow*>(candidate) ||
        candidate->objectName() == QLatin1String("frmMain"))
      return candidate;
    if (!anyWindow)
      anyWindow = candidate;
  }
  return anyWindow;
}
} // namespace

void SetMsgDlgAutoCloseMs(int AMs) {
  // Zero or a negative value restores the 5000 ms default.
  AutoCloseMs = AMs >= 1 ? AMs : DefaultAutoCloseMs;
}

int MsgDlgAutoCloseMs() {
  return AutoCloseMs;
}

TfrmMsgDlg::TfrmMsgDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      FAutoCancelTimerInterval(AutoCloseMs) {
  setObjectName(QStringLiteral("frmMsgDlg"));
  // Deleted on close, so after exec() returns the pointer must not be used again.
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(DialogWidth, DialogHeight);

  auto* windowLayout = new QVBoxLayout(this);
  windowLayout->setContentsMargins(0, 0, 0, 0);
  auto* mainRectangle = new TFilledRect(QColor(0x00, 0x76, 0xA8), true, this);
  mainRectangle->setObjectName(QStringLiteral("MainRectangle"));
  windowLayout->addWidget(mainRectangle);

  auto* mainLayout = new QVBoxLayout(mainRectangle);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);

  auto* topLayout = new QWidget(mainRectangle);
  topLayout->setObjectName(QStringLiteral("TopLayout"));
  // The 25-pixel caption bar; CreateMsgDlg counts on this height when sizing the window.
  topLayout->setFixedHeight(25);
  auto* topBox = new QVBoxLayout(topLayout);
  topBox->setContentsMargins(1, 1, 1, 0);
  auto* captionRectangle = new TFilledRect(QColor(0x1E, 0x23, 0x36), false, topLayout);
  captionRectangle->setObjectName(QStringLiteral("CaptionRectangle"));
  topBox->addWidget(captionRectangle);
  auto* captionBox = new QVBoxLayout(captionRectangle);
  captionBox->setContentsMargins(5, 2, 5, 2);
  lblCaption = new QLabel(captionRectangle);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->setTextFormat(Qt::PlainText);
  lblCaption->setFont(PixelFont(font(), 14, true));
  captionBox->addWidget(lblCaption);
  mainLayout->addWidget(topLayout);

  auto* centerLayout = new QWidget(mainRectangle);
  centerLayout->setObjectName(QStringLiteral("CenterLayout"));
  auto* centerBox = new QHBoxLayout(centerLayout);
  // Picture margins 20/10/0/10 and text margins 20/10/30/10, side by side.
  centerBox->setContentsMargins(20, 10, 30, 10);
  centerBox->setSpacing(20);
  imgIcon = new QLabel(centerLayout);
  imgIcon->setObjectName(QStringLiteral("imgIcon"));
  // The 65-pixel picture column; CreateMsgDlg subtracts it to find the text width.
  imgIcon->setFixedWidth(65);
  imgIcon->setAlignment(Qt::AlignCenter);
  centerBox->addWidget(imgIcon);
  lblMsgText = new QLabel(centerLayout);
  lblMsgText->setObjectName(QStringLiteral("lblMsgText"));
  // Server texts end up here: never interpret them as markup.
  lblMsgText->setTextFormat(Qt::PlainText);
  lblMsgText->setWordWrap(true);
  lblMsgText->setAlignment(Qt::AlignCenter);
  lblMsgText->setFont(PixelFont(font(), 18, false));
  centerBox->addWidget(lblMsgText, 1);
  mainLayout->addWidget(centerLayout, 1);

  auto* bottomLayout = new QWidget(mainRectangle);
  bottomLayout->setObjectName(QStringLiteral("BottomLayout"));
  bottomLayout->setFixedHeight(60);
  auto* bottomBox = new QHBoxLayout(bottomLayout);
  // Its own margins 2/0/2/2 plus the button row's 10/5/0/5.
  bottomBox->setContentsMargins(2 + 10, 5, 2, 2 + 5);
  ButtonsLayout = new QWidget(bottomLayout);
  ButtonsLayout->setObjectName(QStringLiteral("ButtonsLayout"));
  // Zero wide until CreateButtons sizes it by the number of buttons.
  ButtonsLayout->setFixedWidth(0);
  bottomBox->addWidget(ButtonsLayout, 0, Qt::AlignHCenter);
  mainLayout->addWidget(bottomLayout);

  AutoCancelTimer = new QTimer(this);
  AutoCancelTimer->setObjectName(QStringLiteral("AutoCancelTimer"));
  AutoCancelTimer->setSingleShot(true);
  // FDefaultModulResult is set by CreateMsgDlg before the dialog is shown, so the timeout always
  // has a result to use.
  connect(AutoCancelTimer, &QTimer::timeout, this, [this] { done(FDefaultModulResult); });
}

// A default counts only if it is Yes, No or OK and is among the shown buttons; everything else
// gives mrCancel. Example: buttons {OK} with default Yes give mrCancel.
int TfrmMsgDlg::DefaultResultFor(TMsgDlgButtons AButtons, TMsgDlgButton ADefaultButton) {
  switch (ADefaultButton) {
  case TMsgDlgButton::dbYes:
  case TMsgDlgButton::dbNo:
  case TMsgDlgButton::dbOK:
    if (AButtons.Contains(ADefaultButton))
      return ButtonResult(ADefaultButton);
    break;
  case TMsgDlgButton::dbCancel:
  case TMsgDlgButton::dbNone:
    break;
  }
  return mrCancel;
}

void TfrmMsgDlg::SetPicture(TMsgDlgKind AKind, int AImageIndex) {
  if (AKind != TMsgDlgKind::mkImage) {
    imgIcon->setPixmap(KindPicture(AKind));
    return;
  }
  // An image message with a negative index shows no picture.
  if (AImageIndex < 0)
    return;
  // The shared list is drawn, not loaded, so a message can show its picture even before the
  // data module exists.
  const TImageList fallback;
  const TImageList& images = Data ? Data->ImageList : fallback;
  // Drawn into 32 x 32, keeping proportions; a larger picture such as 74 x 55 is scaled down to
  // fit.
  const QPixmap picture = images.Image(AImageIndex, QSize(32, 32));
  if (!picture.isNull())
    imgIcon->setPixmap(picture);
}

void TfrmMsgDlg::CreateButtons(TMsgDlgButtons AButtons) {
  // Three buttons give a 360-wide row, which the bottom bar centres.
  ButtonsLayout->setFixedWidth(ButtonRowWidthPerButton * AButtons.Count());
  auto* row = new QHBoxLayout(ButtonsLayout);
  row->setContentsMargins(ButtonMargin, 0, ButtonMargin, 0);
  row->setSpacing(2 * ButtonMargin);
  // Buttons always appear in this order, whatever order the set was built in.
  for (const TMsgDlgButton button :
       {TMsgDlgButton::dbYes, TMsgDlgButton::dbNo, TMsgDlgButton::dbOK, TMsgDlgButton::dbCancel}) {
    if (!AButtons.Contains(button))
      continue;
    auto* pushButton = new QPushButton(ButtonText(button), ButtonsLayout);
    const int result = ButtonResult(button);
    // The "Tag" property carries each button's modal result.
    pushButton->setProperty("Tag", result);
    pushButton->setFixedWidth(ButtonWidth);
    pushButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // Touch first: buttons never take the focus, so Enter and Escape always reach the dialog.
    pushButton->setFocusPolicy(Qt::NoFocus);
    pushButton->setAutoDefault(false);
    connect(pushButton, &QPushButton::clicked, this, [this, result] { done(result); });
    row->addWidget(pushButton);
  }
}

void TfrmMsgDlg::CentreOverMainWindow() {
  QRect area;
  if (const QWidget* mainWindow = MainWindowFor(this))
    area = mainWindow->frameGeometry();
  else if (const QScreen* screen = QGuiApplication::primaryScreen())
    area = screen->availableGeometry();
  // With neither a window nor a screen, the area stays invalid and the dialog is not moved.
  if (area.isValid())
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfrmMsgDlg::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  // Show events sent by the window system are spontaneous and do not re-centre the dialog or
  // restart the timer.
  if (!AEvent->spontaneous()) {
    CentreOverMainWindow();
    StepAsideTouchKeyboard(this);
    AutoCancelTimer->start(FAutoCancelTimerInterval);
  }
}

void TfrmMsgDlg::keyPressEvent(QKeyEvent* AEvent) {
  switch (AEvent->key()) {
  // Enter always gives mrOk and Escape gives mrCancel, whatever buttons are shown, because the
  // buttons never hold focus.
  case Qt::Key_Return:
  case Qt::Key_Enter:
    done(mrOk);
    return;
  case Qt::Key_Escape:
    done(mrCancel);
    return;
  default:
    QDialog::keyPressEvent(AEvent);
  }
}

void TfrmMsgDlg::done(int AResult) {
  // Stopping first keeps a pending timeout from ending the dialog a second time.
  AutoCancelTimer->stop();
  QDialog::done(AResult);
}

void TfrmMsgDlg::reject() {
  // Routed through done() so the timer stops and the result is mrCancel instead of QDialog's own
  // rejected code.
  done(mrCancel);
}

TfrmMsgDlg* CreateMsgDlg(const QString& AText, TMsgDlgKind AKind, int AImageIndex,
                         TMsgDlgButtons AButtons, TMsgDlgButton ADefaultButton) {
  auto* dialog = new TfrmMsgDlg();
  dialog->lblCaption->setText(KindCaption(AKind));
  dialog->setWindowTitle(dialog->lblCaption->text());
  dialog->SetPicture(AKind, AImageIndex);
  dialog->FDefaultModulResult = TfrmMsgDlg::DefaultResultFor(AButtons, ADefaultButton);
  // Texts from the catalogue and the server use CR LF; a bare CR would show as a stray glyph.
  QString text = AText;
  // CR LF must be replaced first; doing the lone-CR replacement first would turn each CR LF into
  // two line breaks.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QChar('\r'), QChar('\n'));
  dialog->lblMsgText->setText(text);
  // A long server text must not be cut off at the top and bottom: the window keeps its width
  // and grows, up to the design height of the screen, until the wrapped text fits.
  const int textWidth = DialogWidth - 20 - 65 - 20 - 30;
  // Caption 25, margins 10 + 10 and button bar 60 around the wrapped text. Example: 200 pixels of
  // text need 305, so the window grows to 305; 900 pixels would be capped at 768.
  const int needed = 25 + 10 + dialog->lblMsgText->heightForWidth(textWidth) + 10 + 60;
  if (needed > DialogHeight)
    dialog->setFixedSize(DialogWidth, std::min(needed, MaxDialogHeight));
  // The buttons are added last, after the height is set; they change only the row's width.
  dialog->CreateButtons(AButtons);
  return dialog;
}

int ShowMsgDlg(const QString& AText, TMsgDlgKind AKind, TMsgDlgButtons AButtons,
               TMsgDlgButton ADefaultButton) {
  // exec() deletes the dialog before it returns (it deletes itself on close).
  return CreateMsgDlg(AText, AKind, -1, AButtons, ADefaultButton)->exec();
}

int ShowMsgDlgImage(const QString& AText, int AImageIndex, TMsgDlgButtons AButtons,
                    TMsgDlgButton ADefaultButton) {
  return CreateMsgDlg(AText, TMsgDlgKind::mkImage, AImageIndex, AButtons, ADefaultButton)->exec();
}

void InstallMsgDlgMessageHook() {
  SetMessageHook([](const QString& AText, TMsgDlgKind AKind) {
    // With no default button, the auto-close timeout ends the dialog with mrCancel. The result is
    // not used.
    ShowMsgDlg(AText, AKind, {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
  });
}
