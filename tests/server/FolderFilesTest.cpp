/*
 * Checks the upgrade records built from the server's folder listing. It covers the version text
 * and zip name of TAppUpgrade, TFolderFiles items filled from server texts, the version read out
 * of a listed file name, and the choice of which upgrade file to fetch. The choosing test packs a
 * version as one number, with major in the high 16 bits and minor in the low 16.
 */
#include "server/FolderFilesClass.h"

#include "core/Globals.h"

#include <gtest/gtest.h>

// Major and minor are each written as two digits with the given separator, and the zip name adds
// the prefix and ".zip". A major of 123 keeps only its last two digits, 23.
TEST(AppUpgradeRecord, VersionTextAndZipName) {
  struct TCase {
    int Major, Minor;
    const char* Version;
    const char* Zip;
  };
  const TCase cases[] = {
      {1, 6, "01_06", "ZORBENU_01_06.zip"},
      {2, 10, "02_10", "ZORBENU_02_10.zip"},
      {5, 0, "05_00", "ZORBENU_05_00.zip"},
      {123, 12, "23_12", "ZORBENU_23_12.zip"},
  };
  for (const TCase& c : cases) {
    TAppUpgrade upgrade;
    // The third argument is the zip size, which does not change the text.
    upgrade.SetValues(c.Major, c.Minor, 10, TDateTime());
    EXPECT_EQ(upgrade.VersionStr(QStringLiteral("_")), QLatin1String(c.Version)) << c.Major;
    EXPECT_EQ(upgrade.ZipFileName(), QLatin1String(c.Zip)) << c.Major;
  }
  TAppUpgrade upgrade;
  upgrade.SetValues(1, 6, 0, TDateTime());
  EXPECT_EQ(upgrade.VersionStr(QStringLiteral(".")), QStringLiteral("01.06"));
}

TEST(AppUpgradeRecord, NewValuesClearAvailable) {
  TAppUpgrade upgrade;
  upgrade.SetAvailable(true);
  const TDateTime time = TDateTime::FromDate(2024, 3, 1);
  // SetValues clears the available flag that was set before it, so a record given new values must
  // be marked available again.
  upgrade.SetValues(1, 7, 2048, time);
  EXPECT_FALSE(upgrade.Available());
  EXPECT_EQ(upgrade.VersionMajor(), 1);
  EXPECT_EQ(upgrade.VersionMinor(), 7);
  EXPECT_EQ(upgrade.ZipSize(), 2048);
  EXPECT_EQ(upgrade.ZipTimeStamp().Days(), time.Days());
}

// AddItem reads the size and time from text. "1234" and a "yyyy-MM-dd hh:mm:ss" stamp are read,
// while "12kB" gives size 0 and "yesterday" gives a null time.
TEST(FolderFiles, ItemsFromServerTexts) {
  TFolderFiles files;
  files.AddItem(QStringLiteral("ZORBENU_01_06.zip"), QStringLiteral("1234"),
                QStringLiteral("2024-05-01 10:20:30"));
  files.AddItem(QStringLiteral("zorbenu_01_07.zip"), QStringLiteral("12kB"),
                QStringLiteral("yesterday"));
  ASSERT_EQ(files.Count(), 2);
  EXPECT_EQ(files.Items(0)->Size, 1234);
  EXPECT_EQ(files.Items(0)->Time.Days(),
            (TDateTime::FromDate(2024, 5, 1) + TDateTime::FromTime(10, 20, 30).Days()).Days());
  // New items start with Download off and know their own index and owning list.
  EXPECT_FALSE(files.Items(0)->Download);
  EXPECT_EQ(files.Items(1)->Size, 0);
  EXPECT_TRUE(files.Items(1)->Time.IsNull());
  EXPECT_EQ(files.Items(1)->Index(), 1);
  EXPECT_EQ(files.Items(1)->List(), &files);

  EXPECT_EQ(files.IndexByName(QStringLiteral("zorbenu_01_07.zip")), 1);
  // IndexByName is case-sensitive: the upper-case spelling of the second file gives -1.
  EXPECT_EQ(files.IndexByName(QStringLiteral("ZORBENU_01_07.zip")), -1);
  EXPECT_EQ(files.IndexByDownload(), -1);

  TFolderFileItem copy;
  copy.FileName = QStringLiteral("other.zip");
  copy.Size = 7;
  copy.Download = true;
  // SetItem copies the fields into slot 0, and the slot keeps index 0.
  files.SetItem(0, copy);
  EXPECT_EQ(files.Items(0)->FileName, QStringLiteral("other.zip"));
  EXPECT_EQ(files.Items(0)->Size, 7);
  EXPECT_EQ(files.IndexByDownload(), 0);
  EXPECT_EQ(files.Items(0)->Index(), 0);

  files.Init();
  EXPECT_EQ(files.Count(), 0);
}

TEST(FolderFiles, VersionOfAListedName) {
  struct TCase {
    const char* Name;
    bool Ok;
    int Major, Minor;
  };
  // A name is accepted only with the prefix in either case and exactly two digits each for major
  // and minor. A single digit, a letter, a sign, another prefix or a cut-off name all fail.
  const TCase cases[] = {
      {"ZORBENU_01_06.zip", true, 1, 6},  {"zorbenu_02_10.zip", true, 2, 10},
      {"ZORBENU_1_07.zip", false, 0, 0},  {"ZORBENU_01_0x.zip", false, 0, 0},
      {"OTHER___01_06.zip", false, 0, 0}, {"ZORBENU_01", false, 0, 0},
      {"ZORBENU_+1_06.zip", false, 0, 0},
  };
  for (const TCase& c : cases) {
    // The -5 values are checked only when the parse succeeds, so a failed call may leave them with
    // any value.
    int major = -5;
    int minor = -5;
    EXPECT_EQ(UpgradeFileVersion(QLatin1String(c.Name), major, minor), c.Ok) << c.Name;
    if (c.Ok) {
      EXPECT_EQ(major, c.Major) << c.Name;
      EXPECT_EQ(minor, c.Minor) << c.Name;
    }
  }
}

TEST(FolderFiles, FirstNewerFileIsChosen) {
  auto chosen = [](std::uint32_t AVersion, const QStringList& ANames) {
    TFolderFiles files;
    for (const QString& name : ANames)
      files.AddItem(name, QStringLiteral("1"), QString());
    const int index = FirstNewerUpgradeIndex(files, AVersion);
    return index < 0 ? QString() : files.Items(index)->FileName;
  };
  // 1.5 packs as (1 << 16) | 5 = 65541. FirstNewerUpgradeIndex returns the first file in list
  // order whose version is above this, or -1.
  const std::uint32_t v1_5 = (1u << 16) | 5u;
  // The first newer one wins even when a later one is higher.
  EXPECT_EQ(chosen(v1_5, {"ZORBENU_01_05.zip", "ZORBENU_01_07.zip", "ZORBENU_01_06.zip"}),
            QStringLiteral("ZORBENU_01_07.zip"));
  EXPECT_EQ(chosen(v1_5, {"ZORBENU_01_04.zip", "ZORBENU_01_06.zip", "ZORBENU_01_08.zip"}),
            QStringLiteral("ZORBENU_01_06.zip"));
  // Two names with the same version: the first one listed wins, whatever its letter case.
  EXPECT_EQ(chosen(v1_5, {"zorbenu_01_06.zip", "ZORBENU_01_06.zip"}),
            QStringLiteral("zorbenu_01_06.zip"));
  // 1.99 packs to 65635, still below 2.00 at 131072, because major sits in the high bits.
  EXPECT_EQ(chosen((1u << 16) | 99u, {"ZORBENU_02_00.zip"}), QStringLiteral("ZORBENU_02_00.zip"));
  // Equal, older and malformed names give no choice, and neither does an empty list.
  EXPECT_EQ(chosen(v1_5, {"ZORBENU_01_05.zip", "ZORBENU_01_04.zip", "ZORBENU_1_07.zip"}),
            QString());
  EXPECT_EQ(chosen(v1_5, {}), QString());
}
