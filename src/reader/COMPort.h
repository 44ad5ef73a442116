#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class QObject;
class TSerialDevice;
class TSerialWakeEvent;
class TComPort;

// Receives each character from the port on the thread that started the reader, as a
// one-character string (empty for a zero byte).
using TDataReadyEvent = std::function<void(const QString& AData)>;

// The device a configured port name stands for: a name beginning with "/" is a path as it
// is; "COM<n>" is the link ports/com<n> in AAppDir when that link is there (even when it
// points nowhere, so a missing reader is not replaced by another device), else
// /dev/ttyS<n-1>; any other name is used unchanged.
QString SerialDevicePath(const QString& APortName, const QString& AAppDir);

// Reads the port one byte at a time and hands every byte to the thread that started it,
// waiting until that thread has dealt with it. Created suspended; the port starts it.
class TReadThread {
public:
  TReadThread() = default;
  ~TReadThread();
  TReadThread(const TReadThread&) = delete;
  TReadThread& operator=(const TReadThread&) = delete;

  TComPort* ComPort() const { return FComPort; }
  void SetComPort(TComPort* AComPort) { FComPort = AComPort; }

  void Start();
  // Asks the loop to end; it notices after its current wait (the port signals the wake event).
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }
  void WaitFor();

  // For tests: passes of the read loop so far, and the system thread (for its CPU clock).
  std::uint64_t LoopCount() const { return FLoopCount; }
  std::thread::native_handle_type NativeHandle() { return FThread.native_handle(); }

private:
  void Execute();

  TComPort* FComPort = nullptr;
  std::thread FThread;
  std::atomic<bool> FTerminated = false;
  std::atomic<std::uint64_t> FLoopCount = 0;
};

// One serial port with the card reader on it. In asynchronous mode a reader thread feeds
// OnDataReady; everything else, including OnDataReady, belongs to the thread that started it.
class TComPort {
public:
  TComPort(const QString& APort, bool AAsync);
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  const QString& Name() const { return FName; }
  bool Async() const { return FAsync; }
  bool IsOpen() const;

  // Line settings and time-out written here take effect at the next OpenPort, SetPortParams
  // or SetTimeOut.
  std::uint32_t BaudRate() const { return FBaudRate; }
  void SetBaudRate(std::uint32_t AValue) { FBaudRate = AValue; }
  std::uint8_t ByteSize() const { return FByteSize; }
  void SetByteSize(std::uint8_t AValue) { FByteSize = AValue; }
  std::uint8_t Parity() const { return FParity; }
  std::uint8_t StopBits() const { return FStopBits; }
  void SetStopBits(std::uint8_t AValue) { FStopBits = AValue; }
  // Milliseconds one read waits for a byte before it starts again.
  std::uint32_t TimeOut() const { return FTimeOut; }
  void SetTimeOutValue(std::uint32_t AValue) { FTimeOut = AValue; }

  const TDataReadyEvent& OnDataReady() const { return FOnDataReady; }
  // May be cleared and set again while the reader runs; a byte that arrives while it is
  // cleared is dropped.
  void SetOnDataReady(TDataReadyEvent AValue) { FOnDataReady = std::move(AValue); }

  // Opens the device for exclusive use and applies the line settings and the time-out (a
  // device that refuses them still counts as opened). False when it cannot be opened, or
  // while the reader thread runs.
  bool OpenPort();
  // Stops a running reader thread first: the device never goes away under it.
  void ClosePort();
  bool SetPortParams(std::uint32_t ABaudRate, std::uint8_t AByteSize, std::uint8_t AParity,
                     std::uint8_t AStopBits);
  bool SetTimeOut(std::uint32_t ATimeOut);
  // Zeroes the receive buffer; a byte read but not yet handed over is then handed over as
  // an empty string.
  void ClearBuffer();

  // Opens the port and starts the reader thread. False, changing nothing, on a synchronous
  // port or while a reader runs; false, with no thread left, when the port cannot be opened.
  bool StartReadThread(TDataReadyEvent DataReadyEventProc);
  // Ends the reader thread, clears OnDataReady and closes the port. Must be called on the
  // thread that started the reader; hands over a byte the reader is waiting with meanwhile.
  void StopReadThread();

  // For tests.
  TReadThread* ReadThread() const { return FReadThread.get(); }
  bool HandOverPending() const;

private:
  friend class TReadThread;
  struct THandOverState;

  // Reader thread: puts the byte into the receive buffer, asks the owner's thread to deliver
  // it and waits until it has (or until a stop no longer lets it).
  void HandOver(std::uint8_t AByte);
  // Owner's thread.
  void ServeHandOver();

  QString FName;
  bool FAsync = false;
  std::uint32_t FBaudRate = 9600;
  std::uint8_t FByteSize = 8;
  std::uint8_t FParity = 0;
  std::uint8_t FStopBits = 0;
  std::uint32_t FTimeOut = 10000;
  bool FStopping = false;

  std::unique_ptr<TSerialDevice> FDevice;
  std::unique_ptr<TSerialWakeEvent> FWake;
  // Shared with queued deliveries, which may still be running when the port goes away.
  std::shared_ptr<THandOverState> FHandOverState;
  // Deliveries are queued to this object; destroying it cancels one still queued.
  std::unique_ptr<QObject> FHandOverTarget;
  std::unique_ptr<TReadThread> FReadThread;
  TDataReadyEvent FOnDataReady;
};
