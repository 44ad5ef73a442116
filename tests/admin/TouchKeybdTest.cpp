#include "admin/TouchKeybdFmx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with one edit field holding the focus, and the keyboard above it.
class TouchKeybd : public ::testing::Test {
protected:
  void SetUp() override {
    FWindow = std::make_unique<QWidget>();
    FEdit = new QLineEdit(FWindow.get());
    (new QVBoxLayout(FWindow.get()))->addWidget(FEdit);
    FWindow->show();
    FWindow->activateWindow();
    QApplication::setActiveWindow(FWindow.get());
    FEdit->setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), FEdit);
    ShowTouchKeyboard(FWindow.get());
    FKeybd = TouchKeyboard();
    ASSERT_NE(FKeybd, nullptr);
  }
  void TearDown() override {
    CloseTouchKeyboard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Touches the keys in turn and lets the queued key strokes arrive.
  void Touch(std::initializer_list<const char*> AKeys) {
    for (const char* name : AKeys) {
      QPushButton* key = FKeybd->Key(QLatin1String(name));
      ASSERT_NE(key, nullptr) << name;
      key->click();
    }
    QCoreApplication::processEvents();
  }
  QString Caption(const char* AName) const { return FKeybd->Key(QLatin1String(AName))->text(); }

  std::unique_ptr<QWidget> FWindow;
  QLineEdit* FEdit = nullptr;
  TTouchKeybdFmxForm* FKeybd = nullptr;
};

TEST_F(TouchKeybd, KeysTypeIntoTheFocusedField) {
  EXPECT_EQ(FKeybd->size(), QSize(756, 305));
  const QRect screen = FWindow->screen()->geometry();
  EXPECT_EQ(FKeybd->x(), screen.left() + screen.width() / 2 - 378);
  EXPECT_EQ(FKeybd->y(), screen.top() + screen.height() - 305 - 50);
  Touch({"ButtonH", "ButtonI", "ButtonSpace", "Button5", "ButtonSemicolon", "ButtonDot",
         "ButtonSlash"});
  EXPECT_EQ(FEdit->text(), QStringLiteral("hi 5;./"));
  // The keys never take the focus from the field.
  EXPECT_EQ(FWindow->focusWidget(), FEdit);
  EXPECT_EQ(FKeybd->Key(QStringLiteral("ButtonQ"))->focusPolicy(), Qt::NoFocus);
}

TEST_F(TouchKeybd, RightBlockKeysLineUpWithTheQuarterRows) {
  QCoreApplication::processEvents();
  const auto rect = [this](const char* AName) {
    const QPushButton* key = FKeybd->Key(QLatin1String(AName));
    return QRect(key->mapTo(FKeybd, QPoint(0, 0)), key->size());
  };
  const QRect esc = rect("ButtonEsc"), tab = rect("ButtonTab"), caps = rect("ButtonCaps"),
              shift = rect("ButtonShift");
  const QRect backspace = rect("ButtonBackspace"), enter = rect("ButtonEnter"),
              up = rect("ButtonUp");
  // Four equal rows: 216 high blocks, a quarter each.
  EXPECT_NEAR(tab.top() - esc.top(), 54, 1);
  EXPECT_EQ(backspace.top(), esc.top());
  EXPECT_EQ(backspace.height(), esc.height());
  // Enter spans rows 2 and 3: from Tab's top to Caps's bottom.
  EXPECT_EQ(enter.top(), tab.top());
  EXPECT_EQ(enter.bottom(), caps.bottom());
  EXPECT_NEAR(enter.height(), 2 * esc.height() + (tab.top() - esc.bottom() - 1), 1);
  // Up sits in row 4, level with Shift, in the left column.
  EXPECT_EQ(up.top(), shift.top());
  EXPECT_EQ(up.height(), shift.height());
  EXPECT_LT(up.right(), backspace.center().x());
}

TEST_F(TouchKeybd, ShiftTypesOneShiftedCharacterAndReleases) {
  Touch({"ButtonShift"});
  EXPECT_TRUE(FKeybd->ShiftLatched());
  EXPECT_EQ(Caption("ButtonA"), QStringLiteral("A"));
  EXPECT_EQ(Caption("Button1"), QStringLiteral("!"));
  Touch({"ButtonA"});
  EXPECT_EQ(FEdit->text(), QStringLiteral("A"));
  EXPECT_FALSE(FKeybd->ShiftLatched());
  EXPECT_EQ(Caption("ButtonA"), QStringLiteral("a"));
  EXPECT_EQ(Caption("Button1"), QStringLiteral("1"));

  // Every shifted digit types exactly what it shows, "&" included.
  const char* digits[] = {"Button1", "Button2", "Button3", "Button4", "Button5",
                          "Button6", "Button7", "Button8", "Button9", "Button0"};
  for (const char* digit : digits)
    Touch({"ButtonShift", digit});
  EXPECT_EQ(FEdit->text(), QStringLiteral("A!@#$%^&*()"));
  Touch({"ButtonShift"});
  // The button shows a single "&" (escaped for the accelerator marker).
  EXPECT_EQ(Caption("Button7"), QStringLiteral("&&"));
  EXPECT_EQ(FKeybd->KeyChar(FKeybd->Key(QStringLiteral("Button7"))), QChar(u'&'));
  Touch({"ButtonColon", "ButtonDot", "ButtonSlash", "ButtonSemicolon"});
  // Shift was used up by the first of them.
  EXPECT_EQ(FEdit->text(), QStringLiteral("A!@#$%^&*()<./;"));
}

TEST_F(TouchKeybd, CapsAndShiftTogetherGiveLowerCaseLetters) {
  Touch({"ButtonCaps", "ButtonQ"});
  EXPECT_TRUE(FKeybd->CapsLatched());
  Touch({"ButtonShift"});
  EXPECT_EQ(Caption("ButtonQ"), QStringLiteral("q"));
  EXPECT_EQ(Caption("Button2"), QStringLiteral("@"));
  Touch({"ButtonQ", "ButtonW"});
  // Caps stays latched; Shift was used up by the first letter.
  EXPECT_EQ(FEdit->text(), QStringLiteral("QqW"));
  EXPECT_TRUE(FKeybd->CapsLatched());
  EXPECT_FALSE(FKeybd->ShiftLatched());
  // Caps has no effect on the digit row.
  EXPECT_EQ(Caption("Button2"), QStringLiteral("2"));
}

TEST_F(TouchKeybd, NamedKeysLeaveTheShiftLatch) {
  FEdit->setText(QStringLiteral("abcd"));
  Touch({"ButtonShift", "ButtonBackspace"});
  EXPECT_EQ(FEdit->text(), QStringLiteral("abc"));
  EXPECT_TRUE(FKeybd->ShiftLatched());
  Touch({"ButtonLeft", "ButtonLeft", "ButtonX", "ButtonRight", "ButtonBackspace"});
  // Shift still latched when X was touched, so it types "X".
  EXPECT_EQ(FEdit->text(), QStringLiteral("aXc"));

  bool entered = false;
  QObject::connect(FEdit, &QLineEdit::returnPressed, [&entered] { entered = true; });
  Touch({"ButtonEnter"});
  EXPECT_TRUE(entered);
}

TEST_F(TouchKeybd, OneWindowThatOnlyClosesWhenAllowed) {
  ShowTouchKeyboard(FWindow.get());
  EXPECT_EQ(TouchKeyboard(), FKeybd);
  EXPECT_EQ(FWindow->findChildren<TTouchKeybdFmxForm*>().size(), 1);

  // A close request from elsewhere is refused.
  EXPECT_FALSE(FKeybd->close());
  EXPECT_TRUE(FKeybd->isVisible());

  Touch({"ButtonShift"});
  QPointer<TTouchKeybdFmxForm> first = FKeybd;
  CloseTouchKeyboard();
  EXPECT_EQ(TouchKeyboard(), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());

  // The next one is new, with the latches off.
  ShowTouchKeyboard(FWindow.get());
  ASSERT_NE(TouchKeyboard(), nullptr);
  EXPECT_FALSE(TouchKeyboard()->ShiftLatched());
}

TEST_F(TouchKeybd, DraggingMovesItAndTheClosePictureClosesIt) {
  auto mouse = [this](QEvent::Type AType, QPoint ALocal, Qt::MouseButtons AButtons) {
    QMouseEvent event(AType, QPointF(ALocal), QPointF(FKeybd->mapToGlobal(ALocal)),
                      AType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, AButtons, {});
    QCoreApplication::sendEvent(FKeybd, &event);
  };
  // The blue bar lets touches through to the window, which follows the pointer.
  const QPoint start = FKeybd->pos();
  mouse(QEvent::MouseButtonPress, QPoint(100, 10), Qt::LeftButton);
  mouse(QEvent::MouseMove, QPoint(140, 30), Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, QPoint(140, 30), Qt::NoButton);
  EXPECT_EQ(FKeybd->pos(), start + QPoint(40, 20));

  auto* closeImage = FKeybd->findChild<QWidget*>(QStringLiteral("ImageClose"));
  ASSERT_NE(closeImage, nullptr);
  const QPointF centre = QRectF(closeImage->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, closeImage->mapToGlobal(centre),
                    Qt::LeftButton, Qt::LeftButton, {});
  QCoreApplication::sendEvent(closeImage, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, centre, closeImage->mapToGlobal(centre),
                      Qt::LeftButton, Qt::NoButton, {});
  QCoreApplication::sendEvent(closeImage, &release);
  EXPECT_EQ(TouchKeyboard(), nullptr);
}

TEST_F(TouchKeybd, NothingIsTypedWithoutAFocusedField) {
  FEdit->clearFocus();
  FWindow->hide();
  QCoreApplication::processEvents();
  if (QApplication::focusWidget())
    GTEST_SKIP() << "the platform keeps a focus widget";
  EXPECT_FALSE(SendKeyChar(u'a'));
  EXPECT_FALSE(SendKeyName(QStringLiteral("{ENTER}")));
  EXPECT_TRUE(FEdit->text().isEmpty());
}

} // namespace
