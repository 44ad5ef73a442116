#include "core/LogUtils.h"

#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <mutex>

namespace {

struct TLogState {
  QString BaseName; // full path without extension
  QString FileName;
  std::unique_ptr<QFile> File;
  TDateTime FileDate;
  bool NewFile = false;
  bool FirstWrite = true;
  // Why the file could not be opened or written, until a line reaches it again.
  QString Failure;
};

// The terminal logs from its UI thread only; the lock merely keeps a stray worker thread
// from interleaving half lines.
std::recursive_mutex& LogLock() {
  static std::recursive_mutex lock;
  return lock;
}

TLogState& State() {
  static TLogState state;
  return state;
}

QString WithoutExtension(const QString& AFileName) {
  const QFileInfo info(AFileName);
  return info.absolutePath() + u'/' + info.completeBaseName();
}

QString TimeStamp(bool AWithMilliseconds) {
  const QDateTime now = Now().ToQDateTime();
  return now.toString(AWithMilliseconds ? QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")
                                        : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// False, with the reason kept, when the line did not reach the disk (no space left, ...).
bool WriteRaw(TLogState& AState, const QString& ALine) {
  const QByteArray bytes = ALine.toUtf8() + "\r\n";
  QFile& file = *AState.File;
  if (file.write(bytes) != bytes.size() || !file.flush()) {
    AState.Failure = file.errorString();
    // A file that cannot take a line is given up; the next line tries again from scratch.
    file.unsetError();
    return false;
  }
  AState.Failure.clear();
  return true;
}

} // namespace

void OpenLogFile(const QString& AFileName) {
  const std::lock_guard guard(LogLock());
  TLogState& state = State();
  if (state.File)
    return;
  if (!AFileName.isEmpty())
    state.BaseName = WithoutExtension(AFileName);
  if (state.BaseName.isEmpty())
    state.BaseName = WithoutExtension(QCoreApplication::applicationFilePath());

  const QFileInfo base(state.BaseName);
  QString folder = base.absolutePath() + u'/';
  if (!folder.contains(QStringLiteral("/log/")))
    folder += QStringLiteral("log/");
  if (!QDir().mkpath(folder)) {
    State().Failure = QStringLiteral("cannot create the folder ") + folder;
    return;
  }

  state.FileDate = Date();
  state.FileName = folder + base.fileName() + u'_' +
                   state.FileDate.ToQDate().toString(QStringLiteral("yyyyMMdd")) +
                   QStringLiteral(".log");
  const bool existed = QFileInfo::exists(state.FileName);
  auto file = std::make_unique<QFile>(state.FileName);
  if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
    state.Failure = file->errorString();
    return; // lines are lost until a later attempt succeeds
  }
  state.NewFile = !existed;
  state.File = std::move(file);
}

void CloseLogFile() {
  const std::lock_guard guard(LogLock());
  TLogState& state = State();
  if (!state.File)
    return;
  state.File->close();
  state.File.reset();
  if (LogFileSize(state.FileName) <= 0)
    QFile::remove(state.FileName);
}

void WriteLogLine(const QString& AText, bool AWithMilliseconds) {
  const std::lock_guard guard(LogLock());
  TLogState& state = State();
  if (state.File && Date() > state.FileDate)
    CloseLogFile();
  if (!state.File)
    OpenLogFile();
  if (!state.File)
    return;
  if (state.FirstWrite) {
    // Lines of each run are kept apart by one empty line.
    if (!state.NewFile)
      WriteRaw(state, QString());
    state.FirstWrite = false;
  }
  WriteRaw(state, AText.isEmpty() ? QString()
                                  : TimeStamp(AWithMilliseconds) + QStringLiteral("  ") + AText);
}

qint64 LogFileSize(const QString& AFileName) {
  const QFileInfo info(AFileName);
  return info.exists() ? info.size() : -1;
}

void WriteDebugLog(const QString& AText) {
  if (!Config || !Config->DebugLog())
    return;
  QString text = AText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  WriteLogLine(text, true);
}

bool LogFileOpen() {
  const std::lock_guard guard(LogLock());
  return State().File != nullptr;
}

QString LogFileFailure() {
  const std::lock_guard guard(LogLock());
  return State().Failure;
}

QString LogFileName() {
  const std::lock_guard guard(LogLock());
  return State().FileName;
}

void ResetLogFileState() {
  const std::lock_guard guard(LogLock());
  CloseLogFile();
  State() = TLogState();
}
