/*
 * An on-screen keyboard for the touch terminal that types into the field being edited. It never
 * takes the focus itself: each key press is posted as a queued key press and release to the
 * focused widget, or else to the last widget outside the keyboard that held the focus. Shift and
 * Caps are checkable buttons, and Relabel redraws the captions of the centre keys from them. At
 * most one keyboard exists, tracked by a guarded pointer that ShowTouchKeyboard fills and
 * closeEvent clears. The window closes only once its close flag is set, and it deletes itself when
 * it closes.
 */
#include "admin/TouchKeybdFmx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <functional>

namespace {

// The single keyboard. The guarded pointer turns null when the form is deleted, and closeEvent
// clears it as soon as a close is accepted.
QPointer<TTouchKeybdFmxForm> TouchKeybdForm;
// The field that held the focus last outside the keyboard: a window system that activates
// the keyboard on a touch anyway must not leave its key strokes without a receiver.
QPointer<QWidget> LastFocusWidget;

// True when the widget's top-level window is a keyboard form; false for null.
bool InKeyboard(const QWidget* AWidget) {
  return AWidget && qobject_cast<const TTouchKeybdFmxForm*>(AWidget->window());
}

// The focused widget wins unless it belongs to the keyboard. Otherwise the remembered field is
// used while it is still visible; null when neither exists, and the guarded pointer also turns
// null once that field is deleted.
QWidget* KeyTarget() {
  QWidget* focus = QApplication::focusWidget();
  if (focus && !InKeyboard(focus))
    return focus;
  return LastFocusWidget && LastFocusWidget->isVisible() ? LastFocusWidget.data() : nullptr;
}

// The blocks below fill this exactly: widths 108 + 540 + 108 = 756, heights 35 (title strip) + 216
// (four rows) + 54 (bottom row) = 305.
constexpr int KeybdWidth = 756;
constexpr int KeybdHeight = 305;

// The target is chosen now, but the event loop delivers both events later. postEvent takes
// ownership of each event, so they are never deleted here.
void PostKey(int AKey, Qt::KeyboardModifiers AModifiers, const QString& AText) {
  QWidget* target = KeyTarget();
  if (!target)
    return;
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, AKey, AModifiers, AText));
  QApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, AKey, AModifiers, AText));
}

// The close picture: a cross with a crimson background while the pointer is over it.
class TCloseImage : public QWidget {
public:
  TCloseImage(QWidget* AParent, std::function<void()> AOnClick)
      : QWidget(AParent), FOnClick(std::move(AOnClick)) {
    setObjectName(QStringLiteral("ImageClose"));
    setAttribute(Qt::WA_Hover);
  }
  bool Highlighted() const { return FHighlighted; }

protected:
  void enterEvent(QEnterEvent*) override { SetHighlighted(true); }
  void leaveEvent(QEvent*) override { SetHighlighted(false); }
  // Accepting the press keeps it from reaching the keyboard form, whose press handler would
  // otherwise start dragging the window.
  void mousePressEvent(QMouseEvent* AEvent) override { AEvent->accept(); }
  void mouseReleaseEvent(QMouseEvent* AEvent) override {
    // Fires only when the release lands inside the picture, so sliding off it before lifting
    // cancels the close.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint()))
      FOnClick();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (FHighlighted)
      painter.fillRect(rect(), QColor(0xFFDC143C));
    // A 14 by 14 square centred on the widget (width / 2 - 12 + 5 = width / 2 - 7). In the 31 by
    // 31 picture the cross runs from 8.5 to 22.5.
    const QRectF cross(width() / 2.0 - 12 + 5, height() / 2.0 - 12 + 5, 14, 14);
    painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }

private:
  void SetHighlighted(bool AValue) {
    FHighlighted = AValue;
    update();
  }
  std::function<void()> FOnClick;
  bool FHighlighted = false;
};

} // namespace

// Names match in any case because of toUpper. An unknown name or a missing target returns false
// before anything is posted. Enter, Tab and Esc carry their control character as text; the arrows
// and Backspace carry no text, only the key code.
bool SendKeyName(const QString& AName) {
  static const QHash<QString, int> keys{{QStringLiteral("{ESC}"), Qt::Key_Escape},
                                        {QStringLiteral("{TAB}"), Qt::Key_Tab},
                                        {QStringLiteral("{BACKSPACE}"), Qt::Key_Backspace},
                                        {QStringLiteral("{ENTER}"), Qt::Key_Return},
                                        {QStringLiteral("{UP}"), Qt::Key_Up},
                                        {QStringLiteral("{DOWN}"), Qt::Key_Down},
                                        {QStringLiteral("{LEFT}"), Qt::Key_Left},
                                        {QStringLiteral("{RIGHT}"), Qt::Key_Right}};
  const auto found = keys.constFind(AName.toUpper());
  if (found == keys.constEnd() || !KeyTarget())
    return false;
  QString text;
  if (*found == Qt::Key_Return)
    text = QStringLiteral("\r");
  else if (*found == Qt::Key_Tab)
    text = QStringLiteral("\t");
  else if (*found == Qt::Key_Escape)
    text = QString(QChar(27));
  PostKey(*found, Qt::NoModifier, text);
  return true;
}

// Letters map to Key_A..Key_Z, and capitals add Shift, so 'C' posts Key_C with Shift and text "C".
// Other characters use their own code as the key, which for ASCII matches Qt's key codes ('!'
// gives Key_Exclam, ' ' gives Key_Space); the characters in the list also get Shift.
bool SendKeyChar(QChar AChar) {
  if (!KeyTarget() || AChar.isNull())
    return false;
  static const QString shifted = QStringLiteral("~!@#$%^&*()_+{}|:\"<>?");
  const char16_t code = AChar.unicode();
  int key = code;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  if (code >= u'a' && code <= u'z') {
    key = Qt::Key_A + (code - u'a');
  } else if (code >= u'A' && code <= u'Z') {
    key = Qt::Key_A + (code - u'A');
    modifiers = Qt::ShiftModifier;
  } else if (shifted.contains(AChar)) {
    modifiers = Qt::ShiftModifier;
  }
  PostKey(key, modifiers, QString(AChar));
  return true;
}

// Tool plus WindowDoesNotAcceptFocus, together with ShowWithoutActivating and NoFocus below, keeps
// the focus in the window being edited.
TTouchKeybdFmxForm::TTouchKeybdFmxForm(QWidget* AOwner)
    : QWidget(AOwner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
  setObjectName(QStringLiteral("TouchKeybdFmxForm"));
  // Seeds the remembered field. The handler then records every focus change that ends outside the
  // keyboard, and it disconnects when this form is destroyed.
  LastFocusWidget = QApplication::focusWidget();
  connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* ANow) {
    if (ANow && !InKeyboard(ANow))
      LastFocusWidget = ANow;
  });
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setFixedSize(KeybdWidth, KeybdHeight);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);

  // Centred horizontally, with its bottom 50 px above the screen's bottom. On a 1920 by 1080
  // screen at 0, 0 the form lands at 582, 725.
  const QScreen* screen = AOwner ? AOwner->screen() : QApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    move(area.left() + area.width() / 2 - KeybdWidth / 2,
         area.top() + area.height() - KeybdHeight - 50);
  }

  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopRectangle"));
  top->setGeometry(0, 0, KeybdWidth, 35);
  // Presses on the strip pass through to the form itself, so the strip works as the handle for
  // dragging the window.
  top->setAttribute(Qt::WA_TransparentForMouseEvents);
  top->setAutoFillBackground(true);
  QPalette topPalette = top->palette();
  topPalette.setColor(QPalette::Window, QColor(0xFF4682B4));
  top->setPalette(topPalette);
  // The flag must be set before close(), or closeEvent refuses the close.
  auto* closeImage = new TCloseImage(this, [this] {
    FCanCloseForm = true;
    close();
  });
  // 756 - 35 + 2 = 723, so the 31 px picture ends 2 px from the right edge.
  closeImage->setGeometry(KeybdWidth - 35 + 2, 2, 31, 31);

  // Left, centre and right columns lie under the strip. The bottom row starts at 35 + 216 = 251
  // and holds the space bar (x 216 to 540) and the arrows (540 to 756). Its first 216 px have no
  // keys.
  QWidget* left = CreateBlock("LeftLayout", 0, 35, 108, 216, 4);
  QWidget* center = CreateBlock("CenterLayout", 108, 35, 540, 216, 4);
  QWidget* right = CreateBlock("RightLayout", 648, 35, 108, 216, 4);
  QWidget* bottom = CreateBlock("BottomLayout", 216, 251, 324, 54, 1);
  QWidget* bottomRight = CreateBlock("BottomRightLayout", 540, 251, 216, 54, 1);

  AddKey(left, "ButtonEsc", QStringLiteral("Esc"), QStringLiteral("{ESC}"), 0, false, 0, 0);
  AddKey(left, "ButtonTab", QStringLiteral("Tab"), QStringLiteral("{TAB}"), 0, false, 1, 0);
  // Caps and Shift have no code and type nothing. Being checkable, a touch toggles them, and
  // KeyClick only relabels.
  ButtonCaps = AddKey(left, "ButtonCaps", QStringLiteral("Caps"), QString(), 0, false, 2, 0);
  ButtonShift = AddKey(left, "ButtonShift", QStringLiteral("Shift"), QString(), 0, false, 3, 0);
  ButtonCaps->setCheckable(true);
  ButtonShift->setCheckable(true);

  // Backspace fills row 0 across both columns, Enter fills rows 1 and 2 across both, and Up sits
  // alone in row 3, column 0.
  AddKey(right, "ButtonBackspace", QStringLiteral("←"), QStringLiteral("{BACKSPACE}"), 0, false, 0,
         0, 1, 2);
  AddKey(right, "ButtonEnter", QStringLiteral("Enter"), QStringLiteral("{ENTER}"), 0, false, 1, 0,
         2, 2);
  AddKey(right, "ButtonUp", QStringLiteral("▲"), QStringLiteral("{UP}"), 1, false, 3, 0);
  // The static casts are sound because CreateBlock gives every block a QGridLayout.
  auto* rightGrid = static_cast<QGridLayout*>(right->layout());
  rightGrid->setColumnStretch(1, 1);
  // A grid drops the spacing around a row no item of its own occupies, which would make the
  // two rows under Enter lower than the others; an empty cell-filler keeps the third row.
  auto* filler = new QWidget(right);
  filler->setAttribute(Qt::WA_TransparentForMouseEvents);
  filler->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  rightGrid->addWidget(filler, 2, 1);
  // The filler lies under Enter, which spans that cell. Lowering it keeps Enter drawn and
  // touchable above it, and the mouse transparency passes touches through as well.
  filler->lower();

  const QString digits = QStringLiteral("1234567890");
  // Two-character codes give the normal and the shifted character, which Relabel picks from by
  // Shift alone.
  const QString digitCodes[] = {"1!", "2@", "3#", "4$", "5%", "6^", "7&", "8*", "9(", "0)"};
  for (int i = 0; i < 10; ++i) {
    const QByteArray name = "Button" + QString(digits[i]).toLatin1();
    FCenterKeys << AddKey(center, name.constData(), QString(digits[i]), digitCodes[i], 1, true, 0,
                          i);
  }
  const QString rows[] = {QStringLiteral("qwertyuiop"), QStringLiteral("asdfghjkl;"),
                          QStringLiteral("zxcvbnm,./")};
  const QHash<QChar, QPair<const char*, QString>> punctuation{
      {u';', {"ButtonSemicolon", QStringLiteral(";:")}},
      {u',', {"ButtonColon", QStringLiteral(",<")}},
      {u'.', {"ButtonDot", QStringLiteral(".>")}},
      {u'/', {"ButtonSlash", QStringLiteral("/?")}}};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 10; ++col) {
      const QChar ch = rows[row][col];
      // Letters get names such as ButtonQ and an empty code, so Relabel changes their case. The
      // four punctuation keys instead get their own name and a two-character code.
      QByteArray name = "Button" + QString(ch.toUpper()).toLatin1();
      QString code;
      if (punctuation.contains(ch)) {
        name = punctuation[ch].first;
        code = punctuation[ch].second;
      }
      FCenterKeys << AddKey(center, name.constData(), QString(ch), code, 1, true, row + 1, col);
    }
  }

  // The space bar is a character key but not a centre key, so its caption never changes; KeyChar
  // gives ' ', which SendKeyChar posts as Key_Space.
  AddKey(bottom, "ButtonSpace", QStringLiteral(" "), QString(), 0, true, 0, 0);
  // The left and right arrows are the down arrow turned a quarter.
  AddKey(bottomRight, "ButtonLeft", QStringLiteral("◀"), QStringLiteral("{LEFT}"), 1, false, 0, 1);
  AddKey(bottomRight, "ButtonDown", QStringLiteral("▼"), QStringLiteral("{DOWN}"), 1, false, 0, 2);
  AddKey(bottomRight, "ButtonRight", QStringLiteral("▶"), QStringLiteral("{RIGHT}"), 1, false, 0,
         3);
  // Gives the keyless column 0 the same stretch factor as the three arrow columns.
  static_cast<QGridLayout*>(bottomRight->layout())->setColumnStretch(0, 1);
  // With neither latch set, this shows the letters in lower case and the unshifted digits.
  Relabel();
}

QWidget* TTouchKeybdFmxForm::CreateBlock(const char* AName, int AX, int AY, int AWidth, int AHeight,
                                         int ARows) {
  auto* block = new QWidget(this);
  block->setObjectName(QLatin1String(AName));
  block->setGeometry(AX, AY, AWidth, AHeight);
  auto* grid = new QGridLayout(block);
  // Every key keeps 2 around it.
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(4);
  // Equal rows, fixed: a key spanning two rows (Enter) must not shift the rows it covers.
  const int rowHeight = (AHeight - 2 * 2 - (ARows - 1) * grid->spacing()) / ARows;
  for (int row = 0; row < ARows; ++row) {
    grid->setRowMinimumHeight(row, rowHeight);
    grid->setRowStretch(row, 1);
  }
  return block;
}

QPushButton* TTouchKeybdFmxForm::AddKey(QWidget* ABlock, const char* AName, const QString& ACaption,
                                        const QString& ACode, int ATag, bool AChar, int ARow,
                                        int ACol, int ARowSpan, int AColSpan) {
  auto* key = new QPushButton(ABlock);
  key->setObjectName(QLatin1String(AName));
  key->setFocusPolicy(Qt::NoFocus);
  key->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  QFont font = key->font();
  font.setPixelSize(20);
  font.setBold(true);
  key->setFont(font);
  // The record must exist before SetCaption and KeyClick look it up. Ignored size policies let the
  // grid alone decide each key's size.
  FKeys.insert(key, TKeyInfo{ACode, ATag, AChar, ACaption});
  SetCaption(key, ACaption);
  auto* grid = static_cast<QGridLayout*>(ABlock->layout());
  grid->addWidget(key, ARow, ACol, ARowSpan, AColSpan);
  // Every column a key covers takes an equal share.
  for (int col = ACol; col < ACol + AColSpan; ++col)
    grid->setColumnStretch(col, 1);
  connect(key, &QPushButton::clicked, this, [this, key] { KeyClick(key); });
  return key;
}

void TTouchKeybdFmxForm::SetCaption(QPushButton* AKey, const QString& ACaption) {
  // The record keeps the caption as typed, which KeyChar reads. Only the button text is escaped,
  // so the shifted "7&" key shows "&&".
  FKeys[AKey].Caption = ACaption;
  // A lone "&" would be taken for the accelerator marker and vanish.
  AKey->setText(QString(ACaption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

bool TTouchKeybdFmxForm::ShiftLatched() const {
  return ButtonShift->isChecked();
}

bool TTouchKeybdFmxForm::CapsLatched() const {
  return ButtonCaps->isChecked();
}

QPushButton* TTouchKeybdFmxForm::Key(const QString& AName) const {
  return findChild<QPushButton*>(AName);
}

// The first character of the current caption, so it follows Relabel: the "1!" key gives '!' while
// Shift is latched. Null for unknown keys, non-character keys and empty captions.
QChar TTouchKeybdFmxForm::KeyChar(const QPushButton* AKey) const {
  const auto found = FKeys.constFind(AKey);
  if (found == FKeys.constEnd() || !found->Char || found->Caption.isEmpty())
    return QChar();
  return found->Caption.front();
}

void TTouchKeybdFmxForm::KeyClick(QPushButton* AKey) {
  const auto found = FKeys.constFind(AKey);
  if (found == FKeys.constEnd())
    return;
  if (AKey == ButtonShift || AKey == ButtonCaps) {
    // The button has toggled its own latch already.
    Relabel();
    return;
  }
  if (found->Char) {
    SendKeyChar(KeyChar(AKey));
    // Shift is released after one character, but Caps stays latched. Named keys leave Shift as it
    // is.
    if (ShiftLatched()) {
      ButtonShift->setChecked(false);
      Relabel();
    }
    return;
  }
  // Only codes in braces are named keys. The two-character codes belong to character keys, which
  // returned above.
  if (found->Code.startsWith(QLatin1Char('{')))
    SendKeyName(found->Code.toUpper());
}

void TTouchKeybdFmxForm::Relabel() {
  const bool shift = ShiftLatched();
  // Letters are upper case when exactly one of Shift and Caps is latched; with both latched they
  // are lower case again. Digits and punctuation follow Shift only.
  const bool upper = shift != CapsLatched();
  for (QPushButton* key : std::as_const(FCenterKeys)) {
    const TKeyInfo& info = FKeys[key];
    if (info.Tag != 1)
      continue;
    if (info.Code.size() == 2) {
      SetCaption(key, QString(info.Code[shift ? 1 : 0]));
    } else {
      QString caption = info.Caption;
      for (QChar& ch : caption) {
        const char16_t c = ch.unicode();
        if (upper && c >= u'a' && c <= u'z')
          ch = QChar(c - u'a' + u'A');
        else if (!upper && c >= u'A' && c <= u'Z')
          ch = QChar(c - u'A' + u'a');
      }
      SetCaption(key, caption);
    }
  }
}

void TTouchKeybdFmxForm::closeEvent(QCloseEvent* AEvent) {
  // Any close without the flag is refused, including one from the window system. Once set, the
  // flag is never cleared.
  if (!FCanCloseForm) {
    AEvent->ignore();
    return;
  }
  // The next ShowTouchKeyboard builds a fresh keyboard even before this one is released.
  if (TouchKeybdForm == this)
    TouchKeybdForm = nullptr;
  AEvent->accept();
}

// Only presses that no key consumed reach here, such as those on the strip or the gaps.
void TTouchKeybdFmxForm::mousePressEvent(QMouseEvent* AEvent) {
  if (AEvent->button() != Qt::LeftButton)
    return QWidget::mousePressEvent(AEvent);
  // The window manager's own move loop where it offers one; otherwise follow the pointer.
  if (windowHandle() && windowHandle()->startSystemMove())
    return;
  FDragging = true;
  // The offset keeps the point grabbed under the pointer while mouseMoveEvent moves the window.
  FDragOffset = AEvent->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TTouchKeybdFmxForm::mouseMoveEvent(QMouseEvent* AEvent) {
  if (FDragging)
    move(AEvent->globalPosition().toPoint() - FDragOffset);
}

void TTouchKeybdFmxForm::mouseReleaseEvent(QMouseEvent* AEvent) {
  FDragging = false;
  QWidget::mouseReleaseEvent(AEvent);
}

// AOwner counts only when a keyboard is created; while one exists it is shown again as it is.
void ShowTouchKeyboard(QWidget* AOwner) {
  if (!TouchKeybdForm)
    TouchKeybdForm = new TTouchKeybdFmxForm(AOwner); // released when it closes
  TouchKeybdForm->show();
}

void CloseTouchKeyboard() {
  if (!TouchKeybdForm)
    return;
  // Without the flag closeEvent ignores the close. Once accepted, the global pointer is cleared
  // and the form is deleted later.
  TouchKeybdForm->SetCanCloseForm(true);
  TouchKeybdForm->close();
}

// Null as soon as a close has been accepted, even before deletion.
TTouchKeybdFmxForm* TouchKeyboard() {
  return TouchKeybdForm.data();
}

void StepAsideTouchKeyboard(QDialog* AModal) {
  if (!TouchKeybdForm || !TouchKeybdForm->isVisible() || !AModal)
    return;
  // The keyboard stays on top of every window, and a modal window blocks its keys anyway:
  // it would only cover the window's buttons. It comes back where it was.
  const QPointer<TTouchKeybdFmxForm> keyboard = TouchKeybdForm;
  keyboard->hide();
  QObject::connect(AModal, &QDialog::finished, keyboard.data(), [keyboard] {
    if (keyboard)
      keyboard->show();
  });
}
