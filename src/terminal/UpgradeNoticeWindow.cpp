/*
 * Shows a frameless, always-on-top black window with one centred, wrapping line of white text, and
 * runs the application's event loop until a timer quits it. RunUpgradeNotice builds the window on
 * its own stack, sizes it to the primary screen, shows it full screen and arms a single-shot quit,
 * so exec returns after ALifetimeMs unless the application is ended sooner.
 */
#include "terminal/UpgradeNoticeWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

TUpgradeNoticeWindow::TUpgradeNoticeWindow(QWidget* AParent) : QWidget(AParent) {
  // The style sheet's #UpgradeNotice selector matches this object name; renaming one without the
  // other loses the black background.
  setObjectName(QStringLiteral("UpgradeNotice"));
  setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setStyleSheet(QStringLiteral("#UpgradeNotice { background: black; }"
                               "QLabel { color: white; font-size: 36px; font-weight: bold; }"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(NoticeText(), this);
  label->setObjectName(QStringLiteral("lblUpgradeNotice"));
  // Plain text, so the label never interprets the notice as markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  layout->addWidget(label);
}

QString TUpgradeNoticeWindow::NoticeText() {
  return QStringLiteral("AKTUALIZACIA PROGRAMU. PROSIM CAKAJTE...");
}

QString TUpgradeNoticeWindow::Switch() {
  return QStringLiteral("--upgrade-notice");
}

int RunUpgradeNotice(int ALifetimeMs) {
  TUpgradeNoticeWindow window;
  // Without a window manager full screen alone keeps the window's own size.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.setGeometry(screen->geometry());
  window.showFullScreen();
  // The window is the timer's context object; with ALifetimeMs of 5000 the loop quits about five
  // seconds after the window is shown.
  QTimer::singleShot(ALifetimeMs, &window, [] { QApplication::quit(); });
  return QApplication::exec();
}
