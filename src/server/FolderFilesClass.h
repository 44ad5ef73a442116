#pragma once

#include "core/Collection.h"
#include "core/DateTime.h"

#include <QString>

#include <cstdint>
#include <functional>

class TFolderFiles;

// One file of the server's upgrade folder as the listing names it.
class TFolderFileItem : public TListItem<TFolderFiles> {
public:
  using TListItem::TListItem;

  QString FileName;
  int Size = 0;
  TDateTime Time;
  // Chosen for download; false when the item is added.
  bool Download = false;
};

// The upgrade folder's listing, in the server's order.
class TFolderFiles : public TOwnedList<TFolderFiles, TFolderFileItem> {
public:
  void Init() { Clear(); }
  // ASize: 0 when not a number; ATime: the null date when it cannot be read.
  TFolderFileItem* AddItem(const QString& AFileName, const QString& ASize, const QString& ATime);
  // Exact, case-sensitive name; -1 when none.
  int IndexByName(const QString& AFileName) const;
  int IndexByDownload() const;
  TFolderFileItem* GetItem(int AIndex) const { return Items(AIndex); }
  // Copies AItem's values into the item at AIndex.
  void SetItem(int AIndex, const TFolderFileItem& AItem);
};

// The newer program version chosen from the upgrade folder.
class TAppUpgrade {
public:
  // Stores the values and clears Available: a new find must be downloaded first.
  void SetValues(int AVersionMajor, int AVersionMinor, int ASize, TDateTime ATime);
  // Two digits each: the last two of the decimal number padded with "00" (123 -> 23).
  QString VersionStr(const QString& ASeparator) const;
  // "ZORBENU_01_06.zip" for version 1.6.
  QString ZipFileName() const;

  bool Available() const { return FAvailable; }
  void SetAvailable(bool AValue) { FAvailable = AValue; }
  int VersionMajor() const { return FVersionMajor; }
  int VersionMinor() const { return FVersionMinor; }
  int ZipSize() const { return FZipSize; }
  TDateTime ZipTimeStamp() const { return FZipTimeStamp; }

private:
  bool FAvailable = false;
  int FVersionMajor = 0;
  int FVersionMinor = 0;
  int FZipSize = 0;
  TDateTime FZipTimeStamp;
};

// The version a listed upgrade file carries: major from the name's characters 9-10, minor
// from 12-13 (ZORBENU_MM_NN.zip). False when the name lacks the product tag (any case) or
// either pair is not two digits.
bool UpgradeFileVersion(const QString& AFileName, int& AMajor, int& AMinor);

// The first listed file whose version is above ARunningVersion (high half major, low half
// minor), even when a later one is higher: the next start then upgrades again. A version
// ASkip returns true for (refused today) is passed over. -1 when none is newer.
int FirstNewerUpgradeIndex(const TFolderFiles& AFiles, std::uint32_t ARunningVersion,
                           const std::function<bool(int AMajor, int AMinor)>& ASkip = {});

// The program-wide listing and upgrade record; the main window creates and releases them.
extern TFolderFiles* FolderFiles;
extern TAppUpgrade* AppUpgrade;
