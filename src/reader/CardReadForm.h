#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTimer;
class TComPort;
class TConfig;

using TEventProc = std::function<void()>;
// Receives each complete card text as the reader sent it, without its terminator.
using TCardNumberReadyProc = std::function<void(const QString& ACardNumber)>;

// "Present your card": a strip along the bottom of the main window with a cancel button.
// Created once after the main window (which it takes as parent) and hidden and shown again,
// never destroyed while the program runs. While one exists, frmCardRead points at it.
class TfrmCardRead : public QWidget {
  Q_OBJECT
public:
  explicit TfrmCardRead(QWidget* AMainForm = nullptr);
  ~TfrmCardRead() override;

  // Optional hooks, called only when set.
  const TEventProc& AutoCancelStartProc() const { return FAutoCancelStartProc; }
  void SetAutoCancelStartProc(TEventProc AProc) { FAutoCancelStartProc = std::move(AProc); }
  const TEventProc& AutoCancelStopProc() const { return FAutoCancelStopProc; }
  void SetAutoCancelStopProc(TEventProc AProc) { FAutoCancelStopProc = std::move(AProc); }
  const TEventProc& CardReadCancelledProc() const { return FCardReadCancelledProc; }
  void SetCardReadCancelledProc(TEventProc AProc) { FCardReadCancelledProc = std::move(AProc); }

  // The auto-cancel timer ran out: the dialog goes away.
  void AutoCancelTimeout();

  QWidget* MainLayout = nullptr;
  QWidget* InfoLayout = nullptr;
  QFrame* recInfo = nullptr;
  QLabel* lblInfo = nullptr;
  QWidget* ButtomLayout = nullptr;
  QPushButton* btnCancel = nullptr;
  QTimer* StartReadTimer = nullptr;

protected:
  void showEvent(QShowEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void FormCreate();
  void FormShow();
  void btnCancelClick();
  void StartReadTimerTimer();

  TEventProc FAutoCancelStartProc;
  TEventProc FAutoCancelStopProc;
  TEventProc FCardReadCancelledProc;
};

extern TfrmCardRead* frmCardRead;

// The card reading routines. All of them run on the UI thread.

// Creates the reader port from Config's CardReaderPort and starts reading, with
// ACardNumberReady receiving the card texts. When a port exists already, nothing is created
// and the callback stays as it is; the result is then true, even for a port that failed to open
// (it is not tried again until StopReadCard). When AForm is visible its AutoCancelStartProc is
// called.
bool StartReadCard(TfrmCardRead* AForm, TCardNumberReadyProc ACardNumberReady);
// Stops the reader thread and releases the port (so a changed port name takes effect at the
// next StartReadCard).
void StopReadCard();
// Drops everything the reader sends from now on.
void SuspendReadCard();
// Starts over with an empty buffer, so nothing from before is put in front of the next card.
void ResumeReadCard(TCardNumberReadyProc ACardNumberReady);
void ClearCardBuffer();
// Shows the dialog with AText, or with the "present your card" text when AText is empty.
void ShowReadCard(const QString& AText);
void HideReadCard();

// The port the routines own, null without one (for tests and diagnostics).
TComPort* ReadCardPort();

// Longest card text collected; a longer run is noise, not a card, and is dropped whole up
// to its terminator.
constexpr int MaxCardTextLength = 1024;

class TDataAvailable {
public:
  // Installed as the port's OnDataReady: collects characters until a control character ends
  // the card text, which then goes to the card-number callback.
  static void ComPortDataAvailable(const QString& AText);
};

// The card number in a raw card text by the rules of the configured reader type: a leading
// ';' goes; "DIP" keeps the last 10 characters before its final one; the reader type's
// length cuts the front part; the digits the reader does not deliver become zeros.
QString CardTextToCardNumber(const QString& ACardText, const TConfig& AConfig);
// Whether a card text can be a card of the configured reader type: printable ASCII only,
// and for a typed reader at least as long as the card number it cuts out. Reader noise fails
// this and is dropped before it reaches the card-number callback.
bool CardTextMayBeCard(const QString& ACardText, const TConfig& AConfig);
// The same with the program's Config; without one only the ';' rule applies.
QString CardTextToCardNumber(const QString& ACardText);
