#pragma once

#include "core/DateTime.h"

#include <QString>

// The terminal's own folder for the upgrade zip, its signature, the restart script and the
// record of refused versions: ".upgrade" beside the program, mode 0700, owned by the user
// the terminal runs as. Nobody else can plant a file in it, and it lies on the program
// folder's file system. Zip entries may not reach into it.
QString UpgradeFolderName();

// Creates the folder (or accepts the existing one when it is a real folder of this user,
// tightening its mode) and returns its path with a trailing '/'. Raises EZorbenuError with
// the reason when it cannot be made safe (a link, another owner, no rights).
QString PrepareUpgradeFolder(const QString& AAppDir);

// Versions ("01_03") refused on a day: a zip that failed its checks or a program that was
// rolled back is not downloaded again that day. Kept in the upgrade folder, so a restart
// after a rollback remembers it.
class TUpgradeRefusals {
public:
  explicit TUpgradeRefusals(const QString& AFolder) : FFolder(AFolder) {}

  bool IsRefused(const QString& AVersion, TDateTime ADay) const;
  // AReason ends up in the record and the log line of the next refusal check.
  void Refuse(const QString& AVersion, TDateTime ADay, const QString& AReason) const;
  // The reason recorded for AVersion on ADay; empty when none.
  QString Reason(const QString& AVersion, TDateTime ADay) const;
  // Takes the mark the restart script leaves after putting the old program back, records
  // the version as refused on ADay and returns the log text; empty when there is no mark.
  QString TakeRollbackMark(TDateTime ADay) const;

  // The mark's file name inside the folder; the restart script writes "MM_NN status".
  static QString RollbackMarkName();

private:
  QString FFolder;
};

// Reads a small file of the upgrade folder without following a link; empty when missing.
QByteArray ReadUpgradeFolderFile(const QString& AFileName);
