/*
 * Acts as a card reader on a serial line. It parses options into a queue of card lines, opens a
 * pseudo-terminal linked at the given path, then runs one poll loop. The loop writes queued cards
 * once their delay has passed, discards whatever the other side sends, appends complete stdin
 * lines to the same queue, and stops on a signal. The --card values are queued before the loop
 * starts, so they go out before any typed line.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

// Cards is also the live queue: the main loop pops from its front and stdin lines are appended to
// its back.
struct TReaderOptions {
  std::string LinkPath;
  std::deque<std::string> Cards;
  int DelayMs = 0;
  bool Dip = false;
  bool ReadStdin = true;
};

const char* const UsageText =
    "usage: zorbenu-virtualreader --link PATH [--card N]... [--delay-ms N] [--dip] [--no-stdin]\n"
    "  Opens a pseudo-terminal, links PATH to its device and writes every card number it is\n"
    "  given (the --card values, then each line typed on stdin) followed by a carriage\n"
    "  return, like a card reader on a serial line.\n"
    "  --delay-ms N  wait N ms before each card\n"
    "  --dip         frame each number as a DIP reader does: ';' + number + '?'\n"
    "  A typed line \"!raw HEX\" (for example !raw 00ff0d) writes those bytes as they are,\n"
    "  without framing or carriage return: line noise for fault runs.\n"
    "  Runs until SIGINT or SIGTERM.\n";

// Value advances i past the argument it hands out, so an option's value is never read again as an
// option; a repeated --link or --delay-ms keeps the last value.
bool ParseOptions(int AArgc, char* AArgv[], TReaderOptions& AOptions, std::string& AError) {
  for (int i = 1; i < AArgc; ++i) {
    const std::string Name = AArgv[i];
    auto Value = [&]() -> const char* { return i + 1 < AArgc ? AArgv[++i] : nullptr; };
    if (Name == "--dip") {
      AOptions.Dip = true;
    } else if (Name == "--no-stdin") {
      AOptions.ReadStdin = false;
    } else if (Name == "--link" || Name == "--card" || Name == "--delay-ms") {
      const char* Argument = Value();
      if (!Argument) {
        AError = Name + " needs a value";
        return false;
      }
      if (Name == "--link") {
        AOptions.LinkPath = Argument;
      } else if (Name == "--card") {
        AOptions.Cards.emplace_back(Argument);
      } else {
        char* End = nullptr;
        const long Ms = std::strtol(Argument, &End, 10);
        // Rejects empty text, trailing characters, negatives and anything above one hour, so
        // "250ms" fails; the cap keeps the value within int.
        if (*Argument == '\0' || *End != '\0' || Ms < 0 || Ms > 3600000) {
          AError = "--delay-ms needs a number of milliseconds";
          return false;
        }
        AOptions.DelayMs = static_cast<int>(Ms);
      }
    } else {
      AError = "unknown option " + Name;
      return false;
    }
  }
  if (AOptions.LinkPath.empty()) {
    AError = "--link is required";
    return false;
  }
  return true;
}

// Strips blanks at both ends, including the carriage return of CRLF input, so " 42\r\n" becomes
// "42"; an all-blank string gives an empty result.
std::string Trimmed(const std::string& AText) {
  const char* const Blanks = " \t\r\n";
  const std::size_t First = AText.find_first_not_of(Blanks);
  if (First == std::string::npos)
    return {};
  return AText.substr(First, AText.find_last_not_of(Blanks) - First + 1);
}

// Splits what arrived on stdin into card numbers; a partial line waits for its end.
void TakeLines(std::string& ABuffer, std::deque<std::string>& ACards, bool AAtEnd) {
  std::size_t End;
  // Each complete line is trimmed and blank lines are dropped; with AAtEnd, a last line without a
  // newline still becomes a card.
  while ((End = ABuffer.find('\n')) != std::string::npos) {
    const std::string Card = Trimmed(ABuffer.substr(0, End));
    ABuffer.erase(0, End + 1);
    if (!Card.empty())
      ACards.push_back(Card);
  }
  if (AAtEnd) {
    const std::string Card = Trimmed(ABuffer);
    ABuffer.clear();
    if (!Card.empty())
      ACards.push_back(Card);
  }
}

// "!raw 0d0a41": the bytes of the hex digits. False for a card line.
bool RawBytes(const std::string& ALine, std::string& ABytes) {
  const std::string Prefix = "!raw ";
  // Lines are already trimmed by TakeLines, so the prefix must open the line and needs exactly one
  // space after "!raw".
  if (ALine.compare(0, Prefix.size(), Prefix) != 0)
    return false;
  ABytes.clear();
  const std::string Hex = Trimmed(ALine.substr(Prefix.size()));
  // Pairs that are no hex number are skipped.
  for (std::size_t i = 0; i + 1 < Hex.size(); i += 2) {
    const std::string Pair = Hex.substr(i, 2);
    char* End = nullptr;
    // A pair counts only when strtol consumed both characters: "0d" gives one byte 0x0D, "0g"
    // stops after one digit and is skipped, and an odd trailing digit is never looked at.
    const long Byte = std::strtol(Pair.c_str(), &End, 16);
    if (End == Pair.c_str() + 2)
      ABytes.push_back(static_cast<char>(Byte));
  }
  return true;
}

} // namespace

int main(int argc, char* argv[]) {
  TReaderOptions Options;
  std::string Error;
  // --help and -h are recognised only as the first argument; elsewhere ParseOptions reports them
  // as unknown.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::cout << UsageText;
    return 0;
  }
  if (!ParseOptions(argc, argv, Options, Error)) {
    std::cerr << "zorbenu-virtualreader: " << Error << "\n" << UsageText;
    return 2;
  }

  sigset_t Signals;
  sigemptyset(&Signals);
  sigaddset(&Signals, SIGINT);
  sigaddset(&Signals, SIGTERM);
  sigaddset(&Signals, SIGHUP);
  // The signals are blocked so they wait on the descriptor instead of ending the process, and poll
  // sees them as input; SIGHUP also stops the loop.
  sigprocmask(SIG_BLOCK, &Signals, nullptr);
  const int SignalFd = signalfd(-1, &Signals, SFD_CLOEXEC);

  TPseudoTerminal Line;
  if (SignalFd < 0 || !Line.Open(Options.LinkPath, Error)) {
    std::cerr << "zorbenu-virtualreader: " << (SignalFd < 0 ? "no signal descriptor" : Error)
              << "\n";
    return 1;
  }
  std::cout << "reader ready: " << Options.LinkPath << " -> " << Line.DevicePath() << std::endl;

  using TClock = std::chrono::steady_clock;
  // The first card also waits DelayMs.
  auto NextDue = TClock::now() + std::chrono::milliseconds(Options.DelayMs);
  std::string StdinBuffer;
  bool StdinOpen = Options.ReadStdin;
  for (;;) {
    if (!Options.Cards.empty() && TClock::now() >= NextDue) {
      const std::string Card = Options.Cards.front();
      Options.Cards.pop_front();
      std::string Raw;
      if (RawBytes(Card, Raw)) {
        if (!Line.Write(Raw)) {
          std::cerr << "zorbenu-virtualreader: the line is gone\n";
          return 1;
        }
        std::cout << "raw " << Raw.size() << " bytes" << std::endl;
        // A raw write leaves NextDue unchanged, so the next queued entry goes out at once without
        // a delay.
        continue;
      }
      const std::string Framed = Options.Dip ? ";" + Card + "?" : Card;
      if (!Line.Write(Framed + "\r")) {
        std::cerr << "zorbenu-virtualreader: the line is gone\n";
        return 1;
      }
      std::cout << "card " << Card << std::endl;
      NextDue = TClock::now() + std::chrono::milliseconds(Options.DelayMs);
      continue;
    }
    int Timeout = -1; // nothing to write: wait for input or a signal
    if (!Options.Cards.empty()) {
      const auto Left =
          std::chrono::duration_cast<std::chrono::milliseconds>(NextDue - TClock::now()).count();
      // Adds 1 ms because the cast truncates: 0.4 ms left becomes 0, and poll would wake before
      // NextDue and spin.
      Timeout = Left < 0 ? 0 : static_cast<int>(Left) + 1;
    }
    // Stdin is the last entry, so passing a count of 2 stops watching it after end of input.
    pollfd Watched[3] = {{SignalFd, POLLIN, 0}, {Line.MasterFd(), POLLIN, 0}, {0, POLLIN, 0}};
    const int Count = poll(Watched, StdinOpen ? 3 : 2, Timeout);
    // On EINTR the revents are still the zeros set above, so the loop simply recomputes and polls
    // again.
    if (Count < 0 && errno != EINTR)
      return 1;
    // Any of the three blocked signals makes the descriptor readable and ends the loop without
    // reading it.
    if (Watched[0].revents & POLLIN)
      break;
    if (Watched[1].revents & POLLIN)
      Line.Drain();
    if (StdinOpen && (Watched[2].revents & (POLLIN | POLLHUP | POLLERR))) {
      char Buffer[512];
      const ssize_t Got = read(0, Buffer, sizeof Buffer);
      if (Got > 0) {
        StdinBuffer.append(Buffer, static_cast<std::size_t>(Got));
        TakeLines(StdinBuffer, Options.Cards, false);
      } else {
        StdinOpen = false; // end of input: the line stays up until we are told to stop
        TakeLines(StdinBuffer, Options.Cards, true);
      }
    }
  }
  close(SignalFd);
  return 0;
}
