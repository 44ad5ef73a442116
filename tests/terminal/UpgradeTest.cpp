#include "MainFormFixture.h"
#include "UpgradeZip.h"

#include "admin/MsgDlgForm.h"
#include "core/LogUtils.h"
#include "platform/ShellRunner.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/UpgradeFolder.h"
#include "support/EventWait.h"
#include "terminal/AppUpgradeScript.h"
#include "terminal/UpgradeNoticeWindow.h"
#include "terminal/WrapButton.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <openssl/evp.h>

#include <memory>

namespace {

// Records the scripts the upgrade would start instead of running a shell.
class TFakeShellRunner : public TShellRunner {
public:
  // Only records the path and answers Accept; a false answer is how the upgrade sees a shell that
  // could not start the script.
  bool RunScript(const QString& AScriptFile) override {
    Scripts.append(AScriptFile);
    return Accept;
  }
  QStringList Scripts;
  // Cleared by FailedInstallationsKeepTheOldProgram to make the start fail and force the rollback
  // path.
  bool Accept = true;
};

// Points the system's temporary folder at a folder of the test, before the configuration
// (which takes it at creation) exists, and restores it afterwards.
class TTempFolder {
public:
  // FTempDir is declared first, so it is created under the previous temporary folder before TMPDIR
  // is changed. Whether TMPDIR existed is kept, so the destructor unsets it rather than leaving it
  // set to an empty value.
  TTempFolder() : FPrevious(qgetenv("TMPDIR")), FHadPrevious(qEnvironmentVariableIsSet("TMPDIR")) {
    qputenv("TMPDIR", FTempDir.path().toLocal8Bit());
  }
  ~TTempFolder() {
    if (FHadPrevious)
      qputenv("TMPDIR", FPrevious);
    else
      qunsetenv("TMPDIR");
  }
  // The trailing slash lets callers append a file name directly, as in TempDir() +
  // "ZORBENU_01_03.zip".
  QString Path() const { return FTempDir.path() + u'/'; }

private:
  QTemporaryDir FTempDir;
  QByteArray FPrevious;
  bool FHadPrevious;
};

QByteArray ReadFile(const QString& AFileName) {
  QFile file(AFileName);
  // An absent or unreadable file reads as "<missing>", so it never compares equal to an expected
  // empty content.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void WriteFile(const QString& AFileName, const QByteArray& AData) {
  QFile file(AFileName);
  // A failed open records a fatal failure and leaves this helper without writing; the calling test
  // goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// Everything below AFolder as it is: folders, files with their bytes, links with their
// targets; the folders and files named in ASkip are left out.
QMap<QString, QByteArray> Snapshot(const QString& AFolder, const QStringList& ASkip = {}) {
  QMap<QString, QByteArray> entries;
  // The iterator has no FollowSymlinks flag, so it does not descend into a linked folder; such a
  // link is recorded once, with its target.
  QDirIterator it(AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    const QString relative = QDir(AFolder).relativeFilePath(info.filePath());
    // Only the first path component is compared, so naming a folder skips everything below it;
    // "log/today.txt" has first component "log" and is skipped.
    if (ASkip.contains(relative.section(u'/', 0, 0)))
      continue;
    // isSymLink is tested before isDir because QFileInfo::isDir follows links; a link to a folder
    // would otherwise be recorded as "folder".
    if (info.isSymLink())
      entries[relative] = "link:" + info.symLinkTarget().toUtf8();
    else if (info.isDir())
      entries[relative] = "folder";
    else
      entries[relative] = "file:" + ReadFile(info.filePath());
  }
  // QMap keeps its keys sorted, so two snapshots compare equal whatever order the iterator walked
  // in.
  return entries;
}

// An Ed25519 key pair made for the test: the public key as UpgradeKey wants it and a signer.
class TSigningKey {
public:
  // A fresh key pair for each fixture, so only signatures made by this object verify against the
  // UpgradeKey set from PublicBase64.
  TSigningKey() {
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(context);
    EVP_PKEY_keygen(context, &FKey);
    EVP_PKEY_CTX_free(context);
  }
  ~TSigningKey() { EVP_PKEY_free(FKey); }
  // Ed25519 public keys are 32 raw bytes; they are base64-encoded here into the form handed to
  // SetUpgradeKey.
  QString PublicBase64() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    EVP_PKEY_get_raw_public_key(FKey, raw, &size);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(raw), static_cast<int>(size)).toBase64());
  }
  // Ed25519 signs in one pass: the init takes no digest, and EVP_DigestSign covers the whole data,
  // giving a 64-byte signature.
  QByteArray Sign(const QByteArray& AData) const {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, FKey);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(AData.constData()),
                   static_cast<size_t>(AData.size()));
    EVP_MD_CTX_free(context);
    return signature;
  }

private:
  EVP_PKEY* FKey = nullptr;
};

// The zip is built as a file, read back into memory and deleted. An empty result means
// WriteTestZip failed, and callers assert against that.
QByteArray ZipBytes(const QString& AFolder, const QList<TZipEntry>& AEntries) {
  const QString fileName = AFolder + QStringLiteral("built.zip");
  if (!WriteTestZip(fileName, AEntries))
    return {};
  const QByteArray bytes = ReadFile(fileName);
  QFile::remove(fileName);
  return bytes;
}

// The main window with the upgrade module, a fake shell, a program file "Zorbenu" with the
// text "old program" in the program folder, and the upgrade folder served by the loopback
// server (listing FListing with the zip's real size, download FZipBytes or FDownloadStatus,
// "<zip>.sig" FSignature when set).
class UpgradeTest : private TTempFolder, public MainFormTest {
protected:
  // FShell is declared before FShellOverride, so it is already constructed when the override is
  // given it.
  UpgradeTest() : FShellOverride(FShell) {
    FConfig.SetDebugLog(true);
    // The log state is reset and a log opened in the test's own folder, so LogText sees only this
    // test's lines.
    ResetLogFileState();
    OpenLogFile(FDir.filePath(QStringLiteral("test.log")));
    // The global upgrade module and the pause are set back in the destructor, after the window is
    // gone.
    RESTAppUpgrade = &FUpgrade;
    SetAppUpgradePauseMs(0);
    ProgramFile = FConfig.AppDir() + QStringLiteral("Zorbenu");
    WriteFile(ProgramFile, "old program");
    // The owner execute bit is added so the old program is a startable file, as the installed one
    // must also be.
    QFile::setPermissions(ProgramFile, QFile::permissions(ProgramFile) | QFile::ExeOwner);
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) {
      // The command is the last path segment, and the file parameter is fully decoded before it is
      // compared.
      const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
      const QString file =
          QUrlQuery(ARequest.Query()).queryItemValue(QStringLiteral("file"), QUrl::FullyDecoded);
      TLoopbackReply reply;
      if (command == QLatin1String("files")) {
        QString body = QStringLiteral("<folderFiles>");
        // Every listed name gets the same size: the real zip size plus FListedSizeOffset. The
        // WrongSize case uses offset 7, so the listing claims 7 bytes more than the download
        // delivers.
        for (const QString& name : FListing)
          body += QStringLiteral("<file><file>%1</file><size>%2</size><time>2024-05-01 "
                                 "08:00:00</time></file>")
                      .arg(name)
                      .arg(FZipBytes.size() + FListedSizeOffset);
        reply.Body = (body + QStringLiteral("</folderFiles>")).toUtf8();
      } else if (command == QLatin1String("download") && file.endsWith(QLatin1String(".sig"))) {
        // Without a signature set the server answers 404 with an HTML page, not an empty body.
        reply.Status = FSignature.isEmpty() ? 404 : 200;
        reply.ContentType = FSignature.isEmpty() ? "text/html" : "application/octet-stream";
        reply.Body = FSignature.isEmpty() ? QByteArray("<html>none</html>") : FSignature;
      } else if (command == QLatin1String("download")) {
        // Any status other than 200 serves an HTML error page instead of the zip.
        reply.Status = FDownloadStatus;
        reply.ContentType = FDownloadStatus == 200 ? "application/octet-stream" : "text/html";
        reply.Body = FDownloadStatus == 200 ? FZipBytes : QByteArray("<html>error</html>");
      } else {
        // Every other command gets a bare success document.
        reply.Body = QByteArray("<?xml version=\"1.0\"?><success/>");
      }
      return reply;
    });
  }
  ~UpgradeTest() override {
    // The window is destroyed first, so nothing still uses the global module or the limits while
    // they are set back to the defaults other tests expect.
    FForm.reset();
    RESTAppUpgrade = nullptr;
    SetAppUpgradePauseMs(1000);
    SetAppUpgradeLimits(TUpgradeLimits());
  }

  QString TempDir() const { return TTempFolder::Path(); }
  QString UpgradeDir() const { return FConfig.AppDir() + UpgradeFolderName() + u'/'; }
  QString ZipFile(const QString& AName) const { return UpgradeDir() + AName; }
  QString ScriptFile() const { return UpgradeDir() + QStringLiteral("Zorbenu_update.sh"); }
  QString SavedFile() const { return ProgramFile + QStringLiteral(".old"); }
  QString LogText() const { return QString::fromUtf8(ReadFile(LogFileName())); }
  int RequestsFor(const QString& ACommand) const { return Commands().count(ACommand); }
  // The program folder without the upgrade's own folder and the test's log.
  QMap<QString, QByteArray> ProgramFolder() const {
    return Snapshot(FConfig.AppDir(),
                    {UpgradeFolderName(), QStringLiteral("test.log"), QStringLiteral("log")});
  }

  // Version 1.3 found and its zip in the upgrade folder.
  void PrepareUpgrade(const QList<TZipEntry>& AEntries) {
    // Marks version 1.3 as found and pending. Its zip name, ZORBENU_01_03.zip, is the one the
    // installation then looks for.
    AppUpgrade->SetValues(1, 3, 100, TDateTime());
    AppUpgrade->SetAvailable(true);
    // The upgrade folder must exist before the zip can be written into it.
    PrepareUpgradeFolder(FConfig.AppDir());
    ASSERT_TRUE(WriteTestZip(ZipFile(QStringLiteral("ZORBENU_01_03.zip")), AEntries));
  }
  // Runs one check (listing, download, install) to its end: a started script or the next
  // check armed.
  void RunCheck() {
    // Both timers are stopped, so only this direct call to the timer slot runs a check and no
    // timeout fires into it.
    FUpgrade.RequestTimeoutTimer()->stop();
    FForm->AppUpgradeTimer->stop();
    FForm->AppUpgradeTimerTimer();
    // A downloaded zip is installed (or refused) once the terminal idles, after the step.
    ASSERT_TRUE(WaitFor([&] {
      // The check has ended once a script was started (installed), or once nothing is in flight,
      // no timeout is pending and no upgrade is waiting (refused or nothing found).
      return !FShell.Scripts.isEmpty() ||
             (!FUpgrade.InFlight() && !FUpgrade.RequestTimeoutTimer()->isActive() &&
              !FForm->AppUpgradeAvailable());
    }));
  }
  // The old program is in place, nothing was started, and the next check is armed.
  void ExpectRestored() {
    // Together these describe a refused installation: old bytes, no saved copy, no script, the
    // window still shown, and the next check armed.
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
  QByteArray FSignature;
  int FListedSizeOffset = 0;
  int FDownloadStatus = 200;
};

// The install checks the unpacked program's version: FakeProgram("1.02") is refused with "not
// 1.03", and text that cannot run is refused with "did not answer --version".
const QByteArray NewProgram = FakeProgram("1.03");

} // namespace

TEST_F(UpgradeTest, StartArmsTheCheckAndATimedOutUpgradeLeavesTheScreenAlone) {
  Start();
  EXPECT_TRUE(FForm->AppUpgradeTimer->isActive());
  // The periodic check is armed at 11500 ms right from Start.
  EXPECT_EQ(FForm->AppUpgradeTimer->interval(), 11500);
  EXPECT_TRUE(FUpgrade.RESTClient().BaseURL.contains(QString::number(FServer.Port())));

  // A listing that never gets a byte ends after the (here shortened) inactivity limit, and
  // the serving screen is not reloaded for it.
  TSilentListener silent;
  FUpgrade.RESTClient().BaseURL = silent.BaseUrl() + QStringLiteral("/velkor");
  FUpgrade.SetTimeoutMs(300);
  const QStringList before = Commands();
  FForm->AppUpgradeTimerTimer();
  ASSERT_TRUE(WaitFor(
      [&] { return LogText().contains(QStringLiteral("RESTAppUpgrade.Request TIMEOUT")); }));
  // A further 100 ms lets any reload that the timeout might trigger reach the server before
  // Commands is compared.
  QTest::qWait(100);
  EXPECT_EQ(Commands(), before);
  EXPECT_FALSE(LogText().contains(QStringLiteral("frmMain.ReconnectTimer event")));
  EXPECT_FALSE(FUpgrade.IsConnectError());
  EXPECT_FALSE(FUpgrade.RequestTimeoutTimer()->isActive());
}

TEST_F(UpgradeTest, ListingChoosesTheFirstNewerZip) {
  // The program is version 1.0.
  ASSERT_EQ(FConfig.AppVer(), 1u << 16);
  struct TCase {
    QStringList Listing;
    QString Download; // empty: nothing is downloaded
  };
  // The first newer zip in listing order wins, not the highest. In the first case 01_00 is not
  // newer and "1_07" has a single-digit major, so 01_02 is taken before 01_03. A lowercase name is
  // fetched under its uppercase form.
  const TCase cases[] = {
      {{"ZORBENU_01_00.zip", "ZORBENU_1_07.zip", "ZORBENU_01_02.zip", "ZORBENU_01_03.zip",
        "ZORBENU_01_01.zip"},
       "ZORBENU_01_02.zip"},
      {{"zorbenu_01_07.zip"}, "ZORBENU_01_07.zip"},
      {{"ZORBENU_00_99.zip", "ZORBENU_01_00.zip", "readme.txt"}, ""},
      {{}, ""},
  };
  CreateWindow();
  // Every download is answered 404, so each case ends after the listing or the download and
  // nothing is installed.
  FDownloadStatus = 404;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Listing.join(u',').toStdString());
    FListing = c.Listing;
    const int downloads = RequestsFor(QStringLiteral("download"));
    const int listings = RequestsFor(QStringLiteral("files"));
    RunCheck();
    EXPECT_EQ(RequestsFor(QStringLiteral("files")), listings + 1);
    if (c.Download.isEmpty()) {
      EXPECT_EQ(RequestsFor(QStringLiteral("download")), downloads);
      // With no newer zip listed, the next check is not armed.
      EXPECT_FALSE(FForm->AppUpgradeTimer->isActive());
    } else {
      // The refused download arms the next check.
      EXPECT_TRUE(FForm->AppUpgradeTimer->isActive());
      EXPECT_EQ(LastParam(QStringLiteral("download"), QStringLiteral("file")), c.Download);
      EXPECT_EQ(LastParam(QStringLiteral("download"), QStringLiteral("folder")),
                QStringLiteral("update_ZORBENU"));
      // The refused download clears the pending upgrade.
      EXPECT_FALSE(AppUpgrade->Available());
    }
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("  GetFile=True (1.2)")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("  GetFile=True (1.7)")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("  New version NOT available.")));
}

// One archive through the whole upgrade: listing, download, checks, installation.
struct TArchiveCase {
  // Also the test name, through the naming lambda below; it must be unique and made of letters,
  // digits and underscores for gtest.
  const char* Name;
  QList<TZipEntry> Entries;
  enum TTwist {
    Plain,
    PlantedZip,    // another user's zip waits where the terminal used to look; 404 served
    WrongSize,     // the listing names another size
    SignedGood,    // UpgradeKey set, a good signature served
    SignedBad,     // UpgradeKey set, a signature of other bytes
    SignedMissing, // UpgradeKey set, no signature on the server
    KeyUnusable,   // UpgradeKey is no Ed25519 key, a good signature served
    FileLink,      // ports/com3 is a link to a file outside
    FolderLink,    // data is a link to a folder outside
    DamagedLate,   // the last entry's bytes are damaged
    SmallLimit,    // the unpacked size limit is below the archive's
  } Twist = Plain;
  bool Installed = false;
  // Part of the log line that tells why it was refused.
  const char* Reason = "";
};

class UpgradeArchiveTest : public UpgradeTest,
                           public ::testing::WithParamInterface<TArchiveCase> {};

TEST_P(UpgradeArchiveTest, InstallsOnlyAWholeCheckedArchive) {
  const TArchiveCase& c = GetParam();
  // A folder beside the program's, with a file com3 in it. Every case checks that nothing there
  // changes, even where links lead into it.
  QTemporaryDir outside;
  const QString outsideFile = outside.filePath(QStringLiteral("com3"));
  WriteFile(outsideFile, "outside");
  // An existing configuration file, which the Good case replaces and every refused case must leave
  // untouched.
  WriteFile(FConfig.AppDir() + QStringLiteral("Zorbenu.ini"), "[config]\n");
  if (c.Twist == TArchiveCase::FileLink) {
    ASSERT_TRUE(QDir(FConfig.AppDir()).mkdir(QStringLiteral("ports")));
    // The archive's entry ports/com3 would be written through this link onto the outside file.
    ASSERT_TRUE(QFile::link(outsideFile, FConfig.AppDir() + QStringLiteral("ports/com3")));
  }
  if (c.Twist == TArchiveCase::FolderLink) {
    // The program folder's data entry becomes a link to the outside folder, so data/new.txt would
    // land outside.
    ASSERT_TRUE(QFile::link(outside.path(), FConfig.AppDir() + QStringLiteral("data")));
  }
  FListing = {QStringLiteral("ZORBENU_01_03.zip")};
  FZipBytes = ZipBytes(TempDir(), c.Entries);
  ASSERT_FALSE(FZipBytes.isEmpty());
  if (c.Twist == TArchiveCase::DamagedLate) {
    // The entry's text is found in the raw zip bytes; changing one byte there damages only that
    // last entry, while the earlier entries stay intact.
    const qsizetype at = FZipBytes.lastIndexOf("late entry data");
    ASSERT_GT(at, 0);
    FZipBytes[at] = 'L';
  }
  // A zip holding a valid 1.03 program, placed in the test's temporary folder and in the upgrade
  // folder under the listed name. With the download refused, it must be neither installed nor left
  // behind.
  const QByteArray planted = ZipBytes(TempDir(), {{"Zorbenu", FakeProgram("1.03"), 0755}});
  if (c.Twist == TArchiveCase::PlantedZip) {
    WriteFile(TempDir() + QStringLiteral("ZORBENU_01_03.zip"), planted);
    PrepareUpgradeFolder(FConfig.AppDir());
    WriteFile(ZipFile(QStringLiteral("ZORBENU_01_03.zip")), planted);
    FDownloadStatus = 404;
  }
  if (c.Twist == TArchiveCase::WrongSize)
    FListedSizeOffset = 7;
  TSigningKey key;
  // The three signed cases check against this object's key; the signature is only served where one
  // is set.
  if (c.Twist == TArchiveCase::SignedGood || c.Twist == TArchiveCase::SignedBad ||
      c.Twist == TArchiveCase::SignedMissing)
    FConfig.SetUpgradeKey(key.PublicBase64());
  if (c.Twist == TArchiveCase::KeyUnusable)
    FConfig.SetUpgradeKey(QStringLiteral("bm90IGEga2V5"));
  // KeyUnusable also serves a good signature, so the refusal can only come from the key itself.
  if (c.Twist == TArchiveCase::SignedGood || c.Twist == TArchiveCase::KeyUnusable)
    FSignature = key.Sign(FZipBytes);
  if (c.Twist == TArchiveCase::SignedBad)
    FSignature = key.Sign(FZipBytes + "x");
  if (c.Twist == TArchiveCase::SmallLimit) {
    TUpgradeLimits limits;
    // The limit is 4096 bytes while zeros.bin alone unpacks to 100000, so the total check refuses
    // before anything is written.
    limits.MaxTotalBytes = 4096;
    SetAppUpgradeLimits(limits);
  }
  CreateWindow();
  // Both snapshots are taken after the window exists and before the check, so only the check's own
  // effects count.
  const QMap<QString, QByteArray> before = ProgramFolder();
  const QMap<QString, QByteArray> outsideBefore = Snapshot(outside.path());
  RunCheck();

  EXPECT_EQ(Snapshot(outside.path()), outsideBefore);
  if (c.Installed) {
    EXPECT_EQ(FShell.Scripts, QStringList{ScriptFile()});
    EXPECT_EQ(ReadFile(ProgramFile), NewProgram);
    EXPECT_EQ(ReadFile(SavedFile()), QByteArray("old program"));
    // Every file entry (names ending in "/" are folders) must hold the zip's exact bytes in the
    // program folder.
    for (const TZipEntry& entry : c.Entries) {
      if (!entry.Name.endsWith(u'/')) {
        EXPECT_EQ(ReadFile(FConfig.AppDir() + entry.Name), entry.Data) << entry.Name.toStdString();
      }
    }
    // A started script goes with the window closing.
    EXPECT_TRUE(WaitFor([&] { return !FForm->isVisible(); }));
    return;
  }
  EXPECT_TRUE(FShell.Scripts.isEmpty());
  EXPECT_TRUE(FForm->isVisible());
  EXPECT_EQ(ProgramFolder(), before);
  // A refused zip is removed from the upgrade folder, whatever the reason was.
  EXPECT_FALSE(QFile::exists(ZipFile(QStringLiteral("ZORBENU_01_03.zip"))));
  EXPECT_TRUE(LogText().contains(QString::fromUtf8(c.Reason))) << c.Reason;
  // PlantedZip stops here: its download failed rather than its checks, so the version is not
  // refused for the day.
  if (c.Twist == TArchiveCase::PlantedZip)
    return; // a failed download is tried again, as before

  // Refused today: the next check lists but does not fetch it again.
  const int downloads = RequestsFor(QStringLiteral("download"));
  // The download would now succeed, yet the next check must not fetch a version refused the same
  // day.
  FDownloadStatus = 200;
  RunCheck();
  EXPECT_EQ(RequestsFor(QStringLiteral("download")), downloads);
  EXPECT_TRUE(
      LogText().contains(QStringLiteral("  Version 01_03 refused today, not downloaded again: ")));
  EXPECT_EQ(ProgramFolder(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Archives, UpgradeArchiveTest,
    ::testing::Values(
        TArchiveCase{"Good",
                     {{"Zorbenu", NewProgram, 0755},
                      {"Zorbenu.ini", "[config]\nnew=1\n", 0644},
                      {"data/", {}, 0},
                      {"data/readme.txt", "notes", 0644}},
                     TArchiveCase::Plain,
                     true},
        TArchiveCase{"PlantedZip",
                     {{"Zorbenu", NewProgram, 0755}},
                     TArchiveCase::PlantedZip,
                     false,
                     "frmMain.AppUpgradeProc"},
        TArchiveCase{"WrongSize",
                     {{"Zorbenu", NewProgram, 0755}},
                     TArchiveCase::WrongSize,
                     false,
                     "the listing says"},
        TArchiveCase{"SignedGood", {{"Zorbenu", NewProgram, 0755}}, TArchiveCase::SignedGood, true},
        TArchiveCase{"SignedBad",
                     {{"Zorbenu", NewProgram, 0755}},
                     TArchiveCase::SignedBad,
                     false,
                     "the signature does not match the zip"},
        TArchiveCase{"SignedMissing",
                     {{"Zorbenu", NewProgram, 0755}},
                     TArchiveCase::SignedMissing,
                     false,
                     "the signature is missing"},
        TArchiveCase{"KeyUnusable",
                     {{"Zorbenu", NewProgram, 0755}},
                     TArchiveCase::KeyUnusable,
                     false,
                     "UpgradeKey is not an Ed25519 public key"},
        TArchiveCase{"TextProgram",
                     {{"Zorbenu", "just some text", 0755}},
                     TArchiveCase::Plain,
                     false,
                     "did not answer --version"},
        TArchiveCase{"EmptyProgram",
                     {{"Zorbenu", "", 0755}},
                     TArchiveCase::Plain,
                     false,
                     "is not a regular non-empty file"},
        TArchiveCase{"FolderProgram",
                     {{"Zorbenu/", {}, 0}, {"Zorbenu/inner", NewProgram, 0755}},
                     TArchiveCase::Plain,
                     false,
                     "needs a folder where"},
        TArchiveCase{"OtherVersion",
                     {{"Zorbenu", FakeProgram("1.02"), 0755}},
                     TArchiveCase::Plain,
                     false,
                     "not 1.03"},
        TArchiveCase{"NoProgram",
                     {{"Other", NewProgram, 0755}},
                     TArchiveCase::Plain,
                     false,
                     "holds no program file"},
        TArchiveCase{"ThroughFileLink",
                     {{"Zorbenu", NewProgram, 0755}, {"ports/com3", "written through", 0644}},
                     TArchiveCase::FileLink,
                     false,
                     "leads through the link"},
        TArchiveCase{"ThroughFolderLink",
                     {{"Zorbenu", NewProgram, 0755}, {"data/new.txt", "written through", 0644}},
                     TArchiveCase::FolderLink,
                     false,
                     "leads through the link"},
        TArchiveCase{"DamagedLateEntry",
                     {{"Zorbenu", NewProgram, 0755},
                      {"Zorbenu.ini", "[config]\nnew=1\n", 0644},
                      {"late.txt", "late entry data", 0644, true}},
                     TArchiveCase::DamagedLate,
                     false,
                     "Damaged entry \"late.txt\""},
        TArchiveCase{"TooBig",
                     {{"Zorbenu", NewProgram, 0755}, {"zeros.bin", QByteArray(100000, '\0'), 0644}},
                     TArchiveCase::SmallLimit,
                     false,
                     "Zip unpacks to more than 4096 bytes"}),
    [](const ::testing::TestParamInfo<TArchiveCase>& AInfo) {
      // gtest appends this name to the suite name, as in
      // Archives/UpgradeArchiveTest.InstallsOnlyAWholeCheckedArchive/Good.
      return std::string(AInfo.param.Name);
    });

TEST_F(UpgradeTest, UpgradeFolderIsPrivate) {
  const QString folder = PrepareUpgradeFolder(FConfig.AppDir());
  EXPECT_EQ(folder, UpgradeDir());
  // No group or other bits at all may be set on the upgrade folder.
  EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
            QFile::Permissions());
  // A loose mode is tightened; a link in its place is refused.
  QFile::setPermissions(folder, QFile::permissions(folder) | QFile::WriteOther);
  // Preparing again tightens a loosened mode rather than failing.
  PrepareUpgradeFolder(FConfig.AppDir());
  EXPECT_FALSE(QFile::permissions(folder) & QFile::WriteOther);
  QTemporaryDir elsewhere;
  ASSERT_TRUE(QDir(folder).removeRecursively());
  // A link standing where the upgrade folder belongs makes PrepareUpgradeFolder throw instead of
  // using the link.
  ASSERT_TRUE(QFile::link(elsewhere.path(), FConfig.AppDir() + UpgradeFolderName()));
  EXPECT_THROW(PrepareUpgradeFolder(FConfig.AppDir()), EZorbenuError);

  // With the link there the upgrade does nothing at all.
  FListing = {QStringLiteral("ZORBENU_01_03.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", NewProgram, 0755}});
  CreateWindow();
  RunCheck();
  // With the folder refused, the check stops before any download, and the link's target stays
  // empty.
  EXPECT_EQ(RequestsFor(QStringLiteral("download")), 0);
  EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
  EXPECT_TRUE(LogText().contains(QStringLiteral("!! Unsafe upgrade folder")));
}

TEST_F(UpgradeTest, QueuedDeliveriesPostponeTheInstallation) {
  FListing = {QStringLiteral("ZORBENU_01_03.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", NewProgram, 0755}});
  Start();
  // A queued delivery panel means the terminal is busy, so the downloaded upgrade must wait.
  FForm->AddDelivery(QStringLiteral("42"), QStringLiteral("P1"), QStringLiteral("1000000001"),
                     QStringLiteral("Novák Ján"), QString(), QStringLiteral("OBED"), 1,
                     QStringLiteral("Rezeň"));
  ASSERT_FALSE(FForm->DeliveryPanels().isEmpty());
  FForm->AppUpgradeTimerTimer();
  // AppUpgradeAvailable turns true once the zip is downloaded, while nothing is installed yet.
  ASSERT_TRUE(WaitFor([&] { return FForm->AppUpgradeAvailable(); }));
  EXPECT_EQ(ReadFile(ProgramFile), QByteArray("old program"));
  EXPECT_TRUE(FShell.Scripts.isEmpty());

  // Once the panel is dealt with and the terminal idles, it is installed.
  FForm->btnFoodOrderedCancel->click();
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(FShell.Scripts, QStringList{ScriptFile()});
  EXPECT_EQ(ReadFile(ProgramFile), NewProgram);
}

TEST_F(UpgradeTest, UnsafeEntriesRefuseTheWholeZip) {
  CreateWindow();
  const QString outside = QFileInfo(FConfig.AppDir() + QStringLiteral("..")).absoluteFilePath();
  // ":" begins a Qt resource path, which Qt's path joining takes for an absolute one.
  const char* names[] = {"../evil.txt", "data/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                         "C:/evil.txt", ".upgrade/Zorbenu_update.sh", ":evil.txt"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // Each name is paired with a valid program, so the refusal comes only from that entry's path.
    // PerformAppUpgrade is called directly on the prepared zip, skipping the download.
    PrepareUpgrade({{"Zorbenu", NewProgram, 0755}, {QString::fromLatin1(name), "x", 0644}});
    EXPECT_FALSE(FForm->PerformAppUpgrade());
    ExpectRestored();
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
    // Checked relative to the current folder, where a ":" name taken as a resource path would not
    // land but a plain relative write would.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral(":evil.txt"))));
    EXPECT_FALSE(QFile::exists(ScriptFile()));
    // The refused zip also clears the pending upgrade, so it is not retried at once.
    EXPECT_FALSE(AppUpgrade->Available());
  }
  EXPECT_TRUE(LogText().contains(QStringLiteral("Unsafe entry")));
}

TEST_F(UpgradeTest, LinkEntriesRefuseTheZip) {
  CreateWindow();
  // S_IFLNK in the mode makes the entry a symbolic link whose target is its data, /etc/passwd.
  PrepareUpgrade({{"Zorbenu", NewProgram, 0755}, {"link", "/etc/passwd", S_IFLNK | 0777}});
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  ExpectRestored();
  EXPECT_FALSE(QFileInfo::exists(FConfig.AppDir() + QStringLiteral("link")));
}

TEST_F(UpgradeTest, FailedInstallationsKeepTheOldProgram) {
  CreateWindow();
  // Not a zip at all.
  PrepareUpgrade({});
  // The listed zip's bytes are replaced with an HTML page, which cannot be opened as a zip.
  WriteFile(ZipFile(QStringLiteral("ZORBENU_01_03.zip")), "<html>not a zip</html>");
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  ExpectRestored();
  EXPECT_TRUE(LogText().contains(QStringLiteral("Cannot open zip")));

  // The shell cannot start the script: the new program would never be started, and every
  // file the zip had already moved in is put back.
  FForm->AppUpgradeTimer->stop();
  // The configuration is written before the snapshot, so restoring it to its old content is part
  // of the comparison.
  WriteFile(FConfig.AppDir() + QStringLiteral("Zorbenu.ini"), "[config]\n");
  const QMap<QString, QByteArray> before = ProgramFolder();
  PrepareUpgrade({{"Zorbenu", NewProgram, 0755},
                  {"Zorbenu.ini", "[config]\nnew=1\n", 0644},
                  {"data/readme.txt", "notes", 0644}});
  FShell.Accept = false;
  EXPECT_FALSE(FForm->PerformAppUpgrade());
  // The failed start was recorded in Scripts; clearing it lets ExpectRestored check the rest of
  // the restored state.
  FShell.Scripts.clear();
  ExpectRestored();
  // The whole folder must match: the program, Zorbenu.ini and the absence of data/readme.txt.
  EXPECT_EQ(ProgramFolder(), before);
}

TEST_F(UpgradeTest, MissingZipCancelsTheUpgrade) {
  CreateWindow();
  // Version 1.4 is marked pending without its zip ever having been written.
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
  // Mode 0 means the entry carries no Unix mode; the installed program must still get the owner
  // execute bit.
  PrepareUpgrade({{"Zorbenu", NewProgram, 0}});
  EXPECT_TRUE(FForm->PerformAppUpgrade());
  EXPECT_EQ(ReadFile(ProgramFile), NewProgram);
  EXPECT_TRUE(QFile::permissions(ProgramFile) & QFile::ExeOwner);
}

TEST_F(UpgradeTest, RolledBackVersionIsNotFetchedAgainThatDay) {
  // The restart script left its mark: version 1.03 ended with status 1.
  const QString folder = PrepareUpgradeFolder(FConfig.AppDir());
  // The mark holds the version and the new program's exit status, and is read and removed at the
  // next check.
  WriteFile(folder + TUpgradeRefusals::RollbackMarkName(), "01_03 1\n");
  FListing = {QStringLiteral("ZORBENU_01_03.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", NewProgram, 0755}});
  CreateWindow();
  RunCheck();
  EXPECT_EQ(RequestsFor(QStringLiteral("download")), 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral(
      "!! Upgrade to 01_03 rolled back: the new program ended with status 1 within 30 s")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("  Version 01_03 refused today")));
  EXPECT_FALSE(QFile::exists(folder + TUpgradeRefusals::RollbackMarkName()));

  // The next day it is tried again.
  FClock.Advance(1);
  RunCheck();
  EXPECT_EQ(RequestsFor(QStringLiteral("download")), 1);
}

// The generated restart script, run for real with stand-in programs in a temporary folder
// and short limits.
TEST(UpgradeScriptTest, NewProgramThatFailsSoonIsRolledBack) {
  struct TCase {
    const char* Name;
    QByteArray NewProgramBody;
    bool RolledBack;
    const char* Status;
  };
  const TCase cases[] = {
      {"exits 1", "exit 1", true, "1"},
      {"crashes", "kill -SEGV $$", true, "139"},
      {"ends normally", "exit 0", false, ""},
      {"keeps running", "sleep 4", false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    // A folder name with a space checks that every path in the script is quoted.
    const QString program = dir.filePath(QStringLiteral("my terminal/Zorbenu"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("my terminal")));
    const QString saved = program + QStringLiteral(".old");
    const QString record = dir.filePath(QStringLiteral("record.txt"));
    WriteFile(program, "#!/bin/sh\n" + c.NewProgramBody + "\n");
    // The old program records how it was started.
    WriteFile(saved, "#!/bin/sh\necho \"old $*\" >> '" + record.toUtf8() +
                         "'\n[ \"$1\" = --upgrade-notice ] && exec sleep 20\nexit 0\n");
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QFile::setPermissions(saved, QFile::permissions(saved) | QFile::ExeOwner);

    TAppUpgradeScript script;
    script.ProgramFile = program;
    script.Arguments = {QStringLiteral("--keep-clock")};
    script.SavedFile = saved;
    script.ScriptFile = dir.filePath(QStringLiteral("Zorbenu_update.sh"));
    script.Version = QStringLiteral("01_03");
    script.RollbackMarkFile = dir.filePath(QStringLiteral("rolled-back"));
    // No wait before the new program starts, and a 3 s watch. "exit 1" and the crash end inside
    // it. "sleep 4" outlasts it, and "exit 0" ends with status 0, so neither is rolled back.
    script.WaitSeconds = 0;
    script.WatchSeconds = 3;
    WriteFile(script.ScriptFile, AppUpgradeScriptText(script).toLocal8Bit());

    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {script.ScriptFile});
    // The shell's 10 s limit covers the 3 s watch plus starting the programs.
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(shell.readAllStandardOutput(),
              QByteArray("AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...\n"));
    EXPECT_FALSE(QFile::exists(script.ScriptFile));
    // The background programs get 300 ms to append their lines to the record before it is read.
    QTest::qWait(300);
    const QByteArray started = ReadFile(record);
    // The notice was shown meanwhile in every case.
    EXPECT_TRUE(started.startsWith("old --upgrade-notice\n")) << started.constData();
    if (c.RolledBack) {
      // After a rollback the program file holds the old program again, and the saved copy is gone.
      EXPECT_EQ(ReadFile(program).left(20), QByteArray("#!/bin/sh\necho \"old "));
      EXPECT_FALSE(QFile::exists(saved));
      // A crash reports 139, the shell's 128 plus the signal number of SIGSEGV.
      EXPECT_EQ(ReadFile(script.RollbackMarkFile), QByteArray("01_03 ") + c.Status + "\n");
      // The old program is started again with the arguments the new one was given.
      EXPECT_TRUE(started.contains("old --keep-clock\n")) << started.constData();
    } else {
      EXPECT_EQ(ReadFile(program), "#!/bin/sh\n" + c.NewProgramBody + "\n");
      EXPECT_TRUE(QFile::exists(saved));
      EXPECT_FALSE(QFile::exists(script.RollbackMarkFile));
      EXPECT_FALSE(started.contains("old --keep-clock"));
    }
  }
}

// Each path and argument is single-quoted, and an embedded quote becomes '\'' — so it's becomes
// 'it'\''s'.
TEST(UpgradeScriptTest, ScriptTextQuotesEveryPath) {
  TAppUpgradeScript script;
  script.ProgramFile = QStringLiteral("/opt/my terminal/Zorbenu");
  script.Arguments = {QStringLiteral("--keep-clock"), QStringLiteral("it's")};
  script.SavedFile = QStringLiteral("/opt/my terminal/Zorbenu.old");
  script.ScriptFile = QStringLiteral("/opt/my terminal/.upgrade/Zorbenu_update.sh");
  script.Version = QStringLiteral("01_03");
  script.RollbackMarkFile = QStringLiteral("/opt/my terminal/.upgrade/rolled-back");
  const QString text = AppUpgradeScriptText(script);
  EXPECT_TRUE(text.startsWith(
      QStringLiteral("#!/bin/sh\necho 'AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...'\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("'/opt/my terminal/Zorbenu.old' --upgrade-notice &\n")));
  // Left at their defaults, the waits appear as sleep 5 and a watch limit of 30 s.
  EXPECT_TRUE(text.contains(QStringLiteral("sleep 5\n")));
  EXPECT_TRUE(
      text.contains(QStringLiteral("'/opt/my terminal/Zorbenu' '--keep-clock' 'it'\\''s'")));
  EXPECT_TRUE(text.contains(QStringLiteral("-lt 30 ]")));
  EXPECT_TRUE(
      text.endsWith(QStringLiteral("rm -f '/opt/my terminal/.upgrade/Zorbenu_update.sh'\n")));
}

TEST(UpgradeNoticeTest, ShowsTheUpgradeTextFramelessOverEverything) {
  TUpgradeNoticeWindow window;
  window.show();
  const auto* label = window.findChild<QLabel*>(QStringLiteral("lblUpgradeNotice"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE..."));
  EXPECT_TRUE(label->isVisible());
  EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(TUpgradeNoticeWindow::Switch(), QStringLiteral("--upgrade-notice"));
}

// ---- A pending upgrade is installed only when the terminal idles ----

namespace {
// Only the canteen list and two OBED periods on consecutive days carry data; the handler below
// answers every other command with success.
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
  PrepareUpgrade({{"Zorbenu", NewProgram, 0755}});

  // Midnight of the second period's day. The tick starts the new day's duties, yet right after it
  // no script has run and the window is still shown.
  FClock.Set(At(2024, 5, 7, 0, 0));
  FForm->TimeDisplayTimerTimer();
  EXPECT_TRUE(FShell.Scripts.isEmpty());
  EXPECT_TRUE(FForm->isVisible());
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(ReadFile(ProgramFile), NewProgram);
  EXPECT_TRUE(WaitFor([&] { return !FForm->isVisible(); }));
}

// A download that completes while a modal window is up installs nothing under it; the first
// operation after the window closed finds the terminal idle and installs.
TEST_F(UpgradeTest, DownloadFinishedUnderAModalWindowWaitsForItToClose) {
  FListing = {QStringLiteral("ZORBENU_01_03.zip")};
  FZipBytes = ZipBytes(TempDir(), {{"Zorbenu", NewProgram, 0755}});
  CreateWindow();
  bool installedUnderTheWindow = true;
  bool downloaded = false;
  // Runs while the modal dialog is open: it triggers a check, waits for the download, notes
  // whether a script started under the dialog, then closes the dialog.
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

  // With the clock moved on, this tick is the first operation after the dialog closed; it finds
  // the terminal idle and installs the waiting upgrade.
  FClock.Set(At(2024, 5, 6, 11, 51));
  FForm->TimeDisplayTimerTimer();
  ASSERT_TRUE(WaitFor([&] { return !FShell.Scripts.isEmpty(); }));
  EXPECT_EQ(ReadFile(ProgramFile), NewProgram);
}
