/*
 * Chooses the application-wide Qt style sheet: the text of a given file when it exists and opens,
 * else a fixed dark sheet. The built-in sheet targets widgets by class name (TfrmMain, TfrmAdmin,
 * TMealButton and others), by object name, and by dynamic properties such as styleLookup and
 * tabButton, so a button changes its look by setting that property and being repolished. The
 * file's content is not checked; whatever is read is applied as it stands.
 */
#include "terminal/VisualStyle.h"

#include <QApplication>
#include <QFile>

QString BuiltInStyleSheet() {
  // The TfrmAdmin-scoped buttonstyle32left rule has more type selectors than the general one, so
  // on the admin screen those buttons get 16px text and 6px left padding instead of 18px and 10px.
  return QStringLiteral(R"(
TfrmMain, TfrmAdmin { background-color: #1c262e; }
QLabel, QRadioButton, QCheckBox { color: #e8eef3; }
QPushButton {
  color: #ffffff; background-color: #33495a; border: 1px solid #4d6a80;
  border-radius: 6px; font-size: 14px; font-weight: bold; padding: 2px;
}
QPushButton:pressed { background-color: #1f6fa8; }
QPushButton:checked { background-color: #0d5a8c; border: 2px solid #79c1f0; }
QPushButton:disabled { color: #7c8b97; background-color: #27333c; border-color: #36444f; }
QPushButton[styleLookup="buttonstyle32left"] {
  text-align: left; padding-left: 10px; font-size: 18px;
}
QPushButton[styleLookup="buttonstyle32center"] { font-size: 18px; }
TfrmAdmin QPushButton[styleLookup="buttonstyle32left"] { font-size: 16px; padding-left: 6px; }
QPushButton[tabButton="true"] { font-size: 12px; padding: 1px; }
TMealButton { background-color: #2a3c4a; }
TFoodFreeButton { background-color: #3a5062; text-align: left; }
#MealTimeLabel { color: #cfe2f0; font-size: 13px; font-weight: bold; }
TScrollBox, TScrollBox > QWidget, #ScrollBoxContent { background: transparent; border: none; }
QPlainTextEdit {
  background-color: #131b21; color: #ffffff; border: 1px solid #33495a;
  selection-background-color: #0d5a8c;
}
QTableView {
  background-color: #131b21; color: #e8eef3; gridline-color: #3a4e5e;
  selection-background-color: #0d5a8c; selection-color: #ffffff; font-size: 14px;
  border: 1px solid #33495a;
}
QHeaderView { background-color: #2a3c4a; }
QHeaderView::section {
  background-color: #2a3c4a; color: #ffffff; border: 1px solid #3a4e5e;
  padding: 2px; font-size: 13px; font-weight: bold;
}
QProgressBar { background-color: #131b21; border: 1px solid #33495a; border-radius: 3px; }
QProgressBar::chunk { background-color: #2f8fd0; }
QScrollBar:horizontal { height: 10px; background: #131b21; }
QScrollBar:vertical { width: 14px; background: #131b21; }
QScrollBar::handle { background: #4d6a80; border-radius: 4px; min-width: 30px; min-height: 30px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
)");
}

bool ApplyVisualStyle(const QString& AFileName) {
  QString sheet;
  bool fromFile = false;
  // An empty name skips the file; a file that exists but cannot be opened also falls back to the
  // built-in sheet.
  if (!AFileName.isEmpty() && QFile::exists(AFileName)) {
    QFile file(AFileName);
    if (file.open(QIODevice::ReadOnly)) {
      // The file is decoded as UTF-8.
      sheet = QString::fromUtf8(file.readAll());
      fromFile = true;
    }
  }
  if (!fromFile)
    sheet = BuiltInStyleSheet();
  // Only a widget application has a style sheet; under a plain QCoreApplication the cast gives
  // null and nothing is applied, while the return value still tells whether the file was read.
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
    app->setStyleSheet(sheet);
  return fromFile;
}
