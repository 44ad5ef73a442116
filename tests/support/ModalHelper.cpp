/*
 * Watches every event of the application for modal top-level windows being shown, records what
 * each one shows, and answers it with the next queued expectation or the default action. The
 * answer runs from a zero-time timer, so it lands inside the window's own modal loop; the code
 * that showed the window stays blocked in that loop until the answer ends it. ProcessEventsUntil
 * drives the loop for tests that wait on results arriving later.
 */
#include "support/ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
QString PlainButtonText(const QAbstractButton* AButton) {
  QString text = AButton->text();
  // Drops mnemonic markers, so "&OK" compares as "OK".
  text.remove(QLatin1Char('&'));
  return text;
}
} // namespace

TModalHelper::TModalHelper() : FDefaultAction(CloseWindow()) {
  // A filter on the application object sees the Show event of every widget, including windows
  // created later.
  qApp->installEventFilter(this);
}

TModalHelper::~TModalHelper() {
  qApp->removeEventFilter(this);
  // An expectation never consumed means a window the test waited for never opened.
  if (!FExpected.empty())
    ADD_FAILURE() << FExpected.size() << " expected modal window(s) never appeared";
}

void TModalHelper::Expect(TModalAction AAction) {
  FExpected.push_back(std::move(AAction));
}

void TModalHelper::SetDefaultAction(TModalAction AAction) {
  FDefaultAction = std::move(AAction);
}

bool TModalHelper::WasShown(const QString& AText) const {
  for (const TShownModal& shown : FShown)
    if (shown.Text == AText || shown.Caption == AText || shown.Labels.contains(AText))
      return true;
  return false;
}

bool TModalHelper::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() != QEvent::Show || !AWatched->isWidgetType())
    return false;
  auto* window = static_cast<QWidget*>(AWatched);
  // Child widgets and non-modal windows pass through unrecorded.
  if (!window->isWindow() || !window->isModal())
    return false;

  FShown.append(DescribeWindow(window));
  TModalAction action = FDefaultAction;
  if (!FExpected.empty()) {
    // Expectations are consumed in the order Expect was called, one per modal window.
    action = std::move(FExpected.front());
    FExpected.pop_front();
  }
  // Deferred to the window's own event loop, which starts right after it is shown.
  QPointer<QWidget> target(window);
  // With the window as the timer's context, the call is dropped if the window is destroyed first;
  // the QPointer check also covers a window deleted before the action runs.
  QTimer::singleShot(0, window, [action = std::move(action), target] {
    if (target && action)
      action(target);
  });
  // Returning false lets the Show event reach the window.
  return false;
}

TShownModal DescribeWindow(const QWidget* AWindow) {
  TShownModal shown;
  shown.ClassName = QString::fromLatin1(AWindow->metaObject()->className());
  shown.ObjectName = AWindow->objectName();
  const auto* caption = AWindow->findChild<QLabel*>(QStringLiteral("lblCaption"));
  // Without a lblCaption label, the window title serves as the caption.
  shown.Caption = caption ? caption->text() : AWindow->windowTitle();
  if (const auto* text = AWindow->findChild<QLabel*>(QStringLiteral("lblMsgText")))
    shown.Text = text->text();
  // Labels repeat the caption and text labels, so WasShown also matches them through this list.
  for (const QLabel* label : AWindow->findChildren<QLabel*>())
    if (!label->text().isEmpty())
      shown.Labels.append(label->text());
  for (const QAbstractButton* button : AWindow->findChildren<QAbstractButton*>())
    shown.Buttons.append(PlainButtonText(button));
  return shown;
}

bool ClickButtonIn(QWidget* AWindow, const QString& AText) {
  for (QAbstractButton* button : AWindow->findChildren<QAbstractButton*>()) {
    // Only the first visible, enabled button with that text is clicked; click emits its signals
    // before returning.
    if (PlainButtonText(button) == AText && button->isVisible() && button->isEnabled()) {
      button->click();
      return true;
    }
  }
  return false;
}

void PressKeyIn(QWidget* AWindow, int AKey) {
  QWidget* target = AWindow->focusWidget() ? AWindow->focusWidget() : AWindow;
  QTest::keyClick(target, static_cast<Qt::Key>(AKey));
}

TModalAction ClickButton(const QString& AText) {
  return [AText](QWidget* AModal) {
    if (!ClickButtonIn(AModal, AText)) {
      ADD_FAILURE() << "no button \"" << AText.toStdString() << "\" in the modal window; it has: "
                    << DescribeWindow(AModal).Buttons.join(QStringLiteral(", ")).toStdString();
      AModal->close();
    }
  };
}

TModalAction PressKey(int AKey) {
  return [AKey](QWidget* AModal) { PressKeyIn(AModal, AKey); };
}

TModalAction CloseWindow() {
  return [](QWidget* AModal) { AModal->close(); };
}

bool ProcessEventsUntil(const std::function<bool()>& ACondition, int AMaxIterations) {
  for (int pass = 0; pass < AMaxIterations; ++pass) {
    // Flushes pending deleteLater deletions first, so a condition about destroyed objects sees
    // them gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (ACondition())
      return true;
    // Lets short timers come due; the pass count caps the total wait.
    QThread::msleep(1);
  }
  // One last check after the final pass, so a condition met during its sleep still counts.
  return ACondition();
}
