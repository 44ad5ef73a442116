/*
 * Spins the event loop in slices of at most 10 ms until a predicate holds or time runs out.
 */
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool WaitFor(const std::function<bool()>& APredicate, int ALimitMs) {
  QElapsedTimer timer;
  timer.start();
  while (!APredicate() && timer.elapsed() < ALimitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return APredicate();
}
