/*
 * Keeps the runner in use behind a file-level pointer; each override guard swaps it in and
 * restores the pointer it found, so nested guards must end in reverse order.
 */
#include "platform/ShellRunner.h"

#include <QProcess>

namespace {
TShellRunner RealRunner;
TShellRunner* CurrentRunner = &RealRunner;
} // namespace

bool TShellRunner::RunScript(const QString& AScriptFile) {
  return QProcess::startDetached(QStringLiteral("/bin/sh"), {AScriptFile});
}

TShellRunner& ShellRunner() {
  return *CurrentRunner;
}

TShellRunnerOverride::TShellRunnerOverride(TShellRunner& ARunner) : FPrevious(CurrentRunner) {
  CurrentRunner = &ARunner;
}

TShellRunnerOverride::~TShellRunnerOverride() {
  CurrentRunner = FPrevious;
}
