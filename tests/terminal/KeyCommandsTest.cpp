/*
 * Checks how keys become commands. KeyCommand takes a virtual key code, the typed character, the
 * modifiers and the open view, and returns an action with an optional number. VirtualKeyCode turns
 * a Qt key event into the code that KeyCommand expects. The table test runs every row both with
 * and without the keypad modifier, and a separate test shows that Shift, Ctrl or Alt turn any key
 * into the default, empty command.
 */
#include "terminal/KeyCommands.h"
#include "terminal/MainForm.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {
using A = TKeyAction;
using V = TMainView;

// One case: a virtual key code, the character the key typed (0 for none), the view that is open,
// and the command it must give.
struct TKeyRow {
  int Key;
  char16_t Char;
  V View;
  TKeyCommand Expected;
};

// The number defaults to 0, which the table uses for every action except SelectMeal, where it
// carries the digit.
TKeyCommand Do(A AAction, int ANumber = 0) {
  return {AAction, ANumber};
}
} // namespace

// The keypad table: the character first, the key code only for characters without a rule.
TEST(KeyCommandsTest, KeypadTable) {
  // Rows with a printable character test the character rule. Rows with 0 or a control character
  // show the code alone deciding: code 109 with no character in FoodFree still gives CancelFree,
  // just as '-' does.
  const TKeyRow rows[] = {
      {48, u'0', V::FoodOrdered, Do(A::FoodFree)},
      {48, u'0', V::FoodFree, Do(A::AmountReport)},
      {48, u'0', V::AmountReport, Do(A::FoodOrdered)},
      {48, u'0', V::CustOrders, Do(A::FoodOrdered)},
      {48, u'0', V::Log, Do(A::FoodOrdered)},
      {49, u'1', V::FoodOrdered, Do(A::SelectMeal, 1)},
      {105, u'9', V::AmountReport, Do(A::SelectMeal, 9)},
      {107, u'+', V::FoodOrdered, Do(A::ConfirmOrdered)},
      {107, u'+', V::FoodFree, Do(A::ConfirmFree)},
      {107, u'+', V::AmountReport, Do(A::None)},
      {109, u'-', V::FoodOrdered, Do(A::CancelOrdered)},
      {109, u'-', V::FoodFree, Do(A::CancelFree)},
      {109, u'-', V::Log, Do(A::None)},
      {111, u'/', V::FoodOrdered, Do(A::FoodFree)},
      {111, u'/', V::FoodFree, Do(A::None)},
      {106, u'*', V::FoodFree, Do(A::AmountReport)},
      {106, u'*', V::AmountReport, Do(A::None)},
      {110, u',', V::FoodOrdered, Do(A::ToggleLogView)},
      {190, u'.', V::Log, Do(A::ToggleLogView)},
      // Key codes decide for characters without a rule.
      {8, u'\b', V::FoodOrdered, Do(A::CancelOrdered)},
      {8, 0, V::FoodFree, Do(A::CancelFree)},
      {8, 0, V::CustOrders, Do(A::None)},
      {109, 0, V::FoodFree, Do(A::CancelFree)},
      {13, u'\r', V::FoodFree, Do(A::FoodOrdered)},
      {13, u'\r', V::Log, Do(A::FoodOrdered)},
      {13, u'\r', V::FoodOrdered, Do(A::None)},
      {65, u'a', V::FoodOrdered, Do(A::None)},
  };
  for (const TKeyRow& row : rows) {
    // QChar(0) is a null character, so the rows written with 0 reach the key-code fallback.
    const TKeyCommand command = KeyCommand(row.Key, QChar(row.Char), Qt::NoModifier, row.View);
    // The stream message names the failing row, since otherwise only the expression is reported.
    EXPECT_EQ(command, row.Expected)
        << "key " << row.Key << " char " << int(row.Char) << " view " << int(row.View);
    // The keypad's own modifier is no reason to ignore a key.
    EXPECT_EQ(KeyCommand(row.Key, QChar(row.Char), Qt::KeypadModifier, row.View), row.Expected);
  }
}

TEST(KeyCommandsTest, KeysWithShiftCtrlOrAltDoNothing) {
  for (Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    // TKeyCommand() is the empty default command. The second call passes an empty QChar so that
    // the key-code path is also tried with each modifier held.
    EXPECT_EQ(KeyCommand(49, QLatin1Char('1'), modifier, V::FoodOrdered), TKeyCommand());
    EXPECT_EQ(KeyCommand(13, QChar(), modifier, V::FoodFree), TKeyCommand());
  }
}

TEST(KeyCommandsTest, VirtualKeyCodesOfQtKeys) {
  struct {
    int QtKey;
    Qt::KeyboardModifiers Modifiers;
    int Expected;
  } rows[] = {{Qt::Key_Backspace, Qt::NoModifier, 8},  {Qt::Key_Return, Qt::NoModifier, 13},
              {Qt::Key_Enter, Qt::KeypadModifier, 13}, {Qt::Key_Minus, Qt::KeypadModifier, 109},
              {Qt::Key_5, Qt::KeypadModifier, 101},    {Qt::Key_5, Qt::NoModifier, 53},
              {Qt::Key_Plus, Qt::KeypadModifier, 107}, {Qt::Key_A, Qt::NoModifier, 65},
              {Qt::Key_F13, Qt::NoModifier, 0}};
  for (const auto& row : rows) {
    // Built as a key release, the kind of event the window acts on. Key_5 gives 101 with the
    // keypad modifier and 53 without it, and Key_F13, which has no code, yields 0.
    const QKeyEvent event(QEvent::KeyRelease, row.QtKey, row.Modifiers);
    EXPECT_EQ(VirtualKeyCode(event), row.Expected) << row.QtKey;
  }
}
