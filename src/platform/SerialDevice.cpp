#include "platform/SerialDevice.h"

#include "platform/SerialWakeEvent.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool SpeedCode(std::uint32_t ABaudRate, speed_t& ACode) {
  struct TSpeed {
    std::uint32_t Rate;
    speed_t Code;
  };
  static constexpr TSpeed Speeds[] = {
      {110, B110},       {300, B300},       {600, B600},       {1200, B1200},     {2400, B2400},
      {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
      {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const TSpeed& speed : Speeds) {
    if (speed.Rate == ABaudRate) {
      ACode = speed.Code;
      return true;
    }
  }
  return false;
}

class TPosixSerialDevice : public TSerialDevice {
public:
  explicit TPosixSerialDevice(int ADescriptor) : FDescriptor(ADescriptor) {}
  ~TPosixSerialDevice() override { Close(); }

  bool SetLine(const TSerialLineSettings& ASettings) override;
  bool SetReadTimeOut(std::uint32_t AMSecs) override;
  TSerialReadResult ReadByte(const TSerialWakeEvent& AWake, std::uint8_t& AByte) override;
  void Purge() override;
  void Close() override;
  bool IsOpen() const override { return FDescriptor >= 0; }

private:
  int FDescriptor = -1;
  // Written by the owner's thread while the reader thread waits in ReadByte.
  std::atomic<std::uint32_t> FTimeOut = 0;
};

bool TPosixSerialDevice::SetLine(const TSerialLineSettings& ASettings) {
  if (FDescriptor < 0)
    return false;
  speed_t speed = B0;
  if (!SpeedCode(ASettings.BaudRate, speed) || ASettings.ByteSize < 5 || ASettings.ByteSize > 8 ||
      ASettings.Parity > 4 || (ASettings.StopBits != 0 && ASettings.StopBits != 2))
    return false;

  termios settings{};
  if (tcgetattr(FDescriptor, &settings) != 0)
    return false;
  // Every byte as it comes: no line editing, no echo, no character translation, no signals,
  // no software or hardware flow control, and no parity checking.
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                        IXANY | INPCK | IMAXBEL);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
  settings.c_cflag |= CLOCAL | CREAD | Sizes[ASettings.ByteSize - 5];
  switch (ASettings.Parity) {
  case 1:
    settings.c_cflag |= PARENB | PARODD;
    break;
  case 2:
    settings.c_cflag |= PARENB;
    break;
  case 3:
    settings.c_cflag |= PARENB | PARODD | CMSPAR;
    break;
  case 4:
    settings.c_cflag |= PARENB | CMSPAR;
    break;
  default:
    break;
  }
  if (ASettings.StopBits == 2)
    settings.c_cflag |= CSTOPB;
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  cfsetispeed(&settings, speed);
  cfsetospeed(&settings, speed);
  if (tcsetattr(FDescriptor, TCSANOW, &settings) != 0)
    return false;

  // The reader is powered or enabled by neither line; pseudo-terminals have no modem lines.
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(FDescriptor, TIOCMBIC, &lines);
  return true;
}

bool TPosixSerialDevice::SetReadTimeOut(std::uint32_t AMSecs) {
  if (FDescriptor < 0)
    return false;
  FTimeOut = AMSecs;
  return true;
}

TSerialReadResult TPosixSerialDevice::ReadByte(const TSerialWakeEvent& AWake, std::uint8_t& AByte) {
  if (FDescriptor < 0)
    return TSerialReadResult::Failed;
  pollfd entries[2] = {{AWake.Descriptor(), POLLIN, 0}, {FDescriptor, POLLIN, 0}};
  const std::uint32_t limit = FTimeOut;
  const int timeOut = limit == 0 ? -1 : static_cast<int>(std::min<std::uint32_t>(limit, INT_MAX));
  const int ready = poll(entries, 2, timeOut);
  if (ready < 0)
    return errno == EINTR ? TSerialReadResult::TimeOut : TSerialReadResult::Failed;
  if (ready == 0)
    return TSerialReadResult::TimeOut;
  if (entries[0].revents & POLLIN)
    return TSerialReadResult::Woken;
  const short events = entries[1].revents;
  if (events & POLLNVAL)
    return TSerialReadResult::Failed;
  if (events & (POLLIN | POLLHUP | POLLERR)) {
    // Read even on a hang-up: bytes that came before it are still delivered first.
    const ssize_t count = read(FDescriptor, &AByte, 1);
    if (count == 1)
      return TSerialReadResult::Byte;
    if (count < 0 && (errno == EAGAIN || errno == EINTR) && !(events & (POLLHUP | POLLERR)))
      return TSerialReadResult::TimeOut;
    return TSerialReadResult::Failed;
  }
  return TSerialReadResult::TimeOut;
}

void TPosixSerialDevice::Purge() {
  if (FDescriptor >= 0)
    tcflush(FDescriptor, TCIOFLUSH);
}

void TPosixSerialDevice::Close() {
  if (FDescriptor < 0)
    return;
  ioctl(FDescriptor, TIOCNXCL);
  close(FDescriptor);
  FDescriptor = -1;
}

std::unique_ptr<TSerialDevice> OpenPosixSerialDevice(const QString& APath) {
  const QByteArray path = APath.toLocal8Bit();
  if (path.isEmpty())
    return nullptr;
  // Non-blocking so that neither the open nor a read waits for a carrier or for data; the
  // reads wait in poll() instead, where a wake event can end them.
  const int descriptor = open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0)
    return nullptr;
  // The lock keeps a second user out even where TIOCEXCL does not (the superuser ignores it).
  if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    close(descriptor);
    return nullptr;
  }
  ioctl(descriptor, TIOCEXCL);
  return std::make_unique<TPosixSerialDevice>(descriptor);
}

TSerialDeviceFactory& FactoryOverride() {
  static TSerialDeviceFactory factory;
  return factory;
}

} // namespace

std::unique_ptr<TSerialDevice> OpenSerialDevice(const QString& APath) {
  if (FactoryOverride())
    return FactoryOverride()(APath);
  return OpenPosixSerialDevice(APath);
}

TSerialDeviceFactoryOverride::TSerialDeviceFactoryOverride(TSerialDeviceFactory AFactory)
    : FPrevious(std::move(FactoryOverride())) {
  FactoryOverride() = std::move(AFactory);
}

TSerialDeviceFactoryOverride::~TSerialDeviceFactoryOverride() {
  FactoryOverride() = std::move(FPrevious);
}
