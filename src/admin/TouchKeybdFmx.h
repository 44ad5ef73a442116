#pragma once

#include <QHash>
#include <QPoint>
#include <QString>
#include <QWidget>

class QDialog;
class QPushButton;

// Types a named key ("{ESC}", "{TAB}", "{BACKSPACE}", "{ENTER}", "{UP}", "{DOWN}", "{LEFT}",
// "{RIGHT}", any case) or one character into the widget that holds the keyboard focus, as if
// it had been typed. The key strokes are queued, not delivered at once. False when there is
// no focused widget or the name is unknown.
bool SendKeyName(const QString& AName);
bool SendKeyChar(QChar AChar);

// A small floating window of keys for the touch screen. It never takes the focus away from
// the window below it, so what its keys type reaches the field being edited.
class TTouchKeybdFmxForm : public QWidget {
  Q_OBJECT
public:
  explicit TTouchKeybdFmxForm(QWidget* AOwner);

  // The window refuses to close until this is set (the close picture and
  // CloseTouchKeyboard set it), so a stray close command cannot take the keyboard away.
  bool CanCloseForm() const { return FCanCloseForm; }
  void SetCanCloseForm(bool AValue) { FCanCloseForm = AValue; }

  bool ShiftLatched() const;
  bool CapsLatched() const;
  // The key with that object name ("ButtonQ", "ButtonShift", ...); null when there is none.
  QPushButton* Key(const QString& AName) const;
  // What a touch of the key does.
  void KeyClick(QPushButton* AKey);
  // The character a character key types now; null for the other keys.
  QChar KeyChar(const QPushButton* AKey) const;

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  struct TKeyInfo {
    QString Code;      // named key or two characters (normal, shifted)
    int Tag = 0;       // 1: the caption follows Shift and Caps
    bool Char = false; // types the character its caption shows
    QString Caption;   // the caption as typed (the button escapes "&")
  };

  // A block of ARows equal rows, placed at AX, AY in the window.
  QWidget* CreateBlock(const char* AName, int AX, int AY, int AWidth, int AHeight, int ARows);
  QPushButton* AddKey(QWidget* ABlock, const char* AName, const QString& ACaption,
                      const QString& ACode, int ATag, bool AChar, int ARow, int ACol,
                      int ARowSpan = 1, int AColSpan = 1);
  void SetCaption(QPushButton* AKey, const QString& ACaption);
  void Relabel();

  bool FCanCloseForm = false;
  QHash<const QPushButton*, TKeyInfo> FKeys;
  QList<QPushButton*> FCenterKeys;
  QPushButton* ButtonShift = nullptr;
  QPushButton* ButtonCaps = nullptr;
  bool FDragging = false;
  QPoint FDragOffset;
};

// Shows the keyboard, creating it owned by AOwner when none exists; at most one exists.
void ShowTouchKeyboard(QWidget* AOwner);
// Closes the keyboard if it exists.
void CloseTouchKeyboard();
// Hides the keyboard while the modal window AModal is open and shows it again when AModal
// finishes, so that it never covers that window's buttons.
void StepAsideTouchKeyboard(QDialog* AModal);
// The keyboard while it exists, otherwise null.
TTouchKeybdFmxForm* TouchKeyboard();
