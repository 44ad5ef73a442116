#include "core/LogUtils.h"
#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

TDateTime At(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond, int AMSec = 0) {
  return TDateTime(TDateTime::FromDate(AYear, AMonth, ADay).Days() +
                   TDateTime::FromTime(AHour, AMinute, ASecond, AMSec).Days());
}

// A program folder in a temporary place, a stopped clock and a fresh log state (as at
// program start) for every test.
class LogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ResetLogFileState();
  }
  void TearDown() override { ResetLogFileState(); }

  QString Base() const { return FDir.filePath(QStringLiteral("Zorbenu.exe")); }
  QString LogPath(const char* ADate) const {
    return FDir.filePath(QStringLiteral("log/Zorbenu_%1.log").arg(QLatin1String(ADate)));
  }
  static QByteArray Read(const QString& APath) {
    QFile file(APath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  static void Write(const QString& APath, const QByteArray& AContent) {
    QDir().mkpath(QFileInfo(APath).absolutePath());
    QFile file(APath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
  }

  QTemporaryDir FDir;
  TManualClock FClock{At(2024, 1, 31, 11, 45, 7, 123)};
  TClockOverride FClockOverride{FClock};
};

TEST_F(LogFixture, LinesAreTimeStampedUtf8WithCrLf) {
  OpenLogFile(Base());
  EXPECT_TRUE(LogFileOpen());
  EXPECT_EQ(LogFileName(), LogPath("20240131"));
  WriteLogLine(QStringLiteral("frmMain.ActivateActualMeal"), true);
  WriteLogLine(QStringLiteral(u"Jedáleň"), false);
  WriteLogLine(QString(), true);
  // Every line is on disk at once, before the file is closed.
  EXPECT_EQ(Read(LogPath("20240131")),
            QByteArray("31.01.2024 11:45:07.123  frmMain.ActivateActualMeal\r\n"
                       "31.01.2024 11:45:07  Jed\xC3\xA1le\xC5\x88\r\n"
                       "\r\n"));
  CloseLogFile();
  EXPECT_FALSE(LogFileOpen());
}

TEST_F(LogFixture, OpeningAndClosingWithoutLinesLeavesNoEmptyFile) {
  OpenLogFile(Base());
  EXPECT_TRUE(QFile::exists(LogPath("20240131")));
  CloseLogFile();
  EXPECT_FALSE(QFile::exists(LogPath("20240131")));

  // A file of the day that already holds lines stays as it was.
  Write(LogPath("20240131"), "earlier run\r\n");
  OpenLogFile();
  CloseLogFile();
  EXPECT_EQ(Read(LogPath("20240131")), QByteArray("earlier run\r\n"));
}

TEST_F(LogFixture, EachRunIsSeparatedByOneEmptyLine) {
  // First run: a new file gets no leading empty line.
  OpenLogFile(Base());
  WriteLogLine(QStringLiteral("run 1"), false);
  CloseLogFile();
  // Second run into the same day's file: one empty line before its first line only.
  ResetLogFileState();
  OpenLogFile(Base());
  WriteLogLine(QStringLiteral("run 2a"), false);
  WriteLogLine(QStringLiteral("run 2b"), false);
  CloseLogFile();
  EXPECT_EQ(Read(LogPath("20240131")), QByteArray("31.01.2024 11:45:07  run 1\r\n"
                                                  "\r\n"
                                                  "31.01.2024 11:45:07  run 2a\r\n"
                                                  "31.01.2024 11:45:07  run 2b\r\n"));
}

TEST_F(LogFixture, WritingOpensTheFileWhenNeeded) {
  OpenLogFile(Base());
  CloseLogFile(); // remembers the base name
  WriteLogLine(QStringLiteral("x"), false);
  EXPECT_TRUE(LogFileOpen());
  EXPECT_EQ(Read(LogPath("20240131")), QByteArray("31.01.2024 11:45:07  x\r\n"));
}

TEST_F(LogFixture, RollsOverAtMidnight) {
  for (const bool wroteBeforeMidnight : {true, false}) {
    SCOPED_TRACE(wroteBeforeMidnight);
    ResetLogFileState();
    QFile::remove(LogPath("20240131"));
    QFile::remove(LogPath("20240201"));
    FClock.Set(At(2024, 1, 31, 23, 59, 59, 900));
    OpenLogFile(Base());
    if (wroteBeforeMidnight)
      WriteLogLine(QStringLiteral("late"), true);
    FClock.AdvanceMSecs(200);
    WriteLogLine(QStringLiteral("early"), true);

    EXPECT_EQ(LogFileName(), LogPath("20240201"));
    if (wroteBeforeMidnight)
      EXPECT_EQ(Read(LogPath("20240131")), QByteArray("31.01.2024 23:59:59.900  late\r\n"));
    else
      EXPECT_FALSE(QFile::exists(LogPath("20240131"))); // closed empty, so removed
    EXPECT_EQ(Read(LogPath("20240201")), QByteArray("01.02.2024 00:00:00.100  early\r\n"));
  }
}

TEST_F(LogFixture, AnIdleTerminalNamesItsNextFileWithTheCurrentDate) {
  OpenLogFile(Base());
  FClock.Advance(2);
  WriteLogLine(QStringLiteral("back"), false);
  EXPECT_EQ(LogFileName(), LogPath("20240202"));
  EXPECT_EQ(QDir(FDir.filePath(QStringLiteral("log"))).entryList(QDir::Files),
            QStringList{QStringLiteral("Zorbenu_20240202.log")});
}

TEST_F(LogFixture, ABaseInsideALogFolderGetsNoSecondLogFolder) {
  OpenLogFile(FDir.filePath(QStringLiteral("log/Kiosk")));
  EXPECT_EQ(LogFileName(), FDir.filePath(QStringLiteral("log/Kiosk_20240131.log")));
  WriteLogLine(QStringLiteral("x"), false);
  EXPECT_TRUE(QFile::exists(LogFileName()));
}

TEST_F(LogFixture, AnUnwritableFolderLosesLinesQuietly) {
  // A plain file where the log folder should be: nothing can be created below it.
  Write(FDir.filePath(QStringLiteral("log")), "not a folder");
  OpenLogFile(Base());
  EXPECT_FALSE(LogFileOpen());
  WriteLogLine(QStringLiteral("lost"), false);
  EXPECT_FALSE(LogFileOpen());
  CloseLogFile();
}

TEST_F(LogFixture, DebugLinesFollowTheSetting) {
  // No configuration or DebugLog off: nothing is opened or written.
  WriteDebugLog(QStringLiteral("x"));
  TConfig config(Base());
  Config = &config;
  WriteDebugLog(QStringLiteral("x"));
  EXPECT_FALSE(LogFileOpen());
  EXPECT_TRUE(LogFileName().isEmpty());

  config.SetDebugLog(true);
  OpenLogFile(Base());
  WriteDebugLog(QStringLiteral("A\r\nB\rC\nD"));
  Config = nullptr;
  EXPECT_EQ(Read(LogPath("20240131")), QByteArray("31.01.2024 11:45:07.123  A B\rC\nD\r\n"));
}

TEST(LogFileSize, SizeOrMinusOne) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("f"));
  EXPECT_EQ(LogFileSize(path), -1);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("12345");
  file.close();
  EXPECT_EQ(LogFileSize(path), 5);
}

// A log that cannot be written at all leaves the caller running and says why, until a line
// reaches a file again.
TEST_F(LogFixture, UnwritableLogIsReportedNotRaised) {
  struct TCase {
    const char* Name;
    std::function<void()> Break;
  };
  const TCase cases[] = {
      // The "log" folder cannot be made: a file of that name is in the way (also for root).
      {"no folder", [this] { Write(FDir.filePath(QStringLiteral("log")), "x"); }},
      // The disk is full: the day's file is the full device.
      {"no space",
       [this] {
         QDir().mkpath(FDir.filePath(QStringLiteral("log")));
         ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), LogPath("20240131")));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetLogFileState();
    QDir(FDir.path()).removeRecursively();
    QDir().mkpath(FDir.path());
    c.Break();
    EXPECT_TRUE(LogFileFailure().isEmpty());
    OpenLogFile(Base());
    WriteLogLine(QStringLiteral("frmMain.ConfirmFoodOrderedDelivery"));
    WriteLogLine(QStringLiteral("frmMain.ConfirmFoodOrderedDelivery"));
    EXPECT_FALSE(LogFileFailure().isEmpty());
    // Repaired: the next line is written and the failure is over.
    CloseLogFile();
    QFile::remove(FDir.filePath(QStringLiteral("log")));
    QFile::remove(LogPath("20240131"));
    WriteLogLine(QStringLiteral("again"));
    EXPECT_TRUE(LogFileFailure().isEmpty()) << LogFileFailure().toStdString();
    EXPECT_TRUE(Read(LogPath("20240131")).endsWith("  again\r\n"));
  }
}

} // namespace
