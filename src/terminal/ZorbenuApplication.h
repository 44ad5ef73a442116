#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// Receives an error that escaped an event handler, with the object the event was meant for.
using TAppExceptionProc = std::function<void(QObject* ASender, const std::exception& E)>;

// The terminal's application object: an error that escapes an event handler is handed to
// the exception handler (the main window logs it) and the terminal goes on.
class TZorbenuApplication : public QApplication {
  Q_OBJECT
public:
  TZorbenuApplication(int& AArgc, char** AArgv);

  bool notify(QObject* AReceiver, QEvent* AEvent) override;

  // The handler of the running application, when it is a TZorbenuApplication.
  static void SetExceptionProc(TAppExceptionProc AProc);

  // Runs ADeliver, handing an escaping error to AProc (or dropping it when there is none);
  // false when the delivery raised.
  static bool DeliverGuarded(QObject* AReceiver, const std::function<bool()>& ADeliver,
                             const TAppExceptionProc& AProc);

private:
  TAppExceptionProc FExceptionProc;
};
