#include "reader/COMPort.h"

#include "../platform/SerialTestPty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <pthread.h>

namespace {

// A port reading a pseudo-terminal, recording every hand-over.
struct TPtyPort {
  TTestPty Pty;
  TComPort Port;
  QStringList Received;

  explicit TPtyPort(std::uint32_t ATimeOut = 10000) : Port(Pty.SlavePath(), true) {
    Port.SetTimeOutValue(ATimeOut);
  }
  bool Start() {
    return Pty.Valid() && Port.StartReadThread([this](const QString& AData) { Received << AData; });
  }
  std::uint64_t Loops() const { return Port.ReadThread() ? Port.ReadThread()->LoopCount() : 0; }
};

double ThreadCpuMSecs(TReadThread& AThread) {
  clockid_t clock{};
  if (pthread_getcpuclockid(AThread.NativeHandle(), &clock) != 0)
    return -1;
  timespec time{};
  clock_gettime(clock, &time);
  return time.tv_sec * 1000.0 + time.tv_nsec / 1e6;
}

} // namespace

TEST(ComPort, PortNamesOnLinux) {
  QTemporaryDir appDir;
  ASSERT_TRUE(appDir.isValid());
  const QString dir = appDir.path() + QLatin1Char('/');
  ASSERT_TRUE(QDir(dir).mkdir(QStringLiteral("ports")));
  ASSERT_TRUE(QFile::link(QStringLiteral("/dev/ttyUSB0"), dir + QStringLiteral("ports/com4")));
  ASSERT_TRUE(QFile::link(dir + QStringLiteral("nowhere"), dir + QStringLiteral("ports/com5")));

  struct TCase {
    const char* Name;
    QString Expected;
  };
  const TCase cases[] = {
      {"/dev/pts/7", QStringLiteral("/dev/pts/7")},
      {"COM1", QStringLiteral("/dev/ttyS0")},
      {"com3", QStringLiteral("/dev/ttyS2")},
      {"COM12", QStringLiteral("/dev/ttyS11")},
      {"COM4", dir + QStringLiteral("ports/com4")},
      // A link to a reader that is not plugged in is still the configured reader.
      {"COM5", dir + QStringLiteral("ports/com5")},
      {"COM0", QStringLiteral("COM0")},
      {"COM", QStringLiteral("COM")},
      {"COM3x", QStringLiteral("COM3x")},
      {"", QString()},
  };
  for (const TCase& test : cases)
    EXPECT_EQ(SerialDevicePath(QString::fromLatin1(test.Name), dir), test.Expected) << test.Name;
  // The folder may come without its trailing '/'.
  EXPECT_EQ(SerialDevicePath(QStringLiteral("COM4"), appDir.path()),
            dir + QStringLiteral("ports/com4"));
}

TEST(ComPort, StartIsRefusedWithoutLeavingAnythingBehind) {
  TTestPty pty;
  ASSERT_TRUE(pty.Valid());
  TComPort synchronous(pty.SlavePath(), false);
  EXPECT_FALSE(synchronous.StartReadThread([](const QString&) {}));
  EXPECT_EQ(synchronous.ReadThread(), nullptr);
  EXPECT_FALSE(synchronous.IsOpen());

  TComPort missing(QStringLiteral("/nonexistent/ttyQ0"), true);
  EXPECT_FALSE(missing.StartReadThread([](const QString&) {}));
  EXPECT_EQ(missing.ReadThread(), nullptr);
  EXPECT_FALSE(missing.IsOpen());

  TComPort port(pty.SlavePath(), true);
  ASSERT_TRUE(port.StartReadThread([](const QString&) {}));
  TReadThread* const thread = port.ReadThread();
  EXPECT_FALSE(port.StartReadThread([](const QString&) {}));
  EXPECT_EQ(port.ReadThread(), thread);
  // The device is held: a second port on it cannot start.
  TComPort second(pty.SlavePath(), true);
  EXPECT_FALSE(second.StartReadThread([](const QString&) {}));
  port.StopReadThread();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.OnDataReady());
  // After the stop the same object starts again.
  EXPECT_TRUE(port.StartReadThread([](const QString&) {}));
}

TEST(ComPort, HandsOverEveryByteInOrder) {
  TPtyPort port;
  ASSERT_TRUE(port.Start());
  ASSERT_TRUE(port.Pty.Write(QByteArray("1234\r")));
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Received.size() >= 5; }));
  EXPECT_EQ(port.Received, (QStringList{"1", "2", "3", "4", "\r"}));

  // A byte is a character of the same code; a zero byte gives an empty string.
  port.Received.clear();
  ASSERT_TRUE(port.Pty.Write(QByteArray("\xe1\x00", 2)));
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Received.size() >= 2; }));
  EXPECT_EQ(port.Received, (QStringList{QString(QChar(char16_t(0xE1))), QString()}));
}

TEST(ComPort, NothingIsHandedOverWithoutACard) {
  TPtyPort port(5);
  ASSERT_TRUE(port.Start());
  // Several reads end by their time-out meanwhile.
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Loops() >= 6; }));
  EXPECT_TRUE(port.Received.isEmpty());
}

TEST(ComPort, ClearedHandlerDropsBytes) {
  TPtyPort port;
  ASSERT_TRUE(port.Start());
  port.Port.SetOnDataReady(nullptr);
  ASSERT_TRUE(port.Pty.Write(QByteArray("ab")));
  // Each byte takes one pass of the read loop; the third pass waits for the next byte.
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Loops() >= 3; }));
  port.Port.SetOnDataReady([&](const QString& AData) { port.Received << AData; });
  ASSERT_TRUE(port.Pty.Write(QByteArray("c")));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !port.Received.isEmpty(); }));
  EXPECT_EQ(port.Received, QStringList{"c"});
}

TEST(ComPort, StopReturnsPromptlyWhileTheReaderWaits) {
  TPtyPort port; // a read waits up to 10 s for a byte
  ASSERT_TRUE(port.Start());
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Loops() >= 1; }));
  QElapsedTimer timer;
  timer.start();
  port.Port.StopReadThread();
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(port.Port.ReadThread(), nullptr);
  EXPECT_FALSE(port.Port.IsOpen());
}

TEST(ComPort, StopDeliversAByteThatWaitsForHandOver) {
  TPtyPort port;
  ASSERT_TRUE(port.Start());
  ASSERT_TRUE(port.Pty.Write(QByteArray("7")));
  // No event processing here: the reader stays blocked in its hand-over.
  QElapsedTimer wait;
  wait.start();
  while (!port.Port.HandOverPending() && wait.elapsed() < 5000)
    usleep(1000);
  ASSERT_TRUE(port.Port.HandOverPending());

  QElapsedTimer timer;
  timer.start();
  port.Port.StopReadThread();
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_EQ(port.Received, QStringList{"7"});
  EXPECT_EQ(port.Port.ReadThread(), nullptr);
  // The queued delivery was cancelled with the stop: nothing arrives twice.
  ProcessEventsUntil([] { return false; }, 50);
  EXPECT_EQ(port.Received, QStringList{"7"});
}

TEST(ComPort, StopFromInsideTheHandlerDoesNotDeadlock) {
  TTestPty pty;
  ASSERT_TRUE(pty.Valid());
  TComPort port(pty.SlavePath(), true);
  QStringList received;
  ASSERT_TRUE(port.StartReadThread([&](const QString& AData) {
    received << AData;
    port.StopReadThread();
  }));
  ASSERT_TRUE(pty.Write(QByteArray("xy")));
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.ReadThread() == nullptr; }));
  EXPECT_EQ(received, QStringList{"x"});
  EXPECT_FALSE(port.IsOpen());
}

TEST(ComPort, ClearBufferEmptiesAByteNotYetHandedOver) {
  TPtyPort port;
  ASSERT_TRUE(port.Start());
  ASSERT_TRUE(port.Pty.Write(QByteArray("5")));
  QElapsedTimer wait;
  wait.start();
  while (!port.Port.HandOverPending() && wait.elapsed() < 5000)
    usleep(1000);
  ASSERT_TRUE(port.Port.HandOverPending());
  port.Port.ClearBuffer();
  ASSERT_TRUE(ProcessEventsUntil([&] { return !port.Received.isEmpty(); }));
  EXPECT_EQ(port.Received, QStringList{QString()});
}

TEST(ComPort, UnpluggedReaderDoesNotSpin) {
  TPtyPort port(10);
  ASSERT_TRUE(port.Start());
  // While the device is there, reads end by their time-out and the loop runs on.
  ASSERT_TRUE(ProcessEventsUntil([&] { return port.Loops() >= 3; }));
  port.Pty.CloseMaster();

  // Give the reader time to notice, then watch it over a short interval.
  usleep(100 * 1000);
  TReadThread& thread = *port.Port.ReadThread();
  const std::uint64_t loops = thread.LoopCount();
  const double cpu = ThreadCpuMSecs(thread);
  ASSERT_GE(cpu, 0);
  usleep(200 * 1000);
  EXPECT_EQ(thread.LoopCount(), loops) << "the read loop went on after the hang-up";
  EXPECT_LT(ThreadCpuMSecs(thread) - cpu, 20.0) << "the reader thread used the processor";

  QElapsedTimer timer;
  timer.start();
  port.Port.StopReadThread();
  EXPECT_LT(timer.elapsed(), 2000);
  EXPECT_TRUE(port.Received.isEmpty());
}

TEST(ComPort, DestroyingARunningPortStopsItsReader) {
  TTestPty pty;
  ASSERT_TRUE(pty.Valid());
  QStringList received;
  {
    TComPort port(pty.SlavePath(), true);
    ASSERT_TRUE(port.StartReadThread([&](const QString& AData) { received << AData; }));
    ASSERT_TRUE(pty.Write(QByteArray("q")));
    QElapsedTimer wait;
    wait.start();
    while (!port.HandOverPending() && wait.elapsed() < 5000)
      usleep(1000);
    ASSERT_TRUE(port.HandOverPending());
  }
  // The stop delivered the waiting byte; the queued delivery went with the port.
  ProcessEventsUntil([] { return false; }, 50);
  EXPECT_EQ(received, QStringList{"q"});
  // The device is free again.
  TComPort again(pty.SlavePath(), true);
  EXPECT_TRUE(again.StartReadThread([](const QString&) {}));
}
