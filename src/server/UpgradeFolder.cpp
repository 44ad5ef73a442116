/*
 * Keeps the upgrade folder beside the program and the small files inside it. PrepareUpgradeFolder
 * runs first. It creates the folder or accepts an existing one, and returns the path, with a
 * trailing slash, that TUpgradeRefusals is built on. Each file in the folder is opened with
 * O_NOFOLLOW, so a link put in place of a file is never read or written through. Refusals are "day
 * version reason" lines appended to one file and found again by prefix. The rollback mark left by
 * the restart script becomes one such line and is then deleted.
 */
#include "server/UpgradeFolder.h"

#include "core/Errors.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString RefusedFileName = QStringLiteral("refused.txt");

QString DayText(TDateTime ADay) {
  return ADay.ToQDate().toString(QStringLiteral("yyyy-MM-dd"));
}

QString ErrnoText() {
  return QString::fromLocal8Bit(std::strerror(errno));
}
} // namespace

QString UpgradeFolderName() {
  return QStringLiteral(".upgrade");
}

QString PrepareUpgradeFolder(const QString& AAppDir) {
  QString folder = AAppDir;
  if (!folder.endsWith(u'/'))
    folder += u'/';
  folder += UpgradeFolderName();
  const QByteArray path = QFile::encodeName(folder);
  // An entry that already exists under this name passes only for now; the open and fstat below
  // decide whether it is a real folder owned by this user.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
    throw EZorbenuError(QStringLiteral("Cannot create folder '%1': %2").arg(folder, ErrnoText()));
  // Opened without following a link, then judged by what was opened.
  const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    throw EZorbenuError(QStringLiteral("Unsafe upgrade folder '%1': %2").arg(folder, ErrnoText()));
  struct stat info {};
  // fchmod runs only when group or other bits are set, and if it fails the folder counts as unsafe
  // too. For example, mode 0755 becomes 0700, while 0700 is left as it is.
  const bool ok = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                  ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!ok)
    throw EZorbenuError(
        QStringLiteral("Unsafe upgrade folder '%1': not a private folder of this user")
            .arg(folder));
  // The folder path gets a trailing slash so callers can append file names directly.
  return folder + u'/';
}

QByteArray ReadUpgradeFolderFile(const QString& AFileName) {
  const int fd =
      ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return {};
  QByteArray data;
  char buffer[4096];
  ssize_t read = 0;
  // Stops at end of file, on a read error (keeping what was read before it), or once 1 MiB is
  // gathered. The size is checked after each read, so the result stays below 1 MiB plus one
  // buffer.
  while ((read = ::read(fd, buffer, sizeof buffer)) > 0 && data.size() < 1024 * 1024)
    data.append(buffer, read);
  ::close(fd);
  return data;
}

QString TUpgradeRefusals::RollbackMarkName() {
  return QStringLiteral("rolled-back");
}

QString TUpgradeRefusals::Reason(const QString& AVersion, TDateTime ADay) const {
  // The trailing space keeps one version from matching a longer one: the prefix for "01_0" never
  // matches a line for "01_03".
  const QString prefix = DayText(ADay) + u' ' + AVersion + u' ';
  const QStringList lines =
      QString::fromUtf8(ReadUpgradeFolderFile(FFolder + RefusedFileName)).split(u'\n');
  // The first matching line wins when a version was refused more than once on the same day.
  for (const QString& line : lines)
    if (line.startsWith(prefix))
      return line.mid(prefix.size());
  return {};
}

bool TUpgradeRefusals::IsRefused(const QString& AVersion, TDateTime ADay) const {
  return !Reason(AVersion, ADay).isEmpty();
}

void TUpgradeRefusals::Refuse(const QString& AVersion, TDateTime ADay,
                              const QString& AReason) const {
  QString reason = AReason.simplified();
  // simplified() folds line breaks into spaces, so a reason cannot start a second record line. An
  // empty reason becomes "refused" so that IsRefused, which tests for a non-empty reason, still
  // sees it.
  if (reason.isEmpty())
    reason = QStringLiteral("refused");
  const QByteArray line = (DayText(ADay) + u' ' + AVersion + u' ' + reason + u'\n').toUtf8();
  const int fd = ::open(QFile::encodeName(FFolder + RefusedFileName).constData(),
                        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  // If the file cannot be opened, the refusal is simply not recorded and no error is raised.
  if (fd < 0)
    return;
  [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
  ::close(fd);
}

QString TUpgradeRefusals::TakeRollbackMark(TDateTime ADay) const {
  const QString markFile = FFolder + RollbackMarkName();
  const QString mark = QString::fromUtf8(ReadUpgradeFolderFile(markFile)).trimmed();
  if (mark.isEmpty())
    return {};
  ::unlink(QFile::encodeName(markFile).constData());
  // For the mark "01_03 134", the version is "01_03" and the status is "134"; a mark without a
  // space leaves the status empty.
  const QString version = mark.section(u' ', 0, 0);
  const QString status = mark.section(u' ', 1);
  const QString reason =
      QStringLiteral("rolled back: the new program ended with status %1 within 30 s").arg(status);
  Refuse(version, ADay, reason);
  return QStringLiteral("Upgrade to ") + version + QStringLiteral(" ") + reason;
}
