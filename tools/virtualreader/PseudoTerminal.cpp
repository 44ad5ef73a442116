#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

TPseudoTerminal::~TPseudoTerminal() {
  if (!FLinkPath.empty()) {
    // Remove the link only while it still names our device: another reader may own it now.
    char Target[4096];
    const ssize_t Length = readlink(FLinkPath.c_str(), Target, sizeof Target - 1);
    if (Length > 0 && std::string(Target, static_cast<std::size_t>(Length)) == FDevicePath)
      unlink(FLinkPath.c_str());
  }
  if (FSlave >= 0)
    close(FSlave);
  if (FMaster >= 0)
    close(FMaster);
}

bool TPseudoTerminal::Open(const std::string& ALinkPath, std::string& AError) {
  FMaster = posix_openpt(O_RDWR | O_NOCTTY);
  if (FMaster < 0 || grantpt(FMaster) != 0 || unlockpt(FMaster) != 0) {
    AError = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  const char* Name = ptsname(FMaster);
  if (!Name) {
    AError = "cannot name the pseudo-terminal";
    return false;
  }
  FDevicePath = Name;

  // Our own descriptor on the device keeps the line up while the terminal closes and
  // reopens its port, and lets us make it raw: a reader's CR must arrive as CR, not be
  // turned into a line feed or echoed back.
  FSlave = open(FDevicePath.c_str(), O_RDWR | O_NOCTTY);
  if (FSlave < 0) {
    AError = "cannot open " + FDevicePath + ": " + std::strerror(errno);
    return false;
  }
  termios Settings{};
  if (tcgetattr(FSlave, &Settings) == 0) {
    cfmakeraw(&Settings);
    cfsetispeed(&Settings, B9600);
    cfsetospeed(&Settings, B9600);
    tcsetattr(FSlave, TCSANOW, &Settings);
  }
  fcntl(FMaster, F_SETFL, fcntl(FMaster, F_GETFL) | O_NONBLOCK);

  struct stat Existing {};
  if (lstat(ALinkPath.c_str(), &Existing) == 0) {
    if (!S_ISLNK(Existing.st_mode)) {
      AError = ALinkPath + " exists and is no link; not replacing it";
      return false;
    }
    unlink(ALinkPath.c_str());
  }
  if (symlink(FDevicePath.c_str(), ALinkPath.c_str()) != 0) {
    AError = "cannot link " + ALinkPath + ": " + std::strerror(errno);
    return false;
  }
  FLinkPath = ALinkPath;
  return true;
}

bool TPseudoTerminal::Write(const std::string& ABytes) {
  std::size_t Done = 0;
  while (Done < ABytes.size()) {
    const ssize_t Written = write(FMaster, ABytes.data() + Done, ABytes.size() - Done);
    if (Written > 0) {
      Done += static_cast<std::size_t>(Written);
    } else if (Written < 0 && (errno == EAGAIN || errno == EINTR)) {
      usleep(1000); // the line's buffer is full; a reader would wait too
    } else {
      return false;
    }
  }
  return true;
}

void TPseudoTerminal::Drain() {
  char Buffer[256];
  while (read(FMaster, Buffer, sizeof Buffer) > 0) {
  }
}
