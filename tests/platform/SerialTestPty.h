#pragma once

// A pseudo-terminal standing in for the card reader: the code under test opens SlavePath()
// as its serial device, the test writes the reader's bytes into the master side.

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <cerrno>
#include <cstdlib>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

class TTestPty {
public:
  TTestPty() {
    FMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (FMaster < 0)
      return;
    char name[128] = {};
    if (grantpt(FMaster) != 0 || unlockpt(FMaster) != 0 ||
        ptsname_r(FMaster, name, sizeof name) != 0) {
      CloseMaster();
      return;
    }
    FSlavePath = QString::fromLocal8Bit(name);
  }
  ~TTestPty() { CloseMaster(); }
  TTestPty(const TTestPty&) = delete;
  TTestPty& operator=(const TTestPty&) = delete;

  bool Valid() const { return FMaster >= 0; }
  int Master() const { return FMaster; }
  const QString& SlavePath() const { return FSlavePath; }

  bool Write(const QByteArray& ABytes) {
    qsizetype done = 0;
    while (done < ABytes.size()) {
      const ssize_t count = write(FMaster, ABytes.constData() + done, ABytes.size() - done);
      if (count < 0 && errno == EINTR)
        continue;
      if (count <= 0)
        return false;
      done += count;
    }
    return true;
  }

  // Whatever the device side sent back (an echo, for instance) within AMSecs.
  QByteArray ReadBack(int AMSecs) {
    QByteArray result;
    pollfd entry{FMaster, POLLIN, 0};
    while (poll(&entry, 1, AMSecs) > 0 && (entry.revents & POLLIN)) {
      char buffer[64];
      const ssize_t count = read(FMaster, buffer, sizeof buffer);
      if (count <= 0)
        break;
      result.append(buffer, count);
      AMSecs = 0;
    }
    return result;
  }

  // The reader is unplugged: the device side sees a hang-up.
  void CloseMaster() {
    if (FMaster >= 0)
      close(FMaster);
    FMaster = -1;
  }

private:
  int FMaster = -1;
  QString FSlavePath;
};

// Runs the event loop until ACondition holds or AMSecs pass; returns ACondition().
inline bool ProcessEventsUntil(const std::function<bool()>& ACondition, int AMSecs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!ACondition() && timer.elapsed() < AMSecs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    usleep(1000);
  }
  return ACondition();
}
