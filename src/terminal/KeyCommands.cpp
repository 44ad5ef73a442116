/*
 * Maps a released key to a main-window command in two stages: the typed character is tried first,
 * and only a character that matches no rule lets the virtual key code decide. VirtualKeyCode turns
 * a Qt key event into those codes and numbers keypad keys apart from the main keyboard, so keypad
 * minus (109) differs from the ordinary minus (189).
 */
#include "terminal/KeyCommands.h"

#include "terminal/MainForm.h"

#include <QKeyEvent>

namespace {
constexpr int VkBack = 8;
constexpr int VkReturn = 13;
constexpr int VkSubtract = 109;

TKeyCommand Command(TKeyAction AAction, int ANumber = 0) {
  return {AAction, ANumber};
}

// Cancels what the current view has in progress; in any other view it gives the empty None
// command.
TKeyCommand Minus(TMainView AView) {
  if (AView == TMainView::FoodOrdered)
    return Command(TKeyAction::CancelOrdered);
  if (AView == TMainView::FoodFree)
    return Command(TKeyAction::CancelFree);
  return {};
}

// The rule a character matches; false when it matches none.
bool CharCommand(QChar AKeyChar, TMainView AView, TKeyCommand& ACommand) {
  const char16_t c = AKeyChar.unicode();
  // 0 cycles through the views: ordered food to free food, free food to the amount recap, any
  // other view back to ordered food.
  if (c == u'0') {
    if (AView == TMainView::FoodOrdered)
      ACommand = Command(TKeyAction::FoodFree);
    else if (AView == TMainView::FoodFree)
      ACommand = Command(TKeyAction::AmountReport);
    else
      ACommand = Command(TKeyAction::FoodOrdered);
    return true;
  }
  if (c >= u'1' && c <= u'9') {
    // Example: '3' gives SelectMeal with number 3, the character minus '0'.
    ACommand = Command(TKeyAction::SelectMeal, c - u'0');
    return true;
  }
  switch (c) {
  case u'+':
    if (AView == TMainView::FoodOrdered)
      ACommand = Command(TKeyAction::ConfirmOrdered);
    else if (AView == TMainView::FoodFree)
      ACommand = Command(TKeyAction::ConfirmFree);
    return true;
  case u'-':
    ACommand = Minus(AView);
    return true;
  case u'/':
    // A view-switching key does nothing when that view is already shown.
    if (AView != TMainView::FoodFree)
      ACommand = Command(TKeyAction::FoodFree);
    return true;
  case u'*':
    if (AView != TMainView::AmountReport)
      ACommand = Command(TKeyAction::AmountReport);
    return true;
  case u'.':
  case u',':
    ACommand = Command(TKeyAction::ToggleLogView);
    return true;
  default:
    return false;
  }
}
} // namespace

TKeyCommand KeyCommand(int AKey, QChar AKeyChar, Qt::KeyboardModifiers AShift, TMainView AView) {
  // Any of these three modifiers cancels the key; the keypad modifier does not.
  if (AShift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
    return {};
  TKeyCommand command;
  if (CharCommand(AKeyChar, AView, command))
    return command;
  // Reached only when the character matched no rule, for example a null character from an event
  // without text.
  if (AKey == VkBack || AKey == VkSubtract)
    return Minus(AView);
  // Enter goes back to ordered food from any other view.
  if (AKey == VkReturn && AView != TMainView::FoodOrdered)
    return Command(TKeyAction::FoodOrdered);
  return {};
}

int VirtualKeyCode(const QKeyEvent& AEvent) {
  const int key = AEvent.key();
  const bool keypad = AEvent.modifiers() & Qt::KeypadModifier;
  // Keypad digits map to 96..105, so keypad '5' gives 101 while the main-row '5' gives 53.
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return 96 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
      return 106;
    case Qt::Key_Plus:
      return 107;
    case Qt::Key_Minus:
      return VkSubtract;
    case Qt::Key_Period:
    case Qt::Key_Comma:
    // Keypad period, comma and delete share one code.
    case Qt::Key_Delete:
      return 110;
    case Qt::Key_Slash:
      return 111;
    default:
      break;
    }
  }
  // Qt's key values for digits and letters equal their ASCII codes, the same values these virtual
  // codes use.
  if (key >= Qt::Key_0 && key <= Qt::Key_9)
    return key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z)
    return key;
  switch (key) {
  case Qt::Key_Backspace:
    return VkBack;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return VkReturn;
  case Qt::Key_Escape:
    return 27;
  case Qt::Key_Space:
    return 32;
  case Qt::Key_Minus:
    return 189;
  case Qt::Key_Plus:
    return 187;
  case Qt::Key_Comma:
    return 188;
  case Qt::Key_Period:
    return 190;
  default:
    return 0;
  }
}
