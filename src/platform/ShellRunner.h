#pragma once

#include <QString>

// Starts a shell script that outlives this program (the self-upgrade's restart script).
class TShellRunner {
public:
  virtual ~TShellRunner() = default;
  // Runs AScriptFile with /bin/sh, detached from this process; false when it did not start.
  virtual bool RunScript(const QString& AScriptFile);
};

// The runner in use: the real one unless a test installed another.
TShellRunner& ShellRunner();

// Installs ARunner for as long as the guard lives (tests never run real shells against a
// program folder).
class TShellRunnerOverride {
public:
  explicit TShellRunnerOverride(TShellRunner& ARunner);
  ~TShellRunnerOverride();
  TShellRunnerOverride(const TShellRunnerOverride&) = delete;
  TShellRunnerOverride& operator=(const TShellRunnerOverride&) = delete;

private:
  TShellRunner* FPrevious;
};
