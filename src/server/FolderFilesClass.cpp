/*
 * Holds the server's upgrade-folder listing and the upgrade chosen from it, and reads version
 * numbers out of upgrade file names. TFolderFiles items are added from the listing's text fields
 * and can be found by name or by their Download flag. FirstNewerUpgradeIndex decodes each name
 * through UpgradeFileVersion and compares the result with the running version, which is packed
 * into one 32-bit number. TAppUpgrade keeps the chosen version and builds the zip's name from it.
 */
#include "server/FolderFilesClass.h"

#include "core/General.h"

TFolderFiles* FolderFiles = nullptr;
TAppUpgrade* AppUpgrade = nullptr;

namespace {
const QString ProductTag = QStringLiteral("ZORBENU");

// Pads with "00" and keeps the last two characters: 5 gives "005", so "05"; 123 gives "00123", so
// "23".
QString TwoDigits(int AValue) {
  return (QStringLiteral("00") + QString::number(AValue)).right(2);
}

// Two ASCII digits; -1 otherwise.
int DigitPair(const QString& AText) {
  // "07" gives 7; "7", "7a" and "-7" all give -1.
  if (AText.size() != 2)
    return -1;
  for (const QChar c : AText)
    if (c < u'0' || c > u'9')
      return -1;
  return AText.toInt();
}
} // namespace

TFolderFileItem* TFolderFiles::AddItem(const QString& AFileName, const QString& ASize,
                                       const QString& ATime) {
  TFolderFileItem* item = Add();
  item->FileName = AFileName;
  item->Size = TextToInt(ASize, 0);
  item->Time = RESTTextToDateTime(ATime);
  item->Download = false;
  return item;
}

// A linear search that returns the first match.
int TFolderFiles::IndexByName(const QString& AFileName) const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->FileName == AFileName)
      return i;
  return -1;
}

// The first item marked for download; -1 when none is marked.
int TFolderFiles::IndexByDownload() const {
  for (int i = 0; i < Count(); ++i)
    if (Items(i)->Download)
      return i;
  return -1;
}

void TFolderFiles::SetItem(int AIndex, const TFolderFileItem& AItem) {
  TFolderFileItem* item = Items(AIndex);
  item->FileName = AItem.FileName;
  item->Size = AItem.Size;
  item->Time = AItem.Time;
  item->Download = AItem.Download;
}

void TAppUpgrade::SetValues(int AVersionMajor, int AVersionMinor, int ASize, TDateTime ATime) {
  FAvailable = false;
  FVersionMajor = AVersionMajor;
  FVersionMinor = AVersionMinor;
  FZipSize = ASize;
  FZipTimeStamp = ATime;
}

QString TAppUpgrade::VersionStr(const QString& ASeparator) const {
  return TwoDigits(FVersionMajor) + ASeparator + TwoDigits(FVersionMinor);
}

QString TAppUpgrade::ZipFileName() const {
  return ProductTag + u'_' + VersionStr(QStringLiteral("_")) + QStringLiteral(".zip");
}

bool UpgradeFileVersion(const QString& AFileName, int& AMajor, int& AMinor) {
  if (!AFileName.toUpper().contains(ProductTag))
    return false;
  // The tag may sit anywhere in the name, but the digits are read at fixed offsets that suit
  // "ZORBENU_01_06.zip": mid(8,2) is "01" and mid(11,2) is "06", giving 1 and 6.
  AMajor = DigitPair(AFileName.mid(8, 2));
  AMinor = DigitPair(AFileName.mid(11, 2));
  return AMajor >= 0 && AMinor >= 0;
}

int FirstNewerUpgradeIndex(const TFolderFiles& AFiles, std::uint32_t ARunningVersion,
                           const std::function<bool(int AMajor, int AMinor)>& ASkip) {
  // Both sides use major*100+minor: 0x00010006 gives 106, and a file named for version 1.7 gives
  // 107, which counts as newer.
  const int running =
      static_cast<int>(ARunningVersion >> 16) * 100 + static_cast<int>(ARunningVersion & 0xFFFF);
  for (int i = 0; i < AFiles.Count(); ++i) {
    int major = 0;
    int minor = 0;
    // ASkip is asked only about versions already found newer; an empty function skips nothing.
    if (UpgradeFileVersion(AFiles.Items(i)->FileName, major, minor) &&
        major * 100 + minor > running && !(ASkip && ASkip(major, minor)))
      return i;
  }
  return -1;
}
