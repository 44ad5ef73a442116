/*
 * Maps configured port names to device paths and runs the card reader's port, optionally with a
 * reader thread that waits on the device and the wake event together. Each byte read goes into
 * shared hand-over state and is delivered by a queued call on the owner's thread, while the reader
 * waits for the handler to return. Stopping flags the thread, signals the wake event, delivers any
 * pending byte itself, then joins and closes the device.
 */
#include "reader/COMPort.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "platform/SerialDevice.h"
#include "platform/SerialWakeEvent.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>

#include <array>
#include <condition_variable>
#include <mutex>

QString SerialDevicePath(const QString& APortName, const QString& AAppDir) {
  if (APortName.startsWith(QLatin1Char('/')))
    return APortName;
  // Only COM1 to COM999999 match, case ignored; "com3" gives 3, while "COM0" or "COM03" are
  // returned unchanged.
  static const QRegularExpression comName(QStringLiteral("^COM([1-9][0-9]{0,5})$"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = comName.match(APortName);
  if (!match.hasMatch())
    return APortName;
  const int number = match.captured(1).toInt();
  QString dir = AAppDir;
  if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
    dir += QLatin1Char('/');
  const QString link = dir + QStringLiteral("ports/com") + QString::number(number);
  const QFileInfo linkInfo(link);
  // isSymLink comes first since exists follows the link and is false when it dangles.
  if (linkInfo.isSymLink() || linkInfo.exists())
    return link;
  // COM3 becomes /dev/ttyS2: COM numbers start at one, ttyS numbers at zero.
  return QStringLiteral("/dev/ttyS") + QString::number(number - 1);
}

// What the reader thread and the owner's thread share for one run of the reader. At most
// one byte is in flight: the reader waits until the owner has delivered it.
struct TComPort::THandOverState {
  // Pending: a byte is stored and the reader waits; Serving: the owner's thread runs the handler
  // with it.
  enum class TStage { Idle, Pending, Serving };

  std::mutex Lock;
  std::condition_variable Changed;
  TStage Stage = TStage::Idle;
  bool StopRequested = false;
  bool Finished = false;
  std::array<std::uint8_t, 80> ReceiveBuffer{};
};

TReadThread::~TReadThread() {
  WaitFor();
}

void TReadThread::Start() {
  if (!FThread.joinable() && FComPort)
    FThread = std::thread([this] { Execute(); });
}

void TReadThread::WaitFor() {
  if (FThread.joinable())
    FThread.join();
}

void TReadThread::Execute() {
  TSerialDevice& device = *FComPort->FDevice;
  TSerialWakeEvent& wake = *FComPort->FWake;
  // Checked again after the wait so a stop during ReadByte hands over no byte.
  while (!Terminated()) {
    ++FLoopCount;
    std::uint8_t byte = 0;
    const TSerialReadResult result = device.ReadByte(wake, byte);
    if (Terminated())
      break;
    switch (result) {
    case TSerialReadResult::Byte:
      FComPort->HandOver(byte);
      break;
    case TSerialReadResult::TimeOut:
      break;
    case TSerialReadResult::Woken:
      // Not a stop here, so the manual-reset event is cleared; left signalled, every ReadByte
      // would return Woken at once.
      wake.Reset();
      break;
    case TSerialReadResult::Failed:
      // The device is gone (unplugged, hung up): reading again would fail at once and spin.
      // Only the stop can end this wait.
      wake.Wait();
      if (!Terminated())
        wake.Reset();
      break;
    }
  }
  const std::shared_ptr<TComPort::THandOverState> state = FComPort->FHandOverState;
  {
    const std::lock_guard lock(state->Lock);
    state->Finished = true;
  }
  state->Changed.notify_all();
}

TComPort::TComPort(const QString& APort, bool AAsync)
    : FName(APort), FAsync(AAsync), FHandOverState(std::make_shared<THandOverState>()) {}

TComPort::~TComPort() {
  StopReadThread();
  ClosePort();
}

bool TComPort::IsOpen() const {
  return FDevice && FDevice->IsOpen();
}

bool TComPort::OpenPort() {
  if (FReadThread)
    return false;
  ClosePort();
  const QString appDir =
      Config ? Config->AppDir() : QCoreApplication::applicationDirPath() + QLatin1Char('/');
  FDevice = OpenSerialDevice(SerialDevicePath(FName, appDir));
  if (!FDevice)
    return false;
  if (FAsync)
    FWake = std::make_unique<TSerialWakeEvent>();
  SetPortParams(FBaudRate, FByteSize, FParity, FStopBits);
  SetTimeOut(FTimeOut);
  return true;
}

void TComPort::ClosePort() {
  // StopReadThread closes the device at its end, coming back here with FStopping set.
  if (FReadThread && !FStopping) {
    StopReadThread();
    return;
  }
  if (FDevice) {
    FDevice->Close();
    FDevice.reset();
  }
}

bool TComPort::SetPortParams(std::uint32_t ABaudRate, std::uint8_t AByteSize, std::uint8_t AParity,
                             std::uint8_t AStopBits) {
  FBaudRate = ABaudRate;
  FByteSize = AByteSize;
  FParity = AParity;
  FStopBits = AStopBits;
  return FDevice && FDevice->SetLine({FBaudRate, FByteSize, FParity, FStopBits});
}

bool TComPort::SetTimeOut(std::uint32_t ATimeOut) {
  FTimeOut = ATimeOut;
  return FDevice && FDevice->SetReadTimeOut(FTimeOut);
}

void TComPort::ClearBuffer() {
  const std::lock_guard lock(FHandOverState->Lock);
  FHandOverState->ReceiveBuffer.fill(0);
}

bool TComPort::StartReadThread(TDataReadyEvent DataReadyEventProc) {
  if (!FAsync || FReadThread)
    return false;
  FOnDataReady = std::move(DataReadyEventProc);
  // Only kept once the port and wake event are ready; on failure it is destroyed unstarted.
  auto thread = std::make_unique<TReadThread>();
  thread->SetComPort(this);
  if (!OpenPort())
    return false;
  if (!FWake || !FWake->Valid()) {
    // Without the wake event the reader could never be stopped.
    ClosePort();
    FWake.reset();
    return false;
  }
  // Fresh state per run, so Finished and StopRequested from an earlier run start cleared.
  FHandOverState = std::make_shared<THandOverState>();
  FHandOverTarget = std::make_unique<QObject>();
  FReadThread = std::move(thread);
  FReadThread->Start();
  return true;
}

void TComPort::StopReadThread() {
  if (!FAsync || !FReadThread || FStopping)
    return;
  FStopping = true;
  const std::shared_ptr<THandOverState> state = FHandOverState;
  // Terminate precedes the wake so the woken reader sees the flag and leaves rather than resetting
  // the event.
  FReadThread->Terminate();
  {
    const std::lock_guard lock(state->Lock);
    // Releases a reader blocked in HandOver whose byte is Serving, as when this stop runs inside
    // the handler.
    state->StopRequested = true;
  }
  state->Changed.notify_all();
  FWake->Signal();

  // The reader may be waiting for this thread to take a byte; a plain join would deadlock.
  while (true) {
    std::unique_lock lock(state->Lock);
    state->Changed.wait(
        lock, [&] { return state->Stage == THandOverState::TStage::Pending || state->Finished; });
    if (state->Stage == THandOverState::TStage::Pending) {
      lock.unlock();
      // The queued call cannot run while this thread loops here, so the byte is delivered
      // directly.
      ServeHandOver();
      continue;
    }
    break;
  }
  FReadThread->WaitFor();
  FReadThread.reset();
  FHandOverTarget.reset();
  FWake.reset();
  FOnDataReady = nullptr;
  ClosePort();
  FStopping = false;
}

bool TComPort::HandOverPending() const {
  const std::lock_guard lock(FHandOverState->Lock);
  return FHandOverState->Stage == THandOverState::TStage::Pending;
}

void TComPort::HandOver(std::uint8_t AByte) {
  const std::shared_ptr<THandOverState> state = FHandOverState;
  {
    const std::lock_guard lock(state->Lock);
    state->ReceiveBuffer[0] = AByte;
    state->Stage = THandOverState::TStage::Pending;
  }
  // Wakes a StopReadThread that is already waiting, so it delivers the byte itself.
  state->Changed.notify_all();
  // Runs ServeHandOver on the thread FHandOverTarget belongs to, the one that started the reader.
  QMetaObject::invokeMethod(
      FHandOverTarget.get(), [this] { ServeHandOver(); }, Qt::QueuedConnection);
  std::unique_lock lock(state->Lock);
  // A stop requested from inside the delivery cannot wait for it to finish.
  state->Changed.wait(lock, [&] {
    // Serving with a stop request means the stop came from inside the handler, which cannot return
    // until the stop's join does.
    return state->Stage == THandOverState::TStage::Idle ||
           (state->Stage == THandOverState::TStage::Serving && state->StopRequested);
  });
}

void TComPort::ServeHandOver() {
  // The handler may run nested event loops in which the port is stopped and destroyed:
  // after it returns only these locals are touched.
  const std::shared_ptr<THandOverState> state = FHandOverState;
  const TDataReadyEvent handler = FOnDataReady;
  std::uint8_t byte = 0;
  {
    const std::lock_guard lock(state->Lock);
    // Nothing to do when StopReadThread already served this byte.
    if (state->Stage != THandOverState::TStage::Pending)
      return;
    state->Stage = THandOverState::TStage::Serving;
    byte = state->ReceiveBuffer[0];
  }
  // Returns the stage to Idle and wakes the reader even if the handler throws, touching only the
  // local state.
  struct TRelease {
    const std::shared_ptr<THandOverState>& State;
    ~TRelease() {
      {
        const std::lock_guard lock(State->Lock);
        State->Stage = THandOverState::TStage::Idle;
      }
      State->Changed.notify_all();
    }
  } release{state};
  if (handler)
    handler(byte == 0 ? QString() : QString(QChar(static_cast<char16_t>(byte))));
}
