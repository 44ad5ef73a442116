#pragma once

#include <QWidget>

// The full-screen notice the old program shows while the restart script replaces it:
// staff see "AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE..." instead of a bare desktop until the
// new program's window covers it. The script ends it; it gives up by itself after a while
// in case nobody does.
class TUpgradeNoticeWindow : public QWidget {
public:
  explicit TUpgradeNoticeWindow(QWidget* AParent = nullptr);

  static QString NoticeText();
  // The command-line switch that makes the program show only this window.
  static QString Switch();
};

// Shows the notice full screen and runs the event loop until it ends (or ALifetimeMs pass).
int RunUpgradeNotice(int ALifetimeMs);
