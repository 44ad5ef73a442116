/*
 * Backs the wake event with a non-blocking eventfd whose counter is non-zero while signalled:
 * Signal adds one, Reset reads it back to zero, and Signalled and Wait poll it for readability.
 */
#include "platform/SerialWakeEvent.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TSerialWakeEvent::TSerialWakeEvent() {
  FDescriptor = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TSerialWakeEvent::~TSerialWakeEvent() {
  if (FDescriptor >= 0)
    close(FDescriptor);
}

void TSerialWakeEvent::Signal() {
  if (FDescriptor < 0)
    return;
  const std::uint64_t one = 1;
  // The counter only has to be non-zero; a full counter (EAGAIN) is signalled already.
  while (write(FDescriptor, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void TSerialWakeEvent::Reset() {
  if (FDescriptor < 0)
    return;
  std::uint64_t value = 0;
  // One read returns and zeroes the whole counter, so it undoes any number of Signals; when
  // unsignalled, the non-blocking read fails with EAGAIN and the loop stops.
  while (read(FDescriptor, &value, sizeof value) < 0 && errno == EINTR) {
  }
}

bool TSerialWakeEvent::Signalled() const {
  if (FDescriptor < 0)
    return false;
  pollfd entry{FDescriptor, POLLIN, 0};
  return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN);
}

void TSerialWakeEvent::Wait() const {
  if (FDescriptor < 0)
    return;
  pollfd entry{FDescriptor, POLLIN, 0};
  while (true) {
    entry.revents = 0;
    const int ready = poll(&entry, 1, -1);
    if (ready > 0 && (entry.revents & POLLIN))
      return;
    if (ready < 0 && errno != EINTR)
      return;
  }
}
