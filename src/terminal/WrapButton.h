#pragma once

#include <QPushButton>

// A touch button: never takes the keyboard focus, wraps its text into the width it has, and
// may carry a named look ("buttonstyle32left") that the style sheet picks up as
// QPushButton[styleLookup="..."]. Text() returns the text exactly as it was set, line
// breaks ("\r\n") included, so callers can compare it with the text they gave.
class TWrapButton : public QPushButton {
  Q_OBJECT
public:
  explicit TWrapButton(QWidget* AParent = nullptr);

  QString Text() const { return FText; }
  void SetText(const QString& AText);
  QString StyleLookup() const;
  void SetStyleLookup(const QString& AName);
  // The text as drawn for a given width: explicit line breaks kept, words wrapped.
  QString WrappedText(int AWidth) const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  int TextWidth() const;
  QString FText;
};
