#pragma once

#include <QString>
#include <QStringList>

#include <QtGlobal>

// Bounds an upgrade archive must keep; tests lower them.
struct TUpgradeLimits {
  // Sum of the unpacked sizes; also what stops a zip bomb.
  qint64 MaxTotalBytes = 512ll * 1024 * 1024;
  int MaxEntries = 20000;
  // How long the new program may take to answer "--version".
  int VersionCheckMs = 5000;
};

// An upgrade zip unpacked and checked whole in a staging folder inside the program folder
// (so the final moves are renames on one file system). Nothing in the program folder changes
// until Install; a refused archive leaves every file as it was. The staging folder goes
// away with the object.
class TUpgradeStaging {
public:
  // Unpacks every entry, checking names, sizes, CRCs, the total against the limit, and that
  // no entry's target in AAppDir is or passes through a link. Raises EZorbenuError with
  // the reason when the archive is refused; the program folder is untouched then.
  TUpgradeStaging(const QString& AZipFile, const QString& AAppDir, const TUpgradeLimits& ALimits);
  ~TUpgradeStaging();
  TUpgradeStaging(const TUpgradeStaging&) = delete;
  TUpgradeStaging& operator=(const TUpgradeStaging&) = delete;

  bool Contains(const QString& AName) const { return FFiles.contains(AName); }
  // The staged AProgramName must be a regular, non-empty, executable file that answers
  // "--version" with AMajor.AMinor in time; raises EZorbenuError otherwise. A program
  // stored without an execute bit gets one first.
  void CheckProgram(const QString& AProgramName, int AMajor, int AMinor) const;
  // Moves the entries into the program folder. Files it replaces are kept aside (until the
  // object goes); when a move fails everything is put back and EZorbenuError raised.
  void Install();
  // Puts back what Install changed: new files out, replaced files back, new folders gone.
  void Undo();

  const QString& Folder() const { return FStaging; }

private:
  QString FAppDir;
  QString FStaging;
  TUpgradeLimits FLimits;
  QStringList FFolders; // entries that are folders, in archive order
  QStringList FFiles;   // entries that are files, in archive order
  struct TMove {
    QString From;
    QString To;
  };
  QList<TMove> FMoved;         // renames Install made, in order
  QStringList FCreatedFolders; // folders Install made, in order
};

// The version a program prints for "--version": "1.05".
bool ParseProgramVersion(const QString& AText, int& AMajor, int& AMinor);
