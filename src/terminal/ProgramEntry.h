#pragma once

#include <QString>

#include <functional>

// What the command line asks of the program.
struct TProgramOptions {
  // "--windowed": an ordinary window instead of full screen (for development).
  bool Windowed = false;
  // "--keep-clock": the server's time is not written to the computer's clock (demos and
  // development machines, where the terminal must not change the host's time).
  bool KeepClock = false;
  // The program file whose folder holds Zorbenu.ini; empty means the running program.
  QString ProgramFile;
};

TProgramOptions ParseProgramOptions(const QStringList& AArguments);

// Shows a failure that ends the program before any window exists.
using TStartErrorProc = std::function<void(const QString& AText)>;

// What "Zorbenu --version" prints: the program's version, "1.05".
QString ProgramVersionText();

// The program's start: creates the program-wide objects, runs the event loop, shuts down.
int RunZorbenu(int argc, char* argv[]);

// The part after the application object exists: loads the configuration (or reports
// through AShowError that it is missing and returns 1 without creating a window), creates
// the data module, the main window, the canteen service module and the card-read dialog,
// and runs the event loop until the main window closes.
int RunTerminal(const TProgramOptions& AOptions, const TStartErrorProc& AShowError);
