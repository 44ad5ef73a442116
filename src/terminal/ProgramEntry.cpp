#include "terminal/ProgramEntry.h"

#include <QApplication>

int RunZorbenu(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Food Serving Terminal"));
  return 0;
}
