#pragma once

// A manual-reset event a serial reader waits on next to its device: once signalled it stays
// signalled until Reset, so a waiter that arrives late still sees it. Backed by an eventfd,
// so it can sit in the same poll() as the device.
class TSerialWakeEvent {
public:
  TSerialWakeEvent();
  ~TSerialWakeEvent();
  TSerialWakeEvent(const TSerialWakeEvent&) = delete;
  TSerialWakeEvent& operator=(const TSerialWakeEvent&) = delete;

  // False when the system could not create the event; Signal and Wait then do nothing.
  bool Valid() const { return FDescriptor >= 0; }
  void Signal();
  void Reset();
  bool Signalled() const;
  // Blocks until the event is signalled (at once when it already is).
  void Wait() const;
  // For poll(): readable while the event is signalled.
  int Descriptor() const { return FDescriptor; }

private:
  int FDescriptor = -1;
};
