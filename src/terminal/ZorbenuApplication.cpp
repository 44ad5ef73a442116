/*
 * Routes every event delivery through DeliverGuarded so an exception thrown by a handler goes to
 * the stored FExceptionProc and the event loop keeps running. When delivery throws, result keeps
 * its initial false, so notify reports the event as unhandled.
 */
#include "terminal/ZorbenuApplication.h"

#include <stdexcept>

TZorbenuApplication::TZorbenuApplication(int& AArgc, char** AArgv) : QApplication(AArgc, AArgv) {}

bool TZorbenuApplication::notify(QObject* AReceiver, QEvent* AEvent) {
  bool result = false;
  DeliverGuarded(
      AReceiver,
      [&] {
        result = QApplication::notify(AReceiver, AEvent);
        return result;
      },
      FExceptionProc);
  return result;
}

void TZorbenuApplication::SetExceptionProc(TAppExceptionProc AProc) {
  // When the running instance is not a TZorbenuApplication, the handler is dropped.
  if (auto* app = qobject_cast<TZorbenuApplication*>(QCoreApplication::instance()))
    app->FExceptionProc = std::move(AProc);
}

bool TZorbenuApplication::DeliverGuarded(QObject* AReceiver, const std::function<bool()>& ADeliver,
                                         const TAppExceptionProc& AProc) {
  try {
    ADeliver();
    return true;
  } catch (const std::exception& e) {
    if (AProc)
      AProc(AReceiver, e);
  } catch (...) {
    if (AProc)
      AProc(AReceiver, std::runtime_error("unknown error"));
  }
  return false;
}
