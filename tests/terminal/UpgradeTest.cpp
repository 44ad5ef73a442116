#include "MainFormFixture.h"
#include "UpgradeZip.h"

#include "admin/MsgDlgForm.h"
#include "core/LogUtils.h"
#include "platform/ShellRunner.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "support/EventWait.h"
#include "terminal/AppUpgradeScript.h"
#include "terminal/WrapButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QUrlQuery>

namespace {

// Records the scripts the upgrade would start instead of running a shell.
class TFakeShellRunner : public TShellRunner {
public:
  bool RunScript(const QString& AScriptFile) override {
    Scripts.append(AScriptFile);
    return Accept;
  }
  QStringList Scripts;
  bool Accept = true;
};

// Points the system's temporary folder at a folder of the test, before the configuration
// (which takes it at creation) exists, and restores it afterwards.
class TTempFolder {
public:
  TTempFolder() : FPrevious(qgetenv("TMPDIR")), FHadPrevious(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", FTempDir.path().toLocal8Bit());
  }
  ~TTempFolder() {
    if (FHadPrevious)
      qputenv("TMPDIR", FPrevious);
    else
      qunsetenv("TMPDIR");
  }
  QString Path() const { return FTempDir.path() + u'/'; }

private:
  QTemporaryDir FTempDir;
  QByteArray FPrevious;
  bool FHadPrevious;
};

QByteArray ReadFile(const QString& AFileName) {
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& AFileName, const QByteArray& AData) {
  QFile file(AFileName);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// The main window with the upgrade module, a fake shell, a program file "Zorbenu" with the
// text "old program" in the program folder, and the upgrade folder served by the loopback
// server (listing FListing, download FZipBytes or FDownloadStatus).
class UpgradeTest : private TTempFolder, public MainFormTest {
protected:
  UpgradeTest() : FShellOverride(FShell) {
    FConfig.SetDebugLog(true);
    ResetLogFileState();
    OpenLogFile(FDir.filePath(QStringLiteral("test.log")));
    RESTAppUpgrade = &FUpgrade;
    SetAppUpgradePauseMs(0);
    ProgramFile = FConfig.AppDir() + QStringLiteral("Zorbenu");
    WriteFile(ProgramFile, "old program");
    QFile::setPermissions(ProgramFile, QFile::permissions(ProgramFile) | QFile::ExeOwner);
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) {
      const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
      TLoopbackReply reply;
      if (command == QLatin1String("files")) {
        QString body = QStringLiteral("<folderFiles>");
        for (const QString& name : FListing)
          body += QStringLiteral("<file><file>%1</file><size>10</size><time>2024-05-01 "
                                 "08:00:00</time></file>")
                      .arg(name);
        reply.Body = (body + QStringLiteral("</folderFiles>")).toUtf8();
      } else if (command == QLatin1String("download")) {
        reply.Status = FDownloadStatus;
        reply.ContentType = FDownloadStatus == 200 ? "application/octet-stream" : "text/html";
        reply.Body = FDownloadStatus == 200 ? FZipBytes : QByteArray("<html>error</html>");
      } else {
        reply.Body = QByteArray("<?xml version=\"1.0\"?><success/>");
      }
      return reply;
    });
  }
  ~UpgradeTest() override {
    FForm.reset();
    RESTAppUpgrade = nullptr;
    SetAppUpgradePauseMs(1000);
  }

  QString TempDir() const { return TTempFolder::Path(); }
  QString ZipFile(const QString& AName) const { return TempDir() + AName; }
  QString ScriptFile() const { return TempDir() + QStringLiteral("Zorbenu_update.sh"); }
  QString SavedFile() const { return ProgramFile + QStringLiteral(".old"); }
  QString LogText() const { return QString::fromUtf8(ReadFile(LogFileName())); }
  int RequestsFor(const QString& ACommand) const { return Commands().count(ACommand); }

  // Version 1.3 found and its zip in the temporary folder.
  void PrepareUpgrade(const QList<TZipEntry>& AEntries) {
    AppUpgrade->SetValues(1, 3, 100, TDateTime());
    AppUpgrade->SetAvailable(true);
    ASSERT_TRUE(WriteTestZip(ZipFile(QStringLiteral("ZORBENU_01_03.zip")), AEntries));
  }
  // The old program is in place, nothing was started, and the next check is armed.
  void ExpectRestored() {
    EXPECT_EQ(ReadFile(ProgramFile), QByteArray("old program"));
    EXPECT_FALSE(QFile::exists(SavedFile()));
    EXPECT_TRUE(FShell.Scripts.isEmpty());
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_TRUE(FForm->AppUpgradeTimer->isActive());
    EXPECT_TRUE(LogText().contains(
        QStringLiteral("frmMain.PerformAppUpgrade: Restoring previous version")));
  }

  TRESTAppUpgrade FUpgrade;
  TFakeShellRunner FShell;
  TShellRunnerOverride FShellOverride;
  QString ProgramFile;
  QStringList FListing;
  QByteArray FZipBytes;
  int FDownloadStatus = 200;
};

QByteArray ZipBytes(const QString& AFolder, const QList<TZipEntry>& AEntries) {
  const QString fileName = AFolder + QStringLiteral("built.zip");
  if (!WriteTestZip(fileName, AEntries))
    return {};
  const QByteArray bytes = ReadFile(fileName);
  QFile::remove(fileName);
  return bytes;
}

} // namespace

TEST_F(UpgradeTest, StartArmsTheCheckAndWiresTheModule) {
  Start();
  EXPECT_TRUE(FForm->AppUpgradeTimer->isActive());
  EXPECT_EQ(FForm->AppUpgradeTimer->interval(), 11500);
  ASSERT_TRUE(FUpgrade.OnRequestTimeout());
  // A timed-out upgrade request tries to reconnect at once (and the server's answer
  // reloads everything).
  const int infos = RequestsFor(QStringLiteral("info"));
  FUpgrade.RequestTimeoutTimerTimer();
  EXPECT_GT(RequestsFor(QStringLiteral("info")), infos);
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.Request TIMEOUT")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("frmMain.ReconnectTimer event")));
  EXPECT_TRUE(FUpgrade.RESTClient().BaseURL.contains(QString::number(FServer.Port())));
}

TEST_F(UpgradeTest, ListingChoosesTheFirstNewerZip) {
  // The program is version 1.0.
  ASSERT_EQ(FConfig.AppVer(), 1u << 16);
  struct TCase {
    QStringList Listing;
    QString Download; // empty: nothing is downloaded
  };
  const TCase cases[] = {
      {{"ZORBENU_01_00.zip", "ZORBENU_1_07.zip", "ZORBENU_01_02.zip", "ZORBENU_01_03.zip",
        "ZORBENU_01_01.zip"},
       "ZORBENU_01_02.zip"},
      {{"zorbenu_01_07.zip"}, "ZORBENU_01_07.zip"},
      {{"ZORBENU_00_99.zip", "ZORBENU_01_00.zip", "readme.txt"}, ""},
      {{}, ""},
  };
  CreateWindow();
  FDownloadStatus = 404;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Listing.join(u',').toStdString());
    FListing = c.Listing;
    const int downloads = RequestsFor(QStringLiteral("download"));
    const int listings = RequestsFor(QStringLiteral("files"));
    FUpgrade.RequestTimeoutTimer()->stop();
    FForm->AppUpgradeTimerTimer();
    EXPECT_FALSE(FForm->AppUpgradeTimer->isActive());
    ASSERT_TRUE(WaitFor([&] { return RequestsFor(QStringLiteral("files")) == listings + 1; }));
    if (c.Download.isEmpty()) {
      ASSERT_TRUE(WaitFor([&] { return !FUpgrade.RequestTimeoutTimer()->isActive(); }));
      EXPECT_EQ(RequestsFor(QStringLiteral("download")), downloads);
      EXPECT_FALSE(FForm->AppUpgradeTimer->isActive());
    } else {
      // The refused download arms the next check.
      ASSERT_TRUE(WaitFor([&] { return FForm->AppUpgradeTimer->isActive(); }));
      EXPECT_EQ(LastParam(QStringLiteral("download"), QStringLiteral("file")), c.Download);
      EXPECT_EQ(LastParam(QStringLiteral("download"), QStringLiteral("folder")),
                QStringLiteral("update_ZORBENU"));
      EXPECT_FALSE(AppUpgrade->Available());
    }
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("  GetFile=True (1.2)")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("  GetFile=True (1.7)")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("  New version NOT available.")));
}

TEST_F(UpgradeTest, DownloadedZipIsInstalledAndTheScriptStarted) {
  FListing = {QStringLiteral("ZORBENU_01_02.zip")};
  FZipBytes = ZipBytes(
      TempDir(),
      {{"Zorbenu", "new program", 0755}, {"data/", {}, 0}, {"data/readme.txt", "notes", 0644}});
  ASSERT_FALSE(FZipBytes.isEmpty());
  CreateWindow();
  FForm->AppUpgradeTimerTimer();
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));

  EXPECT_EQ(ReadFile(ZipFile(QStringLiteral("ZORBENU_01_02.zip"))), FZipBytes);
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("new program"));
  EXPECT_TRUE(QFile::permissions(ProgramFile) & QFile::ExeOwner);
  EXPECT_EQ(ReadFile(SavedFile()), QByteArray("old program"));
  EXPECT_EQ(ReadFile(FConfig.AppDir() + QStringLiteral("data/readme.txt")), QByteArray("notes"));

  EXPECT_EQ(FShell.Scripts, QStringList{ScriptFile()});
  const QString script = QString::fromLocal8Bit(ReadFile(ScriptFile()));
  EXPECT_EQ(script,
            AppUpgradeScriptText(ProgramFile, QCoreApplication::arguments().mid(1), ScriptFile()));
  EXPECT_TRUE(script.contains(u'\'' + ProgramFile + u'\''));
  EXPECT_TRUE(WaitFor([&] { return !FForm->isVisible(); }));
  EXPECT_FALSE(FForm->AppUpgradeTimer->isActive());
}

TEST_F(UpgradeTest, ScriptTextQuotesEveryPath) {
  EXPECT_EQ(AppUpgradeScriptText(QStringLiteral("/opt/my terminal/Zorbenu"),
                                 {QStringLiteral("--keep-clock"), QStringLiteral("it's")},
                                 QStringLiteral("/tmp/Zorbenu_update.sh")),
            QStringLiteral("#!/bin/sh\n"
                           "echo 'AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...'\n"
                           "sleep 5\n"
                           "'/opt/my terminal/Zorbenu' '--keep-clock' 'it'\\''s' &\n"
                           "rm -f '/tmp/Zorbenu_update.sh'\n"));
}

TEST_F(UpgradeTest, QueuedDeliveriesPostponeTheInstallation) {
  FListing = {QStringLiteral("ZORBENU_01_02.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", "new program", 0755}});
  Start();
  FForm->AddDelivery(QStringLiteral("42"), QStringLiteral("P1"), QStringLiteral("1000000001"),
                     QStringLiteral("Novák Ján"), QString(), QStringLiteral("OBED"), 1,
                     QStringLiteral("Rezeň"));
  ASSERT_FALSE(FForm->DeliveryPanels().isEmpty());
  FForm->AppUpgradeTimerTimer();
  ASSERT_TRUE(WaitFor([&] { return FForm->AppUpgradeAvailable(); }));
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("old program"));
  EXPECT_TRUE(FShell.Scripts.isEmpty());

  // Once the panel is dealt with and the terminal idles, it is installed.
  FForm->btnFoodOrderedCancel->click();
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(FShell.Scripts, QStringList{ScriptFile()});
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("new program"));
}

TEST_F(UpgradeTest, UnsafeEntriesRefuseTheWholeZip) {
  CreateWindow();
  const QString outside = QFileInfo(FConfig.AppDir() + QStringLiteral("..")).absoluteFilePath();
  const char* names[] = {"../evil.txt", "data/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                         "C:/evil.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    PrepareUpgrade({{"Zorbenu", "new program", 0755}, {QString::fromLatin1(name), "x", 0644}});
    EXPECT_FALSE(FForm->PerformAppUpgrade());
    ExpectRestored();
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
    EXPECT_TRUE(AppUpgrade->Available());
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("!! Unsafe entry")));
}

TEST_F(UpgradeTest, LinkEntriesRefuseTheZip) {
  CreateWindow();
  PrepareUpgrade({{"Zorbenu", "new program", 0755}, {"link", "/etc/passwd", S_IFLNK | 0777}});
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  ExpectRestored();
  EXPECT_FALSE(QFileInfo::exists(FConfig.AppDir() + QStringLiteral("link")));
}

TEST_F(UpgradeTest, FailedInstallationsKeepTheOldProgram) {
  CreateWindow();
  // Without the program file in the zip.
  PrepareUpgrade({{"Other", "other program", 0755}});
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  ExpectRestored();
  EXPECT_TRUE(AppUpgrade->Available());

  // Not a zip at all.
  FForm->AppUpgradeTimer->stop();
  WriteFile(ZipFile(QStringLiteral("ZORBENU_01_03.zip")), "<html>not a zip</html>");
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  ExpectRestored();
  EXPECT_TRUE(LogText().contains(QStringLiteral("!! Cannot open zip")));

  // The shell cannot start the script: the new program would never be started.
  FForm->AppUpgradeTimer->stop();
  PrepareUpgrade({{"Zorbenu", "new program", 0755}});
  FShell.Accept = false;
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  FShell.Scripts.clear();
  ExpectRestored();
}

TEST_F(UpgradeTest, MissingZipCancelsTheUpgrade) {
  CreateWindow();
  AppUpgrade->SetValues(1, 4, 100, TDateTime());
  AppUpgrade->SetAvailable(true);
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  EXPECT_FALSE(AppUpgrade->Available());
  ExpectRestored();
  EXPECT_TRUE(LogText().contains(QStringLiteral("PerformUpgrade: File \"") +
                                 ZipFile(QStringLiteral("ZORBENU_01_04.zip")) +
                                 QStringLiteral("\" not available, cancelling upgrade.")));
}

TEST_F(UpgradeTest, ZipWithoutUnixModesStillLeavesAStartableProgram) {
  CreateWindow();
  PrepareUpgrade({{"Zorbenu", "new program", 0}});
  EXPECT_TRUE(FForm->PerformAppUpgrade());
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("new program"));
  EXPECT_TRUE(QFile::permissions(ProgramFile) & QFile::ExeOwner);
}

// ---- A pending upgrade is installed only when the terminal idles ----

namespace {
QByteArray ServingDayAnswer(const QString& ACommand) {
  if (ACommand == QLatin1String("canteens"))
    return "<canteens><canteen><code>J2</code><name>J2</name></canteen></canteens>";
  if (ACommand == QLatin1String("meals.menu"))
    return "<meals>"
           "<meal><code>OBED</code><date>2024-05-06</date><minutesStart>660</minutesStart>"
           "<minutesEnd>870</minutesEnd></meal>"
           "<meal><code>OBED</code><date>2024-05-07</date><minutesStart>660</minutesStart>"
           "<minutesEnd>870</minutesEnd></meal></meals>";
  return {};
}
} // namespace

// Midnight with a downloaded upgrade waiting: the new serving day's duties run to their end on
// the objects they started with, and the upgrade is installed afterwards.
TEST_F(UpgradeTest, MidnightWithAPendingUpgradeInstallsAfterTheDuties) {
  FServer.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackReply reply;
    reply.Body = ServingDayAnswer(ARequest.Path.section(QLatin1Char('/'), -1));
    if (reply.Body.isEmpty())
      reply.Body = "<success/>";
    return reply;
  });
  Start();
  ASSERT_EQ(FForm->MealButtons().size(), 2);
  PrepareUpgrade({{"Zorbenu", "new program", 0755}});

  FClock.Set(At(2024, 5, 7, 0, 0));
  FForm->TimeDisplayTimerTimer();
  EXPECT_TRUE(FShell.Scripts.isEmpty());
  EXPECT_TRUE(FForm->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("new program"));
  EXPECT_TRUE(WaitFor([&] { return !FForm->isVisible(); }));
}

// A download that completes while a modal window is up installs nothing under it; the first
// operation after the window closed finds the terminal idle and installs.
TEST_F(UpgradeTest, DownloadFinishedUnderAModalWindowWaitsForItToClose) {
  FListing = {QStringLiteral("ZORBENU_01_02.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", "new program", 0755}});
  CreateWindow();
  bool installedUnderTheWindow = true;
  bool downloaded = false;
  FModals.Expect([&](QWidget* AModal) {
    FForm->AppUpgradeTimerTimer();
    downloaded = WaitFor([&] { return FForm->AppUpgradeAvailable(); });
    installedUnderTheWindow = !FShell.Scripts.isEmpty();
    CloseWindow()(AModal);
  });
  ShowMsgDlg(QStringLiteral("Oznam"), TMsgDlgKind::mkInfo, {TMsgDlgButton::dbOK},
             TMsgDlgButton::dbNone);
  ASSERT_TRUE(downloaded);
  EXPECT_FALSE(installedUnderTheWindow);
  EXPECT_TRUE(FForm->isVisible());
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("old program"));

  FClock.Set(At(2024, 5, 6, 11, 51));
  FForm->TimeDisplayTimerTimer();
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("new program"));
}
