#pragma once

#include "server/UpgradeStaging.h"

#include <QString>
#include <QStringList>

// What the restart script of the self-upgrade works with.
struct TAppUpgradeScript {
  QString ProgramFile;
  QStringList Arguments;
  // The old program (Zorbenu.old): shows the upgrade notice meanwhile and comes back when
  // the new one fails.
  QString SavedFile;
  QString ScriptFile;
  // "01_03", written to RollbackMarkFile with the exit status when the new program is
  // rolled back.
  QString Version;
  QString RollbackMarkFile;
  // Pause for the old program to end, and how long the new one is watched.
  int WaitSeconds = 5;
  int WatchSeconds = 30;
};

// The script text: shows "AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE..." on the screen (the old
// program with --upgrade-notice) until the new program has started, waits for the old
// program to end, starts the new one, and when it ends with an error or a crash within
// WatchSeconds puts the saved program back, leaves the rollback mark and starts it. Deletes
// itself. Every path and argument is quoted for the shell.
QString AppUpgradeScriptText(const TAppUpgradeScript& AScript);

// The pause between unpacking and writing the script (1000 ms); tests set 0.
void SetAppUpgradePauseMs(int AMs);
// The bounds the installation checks an upgrade zip against; tests lower them.
void SetAppUpgradeLimits(const TUpgradeLimits& ALimits);
