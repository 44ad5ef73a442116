// Self-upgrade: some seconds after every initialisation the terminal lists the server's
// upgrade folder, downloads the zip of a newer version, unpacks it over the program folder
// and restarts through a generated script. Whatever fails before the script runs puts the
// old program file back.
#include "terminal/AppUpgradeScript.h"
#include "terminal/MainForm.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "platform/ShellRunner.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/UpgradeArchive.h"
#include "serving/OperationQueue.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace {
int PauseMs = 1000;

QString ShellQuoted(const QString& AText) {
  QString text = AText;
  return u'\'' + text.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

// The paths the upgrade works with, from the configuration and the record.
struct TUpgradePaths {
  QString ProgramFile;
  QString SavedFile;
  QString ZipFile;
  QString ScriptFile;
};

TUpgradePaths UpgradePaths() {
  const QFileInfo program(Config->ProgramFile());
  TUpgradePaths paths;
  paths.ProgramFile = Config->AppDir() + program.fileName();
  paths.SavedFile = paths.ProgramFile + QStringLiteral(".old");
  paths.ZipFile = Config->TempDir() + AppUpgrade->ZipFileName();
  paths.ScriptFile = Config->TempDir() + program.completeBaseName() + QStringLiteral("_update.sh");
  return paths;
}

QString ErrorText(const std::exception& E) {
  if (const auto* error = dynamic_cast<const EZorbenuError*>(&E))
    return error->Message();
  return QString::fromUtf8(E.what());
}
} // namespace

QString AppUpgradeScriptText(const QString& AProgramFile, const QStringList& AArguments,
                             const QString& AScriptFile) {
  QString start = ShellQuoted(AProgramFile);
  for (const QString& argument : AArguments)
    start += u' ' + ShellQuoted(argument);
  return QStringLiteral("#!/bin/sh\n"
                        "echo 'AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...'\n"
                        "sleep 5\n") +
         start + QStringLiteral(" &\n") + QStringLiteral("rm -f ") + ShellQuoted(AScriptFile) +
         u'\n';
}

void SetAppUpgradePauseMs(int AMs) {
  PauseMs = AMs;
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
  // Each completion is a step of its own, run when no other operation does.
  if (RESTAppUpgrade)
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
  const int index = FirstNewerUpgradeIndex(*FolderFiles, Config->AppVer());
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
  RESTAppUpgrade->SetUpgradeFileName(Config->TempDir() + zipName);
  TRESTParams params;
  params.AddPair(QStringLiteral("folder"), TRESTAppUpgrade::DownloadFolder());
  params.AddPair(QStringLiteral("file"), zipName);
  RESTAppUpgrade->Request(
      QStringLiteral("download"),
      [this] { RunOperation(TOperationKind::UpgradeStep, [this] { AppUpgradeProc(); }); },
      params);
}

void TfrmMain::AppUpgradeProc() {
  RESTAppUpgrade->RequestTimeoutTimer()->stop();
  WriteDebugLog(QStringLiteral("frmMain.AppUpgradeProc"));
  try {
    RESTAppUpgrade->GetResponse();
  } catch (const std::exception& e) {
    // The zip was not written whole; it counts as missing and the check runs again.
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
  }
  if (!Config || !AppUpgrade)
    return;
  if (QFile::exists(UpgradePaths().ZipFile)) {
    // Installed once this step has ended and the terminal idles (InstallPendingUpgrade).
    AppUpgrade->SetAvailable(true);
  } else {
    StartAppUpgradeTimer();
  }
}

bool TfrmMain::PerformAppUpgrade() {
  WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade"));
  if (!Config || !AppUpgrade)
    return false;
  const TUpgradePaths paths = UpgradePaths();
  bool restore = true;
  bool renamed = false;
  try {
    if (!QFile::exists(paths.ZipFile)) {
      WriteDebugLog(QStringLiteral("PerformUpgrade: File \"") + paths.ZipFile +
                    QStringLiteral("\" not available, cancelling upgrade."));
      AppUpgrade->SetAvailable(false);
      StartAppUpgradeTimer();
    } else {
      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Renaming EXE"));
      QFile::remove(paths.SavedFile);
      renamed = QFile::rename(paths.ProgramFile, paths.SavedFile);

      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Unzipping..."));
      ExtractUpgradeZip(paths.ZipFile, Config->AppDir());
      WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Unzipping done, pause for 1 sec"));
      if (PauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(PauseMs));

      if (QFile::exists(paths.ProgramFile)) {
        // A zip made without Unix permissions would leave a program nobody can start.
        const QFile::Permissions exec = QFile::ExeOwner | QFile::ExeUser;
        if (renamed && !(QFile::permissions(paths.ProgramFile) & exec))
          QFile::setPermissions(paths.ProgramFile,
                                QFile::permissions(paths.ProgramFile) |
                                    (QFile::permissions(paths.SavedFile) &
                                     (exec | QFile::ExeGroup | QFile::ExeOther)));

        WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Creating file \"") +
                      paths.ScriptFile + u'"');
        QFile::remove(paths.ScriptFile);
        QFile script(paths.ScriptFile);
        if (!script.open(QIODevice::WriteOnly) ||
            script.write(AppUpgradeScriptText(paths.ProgramFile,
                                              QCoreApplication::arguments().mid(1),
                                              paths.ScriptFile)
                             .toLocal8Bit()) < 0)
          throw EZorbenuError(QStringLiteral("Cannot write file '%1': %2")
                                  .arg(paths.ScriptFile, script.errorString()));
        script.close();

        if (QFile::exists(paths.ScriptFile)) {
          WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Launching update command"));
          // Closing without a running script would leave nobody to start the new program.
          if (!ShellRunner().RunScript(paths.ScriptFile))
            throw EZorbenuError(QStringLiteral("Cannot start '%1'").arg(paths.ScriptFile));
          restore = false;
          // Whoever called this still has to return: the window closes from the event loop.
          CloseLater();
          return true;
        }
      }
    }
  } catch (const std::exception& e) {
    WriteDebugLog(QStringLiteral("!! ") + ErrorText(e));
  }

  if (restore) {
    WriteDebugLog(QStringLiteral("frmMain.PerformAppUpgrade: Restoring previous version"));
    // The saved program is the one known to run: it replaces whatever the zip left under
    // its name, a file cut off half way included.
    if (renamed && QFile::exists(paths.SavedFile)) {
      QFile::remove(paths.ProgramFile);
      QFile::rename(paths.SavedFile, paths.ProgramFile);
    }
    StartAppUpgradeTimer();
  }
  return false;
}
