#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TSerialWakeEvent;

// Line settings in the codes the card reader's configuration uses.
struct TSerialLineSettings {
  std::uint32_t BaudRate = 9600;
  std::uint8_t ByteSize = 8; // 5..8 data bits
  std::uint8_t Parity = 0;   // 0 none, 1 odd, 2 even, 3 mark, 4 space
  std::uint8_t StopBits = 0; // 0 one, 2 two; 1 (one and a half) has no equivalent here
};

enum class TSerialReadResult {
  Byte,    // one byte arrived
  TimeOut, // the read time-out passed without a byte
  Woken,   // the wake event is signalled
  Failed   // the device is gone or broken (hang-up, read error); further reads will fail
};

// One open serial device. Used by one thread at a time; the owner closes it only after the
// thread that reads it has ended.
class TSerialDevice {
public:
  virtual ~TSerialDevice() = default;

  // Raw 8-bit line without flow control of any kind, DTR and RTS held off. False when the
  // device refuses the settings (or has no such speed); the modem lines are set where the
  // device has them and ignored where it does not (pseudo-terminals).
  virtual bool SetLine(const TSerialLineSettings& ASettings) = 0;
  // The longest a ReadByte waits for a byte, in milliseconds; 0 waits without limit.
  virtual bool SetReadTimeOut(std::uint32_t AMSecs) = 0;
  // Waits for one byte, the read time-out, or AWake being signalled, whichever comes first.
  // A signalled AWake wins over a waiting byte.
  virtual TSerialReadResult ReadByte(const TSerialWakeEvent& AWake, std::uint8_t& AByte) = 0;
  // Drops whatever the system holds in its receive and transmit queues.
  virtual void Purge() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// Opens the device at APath for exclusive use: a device another program (or this one)
// already holds is refused. Null when it cannot be opened.
std::unique_ptr<TSerialDevice> OpenSerialDevice(const QString& APath);

// Replaces how OpenSerialDevice opens devices for as long as the guard lives (tests only).
using TSerialDeviceFactory = std::function<std::unique_ptr<TSerialDevice>(const QString& APath)>;
class TSerialDeviceFactoryOverride {
public:
  explicit TSerialDeviceFactoryOverride(TSerialDeviceFactory AFactory);
  ~TSerialDeviceFactoryOverride();
  TSerialDeviceFactoryOverride(const TSerialDeviceFactoryOverride&) = delete;
  TSerialDeviceFactoryOverride& operator=(const TSerialDeviceFactoryOverride&) = delete;

private:
  TSerialDeviceFactory FPrevious;
};
