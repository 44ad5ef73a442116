#include "server/UpgradeArchive.h"

#include <QRegularExpression>
#include <QStringList>

bool SafeZipEntryName(const QString& AName) {
  // A leading ":" is a Qt resource path, which Qt's path joining takes for an absolute one.
  if (AName.isEmpty() || AName.startsWith(u'/') || AName.startsWith(u'\\') ||
      AName.startsWith(u':'))
    return false;
  if (AName.size() >= 2 && AName[1] == u':')
    return false;
  const QStringList parts = AName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  for (const QString& part : parts)
    if (part == QLatin1String(".."))
      return false;
  return true;
}
