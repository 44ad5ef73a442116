#pragma once

#include <string>

// The reader's line: a pseudo-terminal whose device is reachable under a symbolic link, so
// the terminal's configuration can name it like a serial port.
class TPseudoTerminal {
public:
  TPseudoTerminal() = default;
  ~TPseudoTerminal();
  TPseudoTerminal(const TPseudoTerminal&) = delete;
  TPseudoTerminal& operator=(const TPseudoTerminal&) = delete;

  // Opens the pair and links ALinkPath to the device. Returns false with AError on failure.
  bool Open(const std::string& ALinkPath, std::string& AError);
  // Writes all bytes to the line; false when the line is gone.
  bool Write(const std::string& ABytes);
  // Drops anything the other side sent (a reader does not listen).
  void Drain();

  int MasterFd() const { return FMaster; }
  const std::string& DevicePath() const { return FDevicePath; }

private:
  int FMaster = -1;
  int FSlave = -1;
  std::string FDevicePath;
  std::string FLinkPath;
};
