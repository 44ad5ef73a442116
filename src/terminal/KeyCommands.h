#pragma once

#include <QChar>
#include <QString>
#include <Qt>

class QKeyEvent;
enum class TMainView;

// What a released key asks of the main window: a numeric keypad drives the whole terminal.
enum class TKeyAction {
  None,
  FoodOrdered,    // as the ordered-food button
  FoodFree,       // as the free-food button
  AmountReport,   // as the amount-recap button
  SelectMeal,     // the meal button with the digit's number becomes active
  ConfirmOrdered, // deliver the top panel
  ConfirmFree,    // sell the selected dishes
  CancelOrdered,  // cancel the top panel
  CancelFree,     // drop the dish selection
  ToggleLogView   // into or out of the log view
};

struct TKeyCommand {
  TKeyAction Action = TKeyAction::None;
  int MealNumber = 0; // for SelectMeal
  bool operator==(const TKeyCommand&) const = default;
};

// The character decides first; only a character that matches no rule lets the virtual key
// code decide (8 backspace and 109 keypad minus as "-", 13 enter). A key released with
// Shift, Ctrl or Alt held does nothing.
TKeyCommand KeyCommand(int AKey, QChar AKeyChar, Qt::KeyboardModifiers AShift, TMainView AView);

// The virtual key code of a Qt key event, as the log and the rules above count them
// (backspace 8, enter 13, digits 48..57, letters 65..90, keypad 96..111); 0 when unknown.
int VirtualKeyCode(const QKeyEvent& AEvent);
