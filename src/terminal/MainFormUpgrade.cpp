// Self-upgrade: some seconds after every initialisation the terminal lists the server's
// upgrade folder, downloads the zip of a newer version (and its signature when UpgradeKey is
// set) into its private upgrade folder, unpacks and checks it whole in a staging folder,
// moves it into the program folder and restarts through a generated script. Whatever fails
// before the script runs puts the old program file back; a version that fails any check is
// not downloaded again that day.
#include "terminal/AppUpgradeScript.h"
#include "terminal/MainForm.h"

#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "platform/ShellRunner.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/UpgradeFolder.h"
#include "server/UpgradeSignature.h"
#include "server/UpgradeStaging.h"
#include "serving/OperationQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
int PauseMs = 1000;
TUpgradeLimits Limits;

QString ShellQuoted(const QString& AText) {
  QString text = AText;
  return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// The paths the upgrade works with, from the configuration and the record.
struct TUpgradePaths {
  QString ProgramFile;
  QString SavedFile;
  QString Folder;
  QString ZipFile;
  QString SignatureFile;
  QString ScriptFile;
};

// Prepares the private upgrade folder; raises EZorbenuError when it is not safe.
TUpgradePaths UpgradePaths() {
  const QFileInfo program(Config->ProgramFile());
  TUpgradePaths paths;
  paths.ProgramFile = Config->AppDir() + program.fileName();
  paths.SavedFile = paths.ProgramFile + QStringLiteral(".old");
  paths.Folder = PrepareUpgradeFolder(Config->AppDir());
  paths.ZipFile = paths.Folder + AppUpgrade->ZipFileName();
  paths.SignatureFile = paths.ZipFile + QStringLiteral(".sig");
  paths.ScriptFile = paths.Folder + program.completeBaseName() + QStringLiteral("_update.sh");
  return paths;
}

QString ErrorText(const std::exception& E) {
  if (const auto* error = dynamic_cast<const EZorbenuError*>(&E))
    return error->Message();
  return QString::fromUtf8(E.what());
}

// The paths with the private folder ready; false (logged) when the folder is not safe.
bool PreparePaths(TUpgradePaths& APaths) {
  try {
    APaths = UpgradePaths();
    return true;
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
    return false;
  }
}

// Ends the request in flight and takes its answer (a download is written to its file);
// false (logged) when the answer could not be read or written.
bool TakeUpgradeResponse() {
  RESTAppUpgrade->RequestTimeoutTimer()->stop();
  try {
    RESTAppUpgrade->GetResponse();
    return true;
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
    return false;
  }
}

QString VersionText(int AMajor, int AMinor) {
  return QStringLiteral("%1_%2")
      .arg(AMajor, 2, 10, QLatin1Char('0'))
      .arg(AMinor, 2, 10, QLatin1Char('0'));
}

// Size of a regular file, never through a link; -1 when there is none.
qint64 RegularFileSize(const QString& AFileName) {
  struct stat info {};
  if (::lstat(QFile::encodeName(AFileName).constData(), &info) != 0 || !S_ISREG(info.st_mode))
    return -1;
  return info.st_size;
}

void RemoveFile(const QString& AFileName) {
  ::unlink(QFile::encodeName(AFileName).constData());
}

// Writes a new file that nobody else can have prepared: an old one is removed first and the
// new one created exclusively, never through a link.
void WriteNewFile(const QString& AFileName, const QByteArray& AData, mode_t AMode) {
  RemoveFile(AFileName);
  const int fd = ::open(QFile::encodeName(AFileName).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, AMode);
  const bool ok =
      fd >= 0 && ::write(fd, AData.constData(), static_cast<size_t>(AData.size())) == AData.size();
  if (fd >= 0)
    ::close(fd);
  if (!ok)
    throw EZorbenuError(QStringLiteral("Cannot write file '%1'").arg(AFileName));
}

// Records that the version of the record failed a check today and lets go of its zip.
void RefuseUpgrade(const TUpgradePaths& APaths, const QString& AReason) {
  const QString version = VersionText(AppUpgrade->VersionMajor(), AppUpgrade->VersionMinor());
  WriteDebugLog(QStringLiteral("!! Upgrade ") + version + QStringLiteral(" refused for today: ") +
                AReason);
  TUpgradeRefusals(APaths.Folder).Refuse(version, Date(), AReason);
  AppUpgrade->SetAvailable(false);
  RemoveFile(APaths.ZipFile);
  RemoveFile(APaths.SignatureFile);
}
} // namespace

QString AppUpgradeScriptText(const TAppUpgradeScript& AScript) {
  QString start = ShellQuoted(AScript.ProgramFile);
  for (const QString& argument : AScript.Arguments)
    start += u' ' + ShellQuoted(argument);
  const QString watch = ShellQuoted(AScript.ScriptFile + QStringLiteral(".status"));
  QString text = QStringLiteral("#!/bin/sh\n"
                                "echo 'AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...'\n");
  text += ShellQuoted(AScript.SavedFile) + QStringLiteral(" --upgrade-notice &\n"
                                                          "notice=$!\n");
  text += QStringLiteral("sleep %1\n").arg(AScript.WaitSeconds);
  // The new program runs in a subshell that reports its exit status while it is watched.
  text += QStringLiteral("watch=") + watch + u'\n';
  text += QStringLiteral(": > \"$watch\"\n"
                         "( ") +
          start +
          QStringLiteral("; status=$?; [ -e \"$watch\" ] && echo \"$status\" > \"$watch\" ) &\n");
  text += QStringLiteral("elapsed=0\n"
                         "status=\n"
                         "while [ \"$elapsed\" -lt %1 ]; do\n"
                         "  sleep 1\n"
                         "  elapsed=$((elapsed + 1))\n"
                         "  [ \"$elapsed\" -eq 2 ] && kill \"$notice\" 2>/dev/null\n"
                         "  status=$(cat \"$watch\" 2>/dev/null)\n"
                         "  [ -n \"$status\" ] && break\n"
                         "done\n"
                         "kill \"$notice\" 2>/dev/null\n"
                         "rm -f \"$watch\"\n")
              .arg(AScript.WatchSeconds);
  // An error or a crash soon after the start: the old program comes back.
  text += QStringLiteral("if [ -n \"$status\" ] && [ \"$status\" != 0 ]; then\n"
                         "  mv -f ") +
          ShellQuoted(AScript.SavedFile) + u' ' + ShellQuoted(AScript.ProgramFile) + u'\n';
  text += QStringLiteral("  echo ") + ShellQuoted(AScript.Version) +
          QStringLiteral(" \"$status\" > ") + ShellQuoted(AScript.RollbackMarkFile) + u'\n';
  text += QStringLiteral("  ") + start +
          QStringLiteral(" &\n"
                         "fi\n");
  text += QStringLiteral("rm -f ") + ShellQuoted(AScript.ScriptFile) + u'\n';
  return text;
}

void SetAppUpgradePauseMs(int AMs) {
  PauseMs = AMs;
}

void SetAppUpgradeLimits(const TUpgradeLimits& ALimits) {
  Limits = ALimits;
}

bool TfrmMain::AppUpgradeAvailable() const {
  return AppUpgrade && AppUpgrade->Available();
}

void TfrmMain::StartAppUpgradeTimer() {
  StopAppUpgradeTimer();
  AppUpgradeTimer->start();
}

void TfrmMain::StopAppUpgradeTimer() {
  if (AppUpgradeTimer->isActive())
    AppUpgradeTimer->stop();
}

void TfrmMain::AppUpgradeTimerTimer() {
  StopAppUpgradeTimer();
  RunOperation(TOperationKind::UpgradeStep, [this] { AppUpgradeCheck(); });
}

void TfrmMain::AppUpgradeCheck() {
  WriteDebugLog(QStringLiteral("frmMain.AppUpgradeCheck"));
  if (!RESTAppUpgrade || !Config)
    return;
  // A download still running finishes; it is not replaced by a new listing.
  if (RESTAppUpgrade->InFlight())
    return;
  try {
    const QString rolledBack =
        TUpgradeRefusals(PrepareUpgradeFolder(Config->AppDir())).TakeRollbackMark(Date());
    if (!rolledBack.isEmpty())
      WriteDebugLog(QStringLiteral("!! ") + rolledBack);
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
  }
  // Each completion is a step of its own, run when no other operation does.
  RESTAppUpgrade->RequestFileList([this] {
    RunOperation(TOperationKind::UpgradeStep, [this] { AppUpgradeFileListAvailable(); });
  });
}

void TfrmMain::AppUpgradeFileListAvailable() {
  RESTAppUpgrade->RequestTimeoutTimer()->stop();
  WriteDebugLog(QStringLiteral("frmMain.AppUpgradeFileListAvailable"));
  try {
    RESTAppUpgrade->GetResponse();
  } catch (const std::exception& e) {
    // A listing that cannot be read is no listing; the next initialisation asks again.
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
    return;
  }
  if (RESTAppUpgrade->RESTResponse().StatusCode != 200 || !FolderFiles || !AppUpgrade || !Config ||
      FolderFiles->Count() == 0)
    return;
  QString folder;
  try {
    folder = PrepareUpgradeFolder(Config->AppDir());
  } catch (const std::exception& e) {
    // Without a private folder there is nowhere safe to put a zip.
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
    return;
  }
  const TUpgradeRefusals refusals(folder);
  const int index =
      FirstNewerUpgradeIndex(*FolderFiles, Config->AppVer(), [&refusals](int AMajor, int AMinor) {
        const QString version = VersionText(AMajor, AMinor);
        const QString reason = refusals.Reason(version, Date());
        if (reason.isEmpty())
          return false;
        WriteDebugLog(QStringLiteral("  Version ") + version +
                      QStringLiteral(" refused today, not downloaded again: ") + reason);
        return true;
      });
  if (index < 0) {
    WriteDebugLog(QStringLiteral("  New version NOT available."));
    return;
  }
  const TFolderFileItem* item = FolderFiles->Items(index);
  int major = 0;
  int minor = 0;
  UpgradeFileVersion(item->FileName, major, minor);
  AppUpgrade->SetValues(major, minor, item->Size, item->Time);
  WriteDebugLog(QStringLiteral("  GetFile=True (%1.%2)").arg(major).arg(minor));
  AppUpgradeGetFile();
}

void TfrmMain::AppUpgradeGetFile() {
  const QString zipName = AppUpgrade->ZipFileName();
  WriteDebugLog(QStringLiteral("frmMain.AppUpgradeGetFile (") + zipName + u')');
  TUpgradePaths paths;
  if (!PreparePaths(paths))
    return;
  // Whatever an earlier attempt left can never pass for this download.
  RemoveFile(paths.ZipFile);
  RemoveFile(paths.SignatureFile);
  RESTAppUpgrade->SetMaxBodyBytes(AppUpgrade->ZipSize() + TRESTAppUpgrade::DownloadSizeMargin);
  const auto download = [this](const QString& AFile, const QString& ATarget,
                               TRequestCompleted ADone) {
    RESTAppUpgrade->SetUpgradeFileName(ATarget);
    TRESTParams params;
    params.AddPair(QStringLiteral("folder"), TRESTAppUpgrade::DownloadFolder());
    params.AddPair(QStringLiteral("file"), AFile);
    RESTAppUpgrade->Request(QStringLiteral("download"), std::move(ADone), params);
  };
  const auto zip = [this, download, zipName, paths] {
    download(zipName, paths.ZipFile, [this] {
      RunOperation(TOperationKind::UpgradeStep, [this] { AppUpgradeProc(); });
    });
  };
  if (Config->UpgradeKey().isEmpty()) {
    zip();
    return;
  }
  // Signed upgrades: the signature first, from the same folder, then the zip.
  // A missing signature leaves no file, which the zip's check then refuses.
  download(zipName + QStringLiteral(".sig"), paths.SignatureFile, [this, zip] {
    RunOperation(TOperationKind::UpgradeStep, [zip] {
      TakeUpgradeResponse();
      zip();
    });
  });
}

void TfrmMain::AppUpgradeProc() {
  WriteDebugLog(QStringLiteral("frmMain.AppUpgradeProc"));
  // A zip that was not written whole counts as missing and the check runs again.
  const bool written = TakeUpgradeResponse();
  TUpgradePaths paths;
  if (!Config || !AppUpgrade || !PreparePaths(paths))
    return;
  const qint64 size = RegularFileSize(paths.ZipFile);
  if (!written || RESTAppUpgrade->RESTResponse().StatusCode != 200 || size < 0) {
    RemoveFile(paths.ZipFile);
    StartAppUpgradeTimer();
    return;
  }
  QString refusal;
  if (size != AppUpgrade->ZipSize()) {
    refusal = QStringLiteral("downloaded %1 bytes, the listing says %2")
                  .arg(size)
                  .arg(AppUpgrade->ZipSize());
  } else if (!Config->UpgradeKey().isEmpty()) {
    QFile zip(paths.ZipFile);
    QString reason;
    if (!zip.open(QIODevice::ReadOnly) ||
        !VerifyUpgradeSignature(zip.readAll(), ReadUpgradeFolderFile(paths.SignatureFile),
                                Config->UpgradeKey(), reason))
      refusal = reason.isEmpty() ? QStringLiteral("the zip cannot be read") : reason;
  }
  if (!refusal.isEmpty()) {
    RefuseUpgrade(paths, refusal);
    StartAppUpgradeTimer();
    return;
  }
  // Installed once this step has ended and the terminal idles (InstallPendingUpgrade).
  AppUpgrade->SetAvailable(true);
}

bool TfrmMain::PerformAppUpgrade() {
  WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade"));
  if (!Config || !AppUpgrade)
    return false;
  TUpgradePaths paths;
  if (!PreparePaths(paths)) {
    AppUpgrade->SetAvailable(false);
    StartAppUpgradeTimer();
    return false;
  }
  bool restore = true;
  bool renamed = false;
  QString refusal;
  // Kept to the end: a failure after the entries moved in puts every file back.
  std::unique_ptr<TUpgradeStaging> staging;
  try {
    if (RegularFileSize(paths.ZipFile) < 0) {
      WriteDebugLog(QStringLiteral("PerformUpgrade: File \"") + paths.ZipFile +
                    QStringLiteral("\" not available, cancelling upgrade."));
      AppUpgrade->SetAvailable(false);
      StartAppUpgradeTimer();
    } else {
      // Unpacked and checked whole before anything in the program folder changes.
      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Unzipping..."));
      staging = std::make_unique<TUpgradeStaging>(paths.ZipFile, Config->AppDir(), Limits);
      staging->CheckProgram(QFileInfo(paths.ProgramFile).fileName(), AppUpgrade->VersionMajor(),
                            AppUpgrade->VersionMinor());

      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Renaming EXE"));
      RemoveFile(paths.SavedFile);
      renamed = ::rename(QFile::encodeName(paths.ProgramFile).constData(),
                         QFile::encodeName(paths.SavedFile).constData()) == 0;
      staging->Install();
      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Unzipping done, pause for 1 sec"));
      if (PauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(PauseMs));

      if (RegularFileSize(paths.ProgramFile) > 0) {
        WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Creating file \"") +
                      paths.ScriptFile + u'"');
        TAppUpgradeScript script;
        script.ProgramFile = paths.ProgramFile;
        script.Arguments = QCoreApplication::arguments().mid(1);
        script.SavedFile = paths.SavedFile;
        script.ScriptFile = paths.ScriptFile;
        script.Version = VersionText(AppUpgrade->VersionMajor(), AppUpgrade->VersionMinor());
        script.RollbackMarkFile = paths.Folder + TUpgradeRefusals::RollbackMarkName();
        WriteNewFile(paths.ScriptFile, AppUpgradeScriptText(script).toLocal8Bit(), 0700);

        WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Launching update command"));
        // Closing without a running script would leave nobody to start the new program.
        if (!ShellRunner().RunScript(paths.ScriptFile))
          throw EZorbenuError(QStringLiteral("Cannot start '%1'").arg(paths.ScriptFile));
        restore = false;
        // Whoever called this still has to return: the window closes from the event loop.
        CloseLater();
        return true;
      }
      refusal = QStringLiteral("no program file after unpacking");
    }
  } catch (const std::exception& e) {
    refusal = ErrorText(e);
  }

  if (restore) {
    if (!refusal.isEmpty())
      RefuseUpgrade(paths, refusal);
    WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Restoring previous version"));
    if (staging)
      staging->Undo();
    // The saved program is the one known to run: it replaces whatever is left under its
    // name, a file cut off half way included.
    if (renamed && RegularFileSize(paths.SavedFile) >= 0) {
      RemoveFile(paths.ProgramFile);
      ::rename(QFile::encodeName(paths.SavedFile).constData(),
               QFile::encodeName(paths.ProgramFile).constData());
    }
    StartAppUpgradeTimer();
  }
  return false;
}
