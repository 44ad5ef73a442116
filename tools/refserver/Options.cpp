/*
 * Turns the command line into a TServerOptions. ParseOptions walks the arguments once and takes
 * each value either as --name=value or from the next argument. It returns a message naming the
 * first problem, or nothing on success. Flags only set fields, while numbers, the clock and A:B
 * pairs are checked before they are stored, so a failed parse can leave earlier fields already
 * filled. Usage returns the matching help text.
 */
#include "Options.h"

#include "ServerClock.h"
#include "Values.h"

namespace refserver {

namespace {

// Accepts only text whose first colon has something on both sides. The split is at that first
// colon, so "T1:a:b" gives "T1" and "a:b", while ":x" and "x:" are refused.
bool SplitPair(const std::string& AText, std::pair<std::string, std::string>& APair) {
  const std::size_t Colon = AText.find(':');
  if (Colon == std::string::npos || Colon == 0 || Colon + 1 == AText.size())
    return false;
  APair = {AText.substr(0, Colon), AText.substr(Colon + 1)};
  return true;
}

} // namespace

std::string Usage() {
  return "usage: zorbenu-refserver --db PATH [options]\n"
         "  --db PATH               SQLite file holding the server's state (created when missing)\n"
         "  --host ADDRESS          address to listen on (default 127.0.0.1)\n"
         "  --port N                port (default 8080; 0 picks a free one)\n"
         "  --demo                  fill a new database with the demo canteens, diners and orders\n"
         "  --clock 'YYYY-MM-DD HH:MM[:SS]'  fixed server time instead of the machine's clock\n"
         "  --terminal CODE:PASSWORD  accept this terminal (repeatable)\n"
         "  --publish FOLDER:FILE   offer FILE in the upgrade folder FOLDER (repeatable)\n"
         "  --sign-key FILE         publish each file's Ed25519 signature (FILE: PEM private\n"
         "                          key) beside it as FILE.sig\n"
         "  --delay-ms N            answer every request N ms late\n"
         "  --cert FILE --key FILE  serve HTTPS with this certificate and private key (PEM)\n"
         "  --no-control            switch the loopback control endpoint /control/... off\n"
         "Prints \"listening on PORT\" when it serves. Control endpoint (loopback only):\n"
         "  /control/delay?ms=N  /control/late?ms=N  /control/status?code=N[&text=T]\n"
         "  /control/contenttype?type=T  /control/silence  /control/cut  /control/drop\n"
         "  /control/close  /control/html  (each with optional &count=K requests and\n"
         "  &command=NAME)  /control/reset\n"
         "  /control/clock?set=YYYY-MM-DD+HH:MM:SS (no set: machine clock)\n"
         "  /control/requests[?clear=1]  the service requests received\n";
}

std::optional<std::string> ParseOptions(int AArgc, char* AArgv[], TServerOptions& AOptions) {
  for (int i = 1; i < AArgc; ++i) {
    std::string Name = AArgv[i];
    std::string Value;
    bool HasValue = false;
    // The =value form is recognised only for arguments that start with "--". So "--port=0" gives
    // the name --port and the value 0, while "-h=1" stays one whole name and ends as an unknown
    // option.
    if (const std::size_t Equals = Name.find('=');
        Name.rfind("--", 0) == 0 && Equals != std::string::npos) {
      Value = Name.substr(Equals + 1);
      Name = Name.substr(0, Equals);
      HasValue = true;
    }
    // Next returns the inline value when there is one. Otherwise it consumes the following
    // argument by advancing i, so "--db x.db" uses up both words. It yields nothing when the
    // option is the last argument.
    auto Next = [&]() -> std::optional<std::string> {
      if (HasValue)
        return Value;
      if (i + 1 >= AArgc)
        return std::nullopt;
      return std::string(AArgv[++i]);
    };
    if (Name == "--help" || Name == "-h") {
      AOptions.Help = true;
    } else if (Name == "--demo") {
      AOptions.Demo = true;
    } else if (Name == "--no-control") {
      AOptions.ControlEnabled = false;
    } else if (Name == "--db" || Name == "--host" || Name == "--port" || Name == "--clock" ||
               Name == "--terminal" || Name == "--publish" || Name == "--delay-ms" ||
               Name == "--sign-key" || Name == "--cert" || Name == "--key") {
      const auto Argument = Next();
      if (!Argument)
        return Name + " needs a value";
      if (Name == "--db") {
        AOptions.DbPath = *Argument;
      } else if (Name == "--sign-key") {
        AOptions.SignKey = *Argument;
      } else if (Name == "--host") {
        AOptions.Host = *Argument;
      } else if (Name == "--cert" || Name == "--key") {
        (Name == "--cert" ? AOptions.CertFile : AOptions.KeyFile) = *Argument;
      } else if (Name == "--port" || Name == "--delay-ms") {
        // Ports must lie in 0..65535 and delays in 0..600000 ms. For example, "--port 70000" or
        // "--delay-ms -5" is refused with the offending text quoted.
        const auto Number = TextToInt(*Argument);
        if (!Number || *Number < 0 || *Number > (Name == "--port" ? 65535 : 600000))
          return Name + " needs a number, not '" + *Argument + "'";
        (Name == "--port" ? AOptions.Port : AOptions.DelayMs) = static_cast<int>(*Number);
      } else if (Name == "--clock") {
        // The clock text is only validated here. The text itself is kept, not the parsed time.
        if (!TServerClock::Parse(*Argument))
          return "--clock needs 'YYYY-MM-DD HH:MM[:SS]', not '" + *Argument + "'";
        AOptions.Clock = *Argument;
      } else {
        // Only --terminal and --publish reach this branch, and both take A:B. Repeated options are
        // appended, so every pair given is kept.
        std::pair<std::string, std::string> Pair;
        if (!SplitPair(*Argument, Pair))
          return Name + " needs A:B, not '" + *Argument + "'";
        (Name == "--terminal" ? AOptions.Terminals : AOptions.Publish).push_back(Pair);
      }
    } else {
      return "unknown option " + Name;
    }
  }
  // These checks run after every argument has been read. --help needs no --db, and a certificate
  // without a key (or a key without a certificate) is refused.
  if (!AOptions.Help && AOptions.DbPath.empty())
    return "--db is required";
  if (AOptions.CertFile.empty() != AOptions.KeyFile.empty())
    return "--cert and --key go together";
  return std::nullopt;
}

} // namespace refserver
