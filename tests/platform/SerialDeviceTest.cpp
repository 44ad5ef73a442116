#include "platform/SerialDevice.h"
#include "platform/SerialWakeEvent.h"

#include "SerialTestPty.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <termios.h>

namespace {

struct TOpenPty {
  TTestPty Pty;
  std::unique_ptr<TSerialDevice> Device;
  TSerialWakeEvent Wake;

  TOpenPty() {
    if (Pty.Valid())
      Device = OpenSerialDevice(Pty.SlavePath());
  }
  bool Ready() const { return Pty.Valid() && Device && Wake.Valid(); }
};

} // namespace

TEST(SerialDevice, LineIsRawEightBitWithoutFlowControlOrEcho) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  ASSERT_TRUE(port.Device->SetLine({9600, 8, 0, 0}));
  ASSERT_TRUE(port.Device->SetReadTimeOut(2000));

  // Termios requests on the master side read the device side's settings.
  termios settings{};
  ASSERT_EQ(tcgetattr(port.Pty.Master(), &settings), 0);
  EXPECT_EQ(cfgetispeed(&settings), speed_t(B9600));
  EXPECT_EQ(cfgetospeed(&settings), speed_t(B9600));
  EXPECT_EQ(settings.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(settings.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u);
  EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);

  // Bytes a cooked terminal would change, swallow or act on arrive exactly as sent.
  const QByteArray sent("\r\n\x03\x11\x13\x7f\xff\x00", 8);
  ASSERT_TRUE(port.Pty.Write(sent));
  QByteArray received;
  for (int i = 0; i < sent.size(); ++i) {
    std::uint8_t byte = 0;
    ASSERT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Byte) << i;
    received.append(static_cast<char>(byte));
  }
  EXPECT_EQ(received, sent);
  EXPECT_TRUE(port.Pty.ReadBack(50).isEmpty()) << "the device echoed";
}

TEST(SerialDevice, TwoStopBitsAndOtherSpeedsApply) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  ASSERT_TRUE(port.Device->SetLine({19200, 8, 0, 2}));
  termios settings{};
  ASSERT_EQ(tcgetattr(port.Pty.Master(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), speed_t(B19200));
  EXPECT_NE(settings.c_cflag & CSTOPB, 0u);
}

TEST(SerialDevice, RefusesSettingsItCannotApply) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  const TSerialLineSettings refused[] = {
      {12345, 8, 0, 0},                  // no such speed
      {9600, 9, 0, 0},                   // data bits
      {9600, 4, 0, 0},  {9600, 8, 5, 0}, // parity code
      {9600, 8, 0, 1},                   // one and a half stop bits
      {9600, 8, 0, 3},
  };
  for (const TSerialLineSettings& settings : refused)
    EXPECT_FALSE(port.Device->SetLine(settings))
        << settings.BaudRate << " " << int(settings.ByteSize) << " " << int(settings.Parity) << " "
        << int(settings.StopBits);
  // A refused setting leaves the line as it was.
  ASSERT_TRUE(port.Device->SetLine({9600, 8, 0, 0}));
  EXPECT_FALSE(port.Device->SetLine({9600, 8, 0, 1}));
  termios settings{};
  ASSERT_EQ(tcgetattr(port.Pty.Master(), &settings), 0);
  EXPECT_EQ(cfgetospeed(&settings), speed_t(B9600));
}

TEST(SerialDevice, ReadEndsAtTimeOutOrWake) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  ASSERT_TRUE(port.Device->SetLine({})); // raw: no waiting for a line end
  ASSERT_TRUE(port.Device->SetReadTimeOut(20));
  std::uint8_t byte = 0;
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::TimeOut);
  EXPECT_GE(timer.elapsed(), 15);

  // Without a time-out only a byte or the wake event ends the read; the wake wins over a
  // byte that is waiting too.
  ASSERT_TRUE(port.Device->SetReadTimeOut(0));
  ASSERT_TRUE(port.Pty.Write("x"));
  ASSERT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Byte);
  ASSERT_TRUE(port.Pty.Write("y"));
  port.Wake.Signal();
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Woken);
  // Manual reset: still signalled until reset.
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Woken);
  port.Wake.Reset();
  EXPECT_FALSE(port.Wake.Signalled());
  ASSERT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Byte);
  EXPECT_EQ(byte, 'y');
}

TEST(SerialDevice, HangUpFailsEveryReadAtOnce) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  ASSERT_TRUE(port.Device->SetLine({})); // raw: no waiting for a line end
  ASSERT_TRUE(port.Device->SetReadTimeOut(0));
  ASSERT_TRUE(port.Pty.Write("z"));
  std::uint8_t byte = 0;
  ASSERT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Byte);
  port.Pty.CloseMaster();
  // Would block forever (no time-out) if the hang-up were not reported.
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Failed);
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Failed);
}

TEST(SerialDevice, PurgeDropsWaitingInput) {
  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  ASSERT_TRUE(port.Device->SetLine({})); // raw: no waiting for a line end
  ASSERT_TRUE(port.Device->SetReadTimeOut(2000));
  ASSERT_TRUE(port.Pty.Write("a"));
  std::uint8_t byte = 0;
  ASSERT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Byte);
  ASSERT_TRUE(port.Pty.Write("bcd"));
  usleep(50 * 1000); // let the pseudo-terminal move the bytes to the device side
  port.Device->Purge();
  ASSERT_TRUE(port.Device->SetReadTimeOut(30));
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::TimeOut);
}

TEST(SerialDevice, OpensOnlyExistingDevicesAndOnlyOnce) {
  EXPECT_EQ(OpenSerialDevice(QStringLiteral("/nonexistent/ttyZ9")), nullptr);
  EXPECT_EQ(OpenSerialDevice(QString()), nullptr);

  TOpenPty port;
  ASSERT_TRUE(port.Ready());
  EXPECT_EQ(OpenSerialDevice(port.Pty.SlavePath()), nullptr) << "a device in use was opened again";
  port.Device->Close();
  EXPECT_FALSE(port.Device->IsOpen());
  std::uint8_t byte = 0;
  EXPECT_EQ(port.Device->ReadByte(port.Wake, byte), TSerialReadResult::Failed);
  EXPECT_FALSE(port.Device->SetLine({}));
  EXPECT_NE(OpenSerialDevice(port.Pty.SlavePath()), nullptr);
}

TEST(SerialDevice, FactoryOverrideLastsAsLongAsItsGuard) {
  QStringList asked;
  {
    TSerialDeviceFactoryOverride guard([&](const QString& APath) {
      asked << APath;
      return std::unique_ptr<TSerialDevice>();
    });
    EXPECT_EQ(OpenSerialDevice(QStringLiteral("/dev/null")), nullptr);
  }
  EXPECT_EQ(asked, QStringList{QStringLiteral("/dev/null")});
  // The real opener again: /dev/null opens (it is simply no terminal).
  EXPECT_NE(OpenSerialDevice(QStringLiteral("/dev/null")), nullptr);
}
