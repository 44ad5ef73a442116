#include "terminal/ProgramEntry.h"

#include "admin/DataModule.h"
#include "admin/MsgDlgForm.h"
#include "core/ConfigClass.h"
#include "core/Errors.h"
#include "core/Globals.h"
#include "core/Texts.h"
#include "platform/HttpClient.h"
#include "platform/SystemClockSetter.h"
#include "reader/CardReadForm.h"
#include "server/RESTAppUpgradeModule.h"
#include "server/RESTSynchroModule.h"
#include "terminal/MainForm.h"
#include "terminal/UpgradeNoticeWindow.h"
#include "terminal/ZorbenuApplication.h"

#include <QMessageBox>

#include <cstdio>
#include <memory>
#include <optional>

namespace {
const QString ApplicationTitle = QStringLiteral("Food Serving Terminal");

// Refuses every change, as a system without the rights to set the clock does.
class TKeptClockSetter : public TSystemClockSetter {
public:
  bool SetLocalTime(const QDateTime&) override { return false; }
};
} // namespace

TProgramOptions ParseProgramOptions(const QStringList& AArguments) {
  TProgramOptions options;
  options.Windowed = AArguments.contains(QStringLiteral("--windowed"));
  options.KeepClock = AArguments.contains(QStringLiteral("--keep-clock"));
  return options;
}

int RunTerminal(const TProgramOptions& AOptions, const TStartErrorProc& AShowError) {
  auto config = std::make_unique<TConfig>(AOptions.ProgramFile);
  Config = config.get();
  bool loaded = false;
  try {
    loaded = config->LoadFromFile();
  } catch (const EZorbenuError& e) {
    // An unreadable configuration ends the program as a missing one does, but says why.
    Config = nullptr;
    AShowError(e.Message());
    return 1;
  }
  if (!loaded) {
    Config = nullptr;
    config.reset();
    AShowError(GetText(TTextId::rsConfigNotFound));
    return 1;
  }

  TKeptClockSetter keptClock;
  std::optional<TSystemClockSetterOverride> clockGuard;
  if (AOptions.KeepClock)
    clockGuard.emplace(keptClock);

  const auto data = std::make_unique<TData>();
  auto main = std::make_unique<TfrmMain>();
  main->TakeConfigOwnership(std::move(config));
  main->SetWindowed(AOptions.Windowed);
  auto synchro = std::make_unique<TRESTSynchro>();
  RESTSynchro = synchro.get();
  auto appUpgrade = std::make_unique<TRESTAppUpgrade>();
  RESTAppUpgrade = appUpgrade.get();
  // The card-read strip belongs to the main window and goes with it.
  new TfrmCardRead(main.get());
  InstallMsgDlgMessageHook();

  if (AOptions.Windowed)
    main->show();
  else
    main->showFullScreen();
  const int result = QApplication::exec();

  // Calls the reader queued for this thread before it stopped still arrive once.
  QCoreApplication::sendPostedEvents();
  RESTAppUpgrade = nullptr;
  appUpgrade.reset();
  RESTSynchro = nullptr;
  synchro.reset();
  main.reset();
  return result;
}

QString ProgramVersionText() {
  return TConfig(QStringLiteral("Zorbenu")).AppVerStr();
}

int RunZorbenu(int argc, char* argv[]) {
  // Answered before anything else, without a display: the self-upgrade asks a new program
  // for its version before it replaces the running one.
  for (int i = 1; i < argc; ++i)
    if (qstrcmp(argv[i], "--version") == 0) {
      std::printf("%s\n", ProgramVersionText().toUtf8().constData());
      return 0;
    }
  // The terminal brings its own on-screen keyboard; no input method pops up by itself.
  qputenv("QT_IM_MODULE", QByteArrayLiteral("none"));
  TZorbenuApplication app(argc, argv);
  QApplication::setApplicationName(ApplicationTitle);
  QApplication::setApplicationDisplayName(ApplicationTitle);
  if (QApplication::arguments().contains(TUpgradeNoticeWindow::Switch()))
    return RunUpgradeNotice(120000);
  HttpGlobalInit();
  return RunTerminal(ParseProgramOptions(QApplication::arguments()), [](const QString& AText) {
    // The text may quote the INI file or its error: shown as it is, never as markup.
    QMessageBox box(QMessageBox::Critical, ApplicationTitle, AText, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
  });
}
