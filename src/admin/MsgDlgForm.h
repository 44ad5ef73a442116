#pragma once

#include "core/MessageHook.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <initializer_list>

class QLabel;
class QTimer;
class QWidget;

enum class TMsgDlgButton : unsigned char {
  dbYes = 0,
  dbNo = 1,
  dbOK = 2,
  dbCancel = 3,
  dbNone = 4
};

// A set of buttons in one byte: bit n stands for the button with value n.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgButton> AButtons) {
    for (const TMsgDlgButton button : AButtons)
      if (button != TMsgDlgButton::dbNone)
        FBits = static_cast<std::uint8_t>(FBits | Bit(button));
  }
  constexpr bool Contains(TMsgDlgButton AButton) const {
    return AButton != TMsgDlgButton::dbNone && (FBits & Bit(AButton)) != 0;
  }
  constexpr int Count() const {
    int count = 0;
    for (std::uint8_t bits = FBits; bits != 0; bits = static_cast<std::uint8_t>(bits >> 1))
      count += bits & 1;
    return count;
  }
  constexpr std::uint8_t Bits() const { return FBits; }

private:
  static constexpr std::uint8_t Bit(TMsgDlgButton AButton) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(AButton));
  }
  std::uint8_t FBits = 0;
};

// Modal results the dialog closes with.
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrYes = 6;
constexpr int mrNo = 7;

// The terminal's own message window: frameless, touch friendly, centred over the main window,
// and it closes by itself when nobody reacts so the unattended terminal is ready again.
// It has no owner and deletes itself when it closes; never keep a pointer to it.
class TfrmMsgDlg : public QDialog {
  Q_OBJECT
public:
  TfrmMsgDlg();

  // The result the self-close gives: the default-button rule applied to the buttons present.
  int DefaultModalResult() const { return FDefaultModulResult; }
  // Milliseconds until the dialog closes itself once shown.
  int AutoCancelInterval() const { return FAutoCancelTimerInterval; }

  static int DefaultResultFor(TMsgDlgButtons AButtons, TMsgDlgButton ADefaultButton);

protected:
  void showEvent(QShowEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;

public slots:
  void done(int AResult) override;
  // Closing the window any other way counts as cancel.
  void reject() override;

private:
  friend TfrmMsgDlg* CreateMsgDlg(const QString&, TMsgDlgKind, int, TMsgDlgButtons, TMsgDlgButton);

  void SetPicture(TMsgDlgKind AKind, int AImageIndex);
  void CreateButtons(TMsgDlgButtons AButtons);
  void CentreOverMainWindow();

  int FAutoCancelTimerInterval;
  int FDefaultModulResult = mrCancel;

  QLabel* lblCaption = nullptr;
  QLabel* imgIcon = nullptr;
  QLabel* lblMsgText = nullptr;
  QWidget* ButtonsLayout = nullptr;
  QTimer* AutoCancelTimer = nullptr;
};

// Builds the dialog without showing it. AImageIndex is used for mkImage only: a picture of the
// shared image list; a negative index shows none. Once shown (exec() or show()) the dialog
// releases itself on close; one that is never shown must be closed or deleted by the caller.
TfrmMsgDlg* CreateMsgDlg(const QString& AText, TMsgDlgKind AKind, int AImageIndex,
                         TMsgDlgButtons AButtons, TMsgDlgButton ADefaultButton);
// Shows the message modally and returns the modal result it closed with.
int ShowMsgDlg(const QString& AText, TMsgDlgKind AKind, TMsgDlgButtons AButtons,
               TMsgDlgButton ADefaultButton);
int ShowMsgDlgImage(const QString& AText, int AImageIndex, TMsgDlgButtons AButtons,
                    TMsgDlgButton ADefaultButton);

// The self-close interval of dialogs created from now on; 5000 ms unless tests shorten it.
// A value below 1 restores the 5000 ms.
void SetMsgDlgAutoCloseMs(int AMs);
int MsgDlgAutoCloseMs();

// Routes ShowMessage() of the libraries without widgets to ShowMsgDlg with a single OK button.
void InstallMsgDlgMessageHook();
