#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class QWidget;

// What a modal window showed when it appeared.
struct TShownModal {
  QString ClassName;   // "TfrmMsgDlg", ...
  QString ObjectName;  // "frmMsgDlg", ...
  QString Caption;     // the message dialog's caption, otherwise the window title
  QString Text;        // the message dialog's text (line breaks as "\n"), otherwise empty
  QStringList Labels;  // every non-empty label text in the window
  QStringList Buttons; // every button text in the window
};

// Runs on a modal window once it is up and its own event loop turns. It should end the window
// (click, key, close); otherwise the window stays up until it closes itself.
using TModalAction = std::function<void(QWidget* AModal)>;

// Answers modal windows in UI tests so that no test blocks, and records every modal window
// shown while it exists. Create one per test before the code that may show a window:
//
//   TModalHelper modals;
//   modals.Expect(ClickButton("OK"));
//   EXPECT_EQ(ShowMsgDlg(...), 1);
//   EXPECT_TRUE(modals.WasShown("Neznáma karta (1234)."));
//
// Windows nobody expects are answered with the default action (close, which a dialog counts as
// cancel). Expectations left unused when the helper goes away fail the test.
class TModalHelper : public QObject {
public:
  TModalHelper();
  ~TModalHelper() override;
  TModalHelper(const TModalHelper&) = delete;
  TModalHelper& operator=(const TModalHelper&) = delete;

  // Answers the next modal window shown; several calls answer the following windows in turn.
  void Expect(TModalAction AAction);
  // The answer for windows no expectation waits for.
  void SetDefaultAction(TModalAction AAction);
  int PendingExpectations() const { return static_cast<int>(FExpected.size()); }

  const QList<TShownModal>& Shown() const { return FShown; }
  // True when a window showed AText as its message text, caption or one of its labels.
  bool WasShown(const QString& AText) const;
  void ClearShown() { FShown.clear(); }

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  std::deque<TModalAction> FExpected;
  TModalAction FDefaultAction;
  QList<TShownModal> FShown;
};

// Ready-made answers.
TModalAction ClickButton(const QString& AText); // fails the test (and closes) when absent
TModalAction PressKey(int AKey);                // Qt::Key_Return, Qt::Key_Escape, ...
TModalAction CloseWindow();

// The same steps on a window at hand.
bool ClickButtonIn(QWidget* AWindow, const QString& AText); // false when no such button
void PressKeyIn(QWidget* AWindow, int AKey);
TShownModal DescribeWindow(const QWidget* AWindow);

// Runs the event loop until ACondition holds, at most AMaxIterations passes of about a
// millisecond each; returns whether it held.
bool ProcessEventsUntil(const std::function<bool()>& ACondition, int AMaxIterations = 2000);
