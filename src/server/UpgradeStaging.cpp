/*
 * Turns an upgrade zip into files inside the program folder in three steps. The constructor judges
 * every entry before anything is unpacked: its name, whether it is a link, reserved top-level
 * names, declared sizes against the limits, and what already lies at its target. It then unpacks
 * the entries into a fresh staging folder made with mkdtemp and records the files and folders it
 * wrote. CheckProgram then runs the staged program with --version. Install renames the staged
 * files into place, moving each replaced file aside within the staging folder and logging every
 * rename, so Undo can reverse them. The destructor deletes the staging folder, replaced files
 * included.
 */
#include "server/UpgradeStaging.h"

#include "core/Errors.h"
#include "server/UpgradeArchive.h"
#include "server/UpgradeFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <memory>

namespace {

struct TZipCloser {
  void operator()(zip_t* AZip) const { zip_discard(AZip); }
};
struct TZipFileCloser {
  void operator()(zip_file_t* AFile) const { zip_fclose(AFile); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;
using TZipFile = std::unique_ptr<zip_file_t, TZipFileCloser>;

// Builds the error for a refused archive by appending the zip path in quotes to the text.
EZorbenuError Refused(const QString& AText, const QString& AZipFile) {
  return EZorbenuError(QStringLiteral("%1 '%2'").arg(AText, AZipFile));
}

QByteArray Path(const QString& AName) {
  return QFile::encodeName(AName);
}

QString ErrnoText() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

// The Unix mode stored with an entry; 0 when the zip was not made on Unix.
mode_t EntryMode(zip_t* AZip, zip_uint64_t AIndex) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(AZip, AIndex, 0, &opsys, &attributes) != 0 ||
      opsys != ZIP_OPSYS_UNIX)
    return 0;
  // For zips made on Unix, the upper 16 bits of the external attributes hold st_mode, file-type
  // bits included, which is what S_ISLNK tests.
  return static_cast<mode_t>(attributes >> 16);
}

// How a path of the program folder is now: missing, a real folder, a regular file, or
// something else (a link, a device...).
enum class TPathKind { Missing, Folder, File, Other };

// lstat does not follow links, so a link is reported as Other even when it points to a folder; any
// lstat failure counts as Missing.
TPathKind KindOf(const QString& APath) {
  struct stat info {};
  if (::lstat(Path(APath).constData(), &info) != 0)
    return TPathKind::Missing;
  if (S_ISDIR(info.st_mode))
    return TPathKind::Folder;
  if (S_ISREG(info.st_mode))
    return TPathKind::File;
  return TPathKind::Other;
}

// Every folder on the way to ARelative inside AAppDir must be a real folder (or not exist
// yet), and the target itself must not be a link or of the other kind. The check never
// follows a link, so an entry can never be written through one.
void CheckTarget(const QString& AAppDir, const QString& ARelative, bool AFolder,
                 const QString& AZipFile) {
  const QStringList parts = ARelative.split(u'/', Qt::SkipEmptyParts);
  QString path = AAppDir;
  for (int i = 0; i < parts.size(); ++i) {
    path += parts[i];
    const TPathKind kind = KindOf(path);
    // Once one part is missing, nothing below it can exist yet, so the rest of the path needs no
    // check.
    if (kind == TPathKind::Missing)
      return;
    const bool last = i == parts.size() - 1;
    if (kind == TPathKind::Other)
      throw Refused(QStringLiteral("Entry \"%1\" leads through the link or special file \"%2\" in")
                        .arg(ARelative, path),
                    AZipFile);
    // Example: for "lib/x.so", a regular file named "lib" fails here, because "lib" is not the
    // last part.
    if ((!last || AFolder) && kind != TPathKind::Folder)
      throw Refused(QStringLiteral("Entry \"%1\" needs a folder where \"%2\" is a file in")
                        .arg(ARelative, path),
                    AZipFile);
    // A file entry may only replace a regular file, never a folder.
    if (last && !AFolder && kind != TPathKind::File)
      throw Refused(
          QStringLiteral("Entry \"%1\" would replace the folder \"%2\" in").arg(ARelative, path),
          AZipFile);
    path += u'/';
  }
}

// Creates the folders on the way to ARelative under ARoot that are missing; never through
// a link. Appends the folders it created to ACreated.
void MakeFolders(const QString& ARoot, const QString& ARelative, QStringList& ACreated) {
  const QStringList parts = ARelative.split(u'/', Qt::SkipEmptyParts);
  QString path = ARoot;
  for (const QString& part : parts) {
    path += part;
    // Folders are made 0755; an existing name is accepted only if lstat shows a real folder, so a
    // link to a folder stops the walk. On a throw, ACreated keeps what was made up to that point.
    if (::mkdir(Path(path).constData(), 0755) == 0)
      ACreated.append(path);
    else if (errno != EEXIST || KindOf(path) != TPathKind::Folder)
      throw EZorbenuError(QStringLiteral("Cannot create folder \"%1\": %2").arg(path, ErrnoText()));
    path += u'/';
  }
}

} // namespace

// The match is not anchored, so "program 1.05" gives major 1 and minor 5. The digit groups are
// capped at four digits each, so toInt cannot overflow.
bool ParseProgramVersion(const QString& AText, int& AMajor, int& AMinor) {
  static const QRegularExpression pattern(QStringLiteral("(\\d{1,4})\\.(\\d{1,4})"));
  const QRegularExpressionMatch match = pattern.match(AText);
  if (!match.hasMatch())
    return false;
  AMajor = match.captured(1).toInt();
  AMinor = match.captured(2).toInt();
  return true;
}

TUpgradeStaging::TUpgradeStaging(const QString& AZipFile, const QString& AAppDir,
                                 const TUpgradeLimits& ALimits)
    : FAppDir(AAppDir.endsWith(u'/') ? AAppDir : AAppDir + u'/'), FLimits(ALimits) {
  int errorCode = 0;
  // ZIP_CHECKCONS makes libzip check the archive's consistency while opening it, so a damaged
  // central directory fails here.
  TZip zip(zip_open(Path(AZipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode));
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, errorCode);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    // The numeric libzip error code is turned into its text for the message.
    throw Refused(QStringLiteral("Cannot open zip (%1):").arg(reason), AZipFile);
  }
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
  if (count > FLimits.MaxEntries)
    throw Refused(QStringLiteral("Too many entries (%1) in zip").arg(count), AZipFile);

  // Every name and target is judged before a byte is unpacked.
  QStringList names;
  QList<zip_uint64_t> sizes;
  qint64 total = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* rawName = zip_get_name(zip.get(), index, 0);
    const QString name = rawName ? QString::fromUtf8(rawName) : QString();
    if (!SafeZipEntryName(name))
      throw Refused(QStringLiteral("Unsafe entry \"%1\" in zip").arg(name), AZipFile);
    // A link entry is refused, so nothing unpacked can point outside the staging folder.
    if (S_ISLNK(EntryMode(zip.get(), index)))
      throw Refused(QStringLiteral("Link entry \"%1\" in zip").arg(name), AZipFile);
    const QString relative = QString(name).replace(u'\\', u'/');
    const QString first = relative.section(u'/', 0, 0, QString::SectionSkipEmpty);
    // Entries may not reach into the upgrade folder, name "." as their top folder, or collide with
    // the staging folders this class creates in the program folder.
    if (first == UpgradeFolderName() || first == QLatin1String(".") ||
        first.startsWith(QLatin1String(".zorbenu-staging")))
      throw Refused(QStringLiteral("Unsafe entry \"%1\" in zip").arg(name), AZipFile);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
      throw Refused(QStringLiteral("Damaged entry \"%1\" in zip").arg(name), AZipFile);
    // The size of each entry is compared with the limit on its own, before its sum with the
    // others. This catches a single huge declared size that would be out of range as a signed
    // total.
    total += static_cast<qint64>(stat.size);
    if (stat.size > static_cast<zip_uint64_t>(FLimits.MaxTotalBytes) ||
        total > FLimits.MaxTotalBytes)
      throw Refused(QStringLiteral("Zip unpacks to more than %1 bytes:").arg(FLimits.MaxTotalBytes),
                    AZipFile);
    // A trailing slash marks a folder entry; the slashes were normalised just above.
    CheckTarget(FAppDir, relative, relative.endsWith(u'/'), AZipFile);
    // names and sizes are filled in archive order, one per index, so position i below is also the
    // zip index of the entry.
    names.append(relative);
    sizes.append(stat.size);
  }

  // mkdtemp replaces the six X's with a unique suffix and creates the folder as 0700. Being inside
  // the program folder makes the later moves renames within one file system.
  QByteArray templ = Path(FAppDir + QStringLiteral(".zorbenu-staging-XXXXXX"));
  if (!::mkdtemp(templ.data()))
    throw EZorbenuError(
        QStringLiteral("Cannot create a staging folder in '%1': %2").arg(FAppDir, ErrnoText()));
  FStaging = QFile::decodeName(templ) + u'/';

  try {
    qint64 unpacked = 0;
    QStringList created;
    for (int i = 0; i < names.size(); ++i) {
      const QString& name = names[i];
      const auto index = static_cast<zip_uint64_t>(i);
      if (name.endsWith(u'/')) {
        MakeFolders(FStaging, name, created);
        // Folder entries are kept without their slash, for Install to recreate.
        FFolders.append(name.chopped(1));
        continue;
      }
      if (name.contains(u'/'))
        MakeFolders(FStaging, name.section(u'/', 0, -2), created);
      TZipFile entry(zip_fopen_index(zip.get(), index, 0));
      if (!entry)
        throw Refused(QStringLiteral("Cannot read entry \"%1\" (%2) of zip")
                          .arg(name, QString::fromUtf8(zip_strerror(zip.get()))),
                      AZipFile);
      // O_EXCL makes a second entry with the same name fail here, so the archive is refused rather
      // than one copy overwriting the other.
      const int fd = ::open(Path(FStaging + name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0)
        throw Refused(
            QStringLiteral("Cannot unpack entry \"%1\" (%2) of zip").arg(name, ErrnoText()),
            AZipFile);
      // Closes the descriptor both at the end of this entry and when a throw leaves the loop.
      struct TFdCloser {
        int Fd;
        ~TFdCloser() { ::close(Fd); }
      } closer{fd};
      char buffer[65536];
      zip_int64_t read = 0;
      qint64 written = 0;
      while ((read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0) {
        written += read;
        unpacked += read;
        // Never more than the entry declares nor than the limit, whatever the data says.
        if (written > static_cast<qint64>(sizes[i]) || unpacked > FLimits.MaxTotalBytes)
          throw Refused(
              QStringLiteral("Entry \"%1\" unpacks to more than it declares in zip").arg(name),
              AZipFile);
        if (::write(fd, buffer, static_cast<size_t>(read)) != read)
          throw EZorbenuError(
              QStringLiteral("Cannot write \"%1\": %2").arg(FStaging + name, ErrnoText()));
      }
      // A negative read means libzip reported an error while reading the entry's data, such as a
      // checksum mismatch.
      if (read < 0)
        throw Refused(QStringLiteral("Damaged entry \"%1\" (%2) in zip")
                          .arg(name, QString::fromUtf8(zip_file_strerror(entry.get()))),
                      AZipFile);
      // Data shorter than the declared size is refused too, so each staged file holds exactly what
      // the zip declares.
      if (written != static_cast<qint64>(sizes[i]))
        throw Refused(QStringLiteral("Damaged entry \"%1\" (size) in zip").arg(name), AZipFile);
      // For example, mode 0100755 gives 0755. Zips without Unix modes give 0, and those files get
      // 0644.
      const mode_t mode = EntryMode(zip.get(), index) & 0777;
      ::fchmod(fd, mode != 0 ? mode : 0644);
      FFiles.append(name);
    }
  } catch (...) {
    // On any failure the partial staging folder is removed and the path cleared, so the destructor
    // has nothing left to delete.
    QDir(FStaging).removeRecursively();
    FStaging.clear();
    throw;
  }
}

TUpgradeStaging::~TUpgradeStaging() {
  if (!FStaging.isEmpty())
    QDir(FStaging).removeRecursively();
}

void TUpgradeStaging::CheckProgram(const QString& AProgramName, int AMajor, int AMinor) const {
  const QString program = FStaging + AProgramName;
  struct stat info {};
  // Only a name unpacked as a file counts, and lstat is used so that a link at that path is not
  // followed.
  if (!FFiles.contains(AProgramName) || ::lstat(Path(program).constData(), &info) != 0)
    throw EZorbenuError(QStringLiteral("The zip holds no program file \"%1\"").arg(AProgramName));
  if (!S_ISREG(info.st_mode) || info.st_size == 0)
    throw EZorbenuError(
        QStringLiteral("The new program \"%1\" is not a regular non-empty file").arg(AProgramName));
  // Zips made without Unix modes (or by tools that drop them) carry no execute bit; whether
  // the file really is a program is what the "--version" answer shows.
  const mode_t readable = info.st_mode & 0444;
  ::chmod(Path(program).constData(), (info.st_mode & 0777) | 0100 | (readable >> 2));

  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.setWorkingDirectory(FStaging);
  process.start(program, {QStringLiteral("--version")});
  // Starting and finishing each get the full time limit, so the check can take up to twice
  // VersionCheckMs.
  const bool finished = process.waitForStarted(FLimits.VersionCheckMs) &&
                        process.waitForFinished(FLimits.VersionCheckMs);
  if (!finished) {
    // A program that hangs is killed and briefly waited for, so no process is left running before
    // the error is raised.
    process.kill();
    process.waitForFinished(1000);
    throw EZorbenuError(QStringLiteral("The new program did not answer --version within %1 ms (%2)")
                            .arg(FLimits.VersionCheckMs)
                            .arg(process.errorString()));
  }
  // Only standard output is read, since the channels are kept separate; standard error does not
  // affect the version that is parsed.
  const QString answer = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
  int major = -1;
  int minor = -1;
  // The run must end normally with exit code 0 and print exactly the expected major and minor
  // numbers.
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
      !ParseProgramVersion(answer, major, minor) || major != AMajor || minor != AMinor)
    throw EZorbenuError(
        QStringLiteral("The new program answers --version with \"%1\" (exit %2), not %3.%4")
            .arg(answer.left(80))
            .arg(process.exitCode())
            .arg(AMajor)
            .arg(AMinor, 2, 10, QLatin1Char('0')));
}

void TUpgradeStaging::Install() {
  // Replaced files go into the staging folder, on the same file system as the program folder, and
  // are deleted with it.
  const QString aside = FStaging + QStringLiteral(".replaced/");
  int asideNumber = 0;
  // A rename is logged only after it succeeds, so Undo reverses only renames that really happened.
  auto move = [this](const QString& AFrom, const QString& ATo) {
    if (::rename(Path(AFrom).constData(), Path(ATo).constData()) != 0)
      throw EZorbenuError(
          QStringLiteral("Cannot move \"%1\" to \"%2\": %3").arg(AFrom, ATo, ErrnoText()));
    FMoved.append({AFrom, ATo});
  };
  try {
    // mkdir fails if ".replaced" already exists, for example if Install runs a second time.
    if (::mkdir(Path(aside).constData(), 0700) != 0)
      throw EZorbenuError(QStringLiteral("Cannot create \"%1\": %2").arg(aside, ErrnoText()));
    // Folder entries are created first, so folders that are empty in the zip exist too.
    for (const QString& folder : FFolders) {
      CheckTarget(FAppDir, folder + u'/', true, FStaging);
      MakeFolders(FAppDir, folder, FCreatedFolders);
    }
    for (const QString& file : FFiles) {
      // Checked again right before the move: the folder may have changed since unpacking.
      CheckTarget(FAppDir, file, false, FStaging);
      if (file.contains(u'/'))
        MakeFolders(FAppDir, file.section(u'/', 0, -2), FCreatedFolders);
      const QString target = FAppDir + file;
      // Only a regular file is moved aside, under a running number "1", "2", and so on;
      // CheckTarget has already refused folders and links at the target.
      if (KindOf(target) == TPathKind::File)
        move(target, aside + QString::number(++asideNumber));
      move(FStaging + file, target);
    }
  } catch (...) {
    // Any failure rolls back the renames and folders made so far before the error is passed on.
    Undo();
    throw;
  }
}

void TUpgradeStaging::Undo() {
  // Renames are reversed newest first: a new file goes back to staging before the file it replaced
  // comes back from ".replaced".
  for (auto it = FMoved.crbegin(); it != FMoved.crend(); ++it)
    ::rename(Path(it->To).constData(), Path(it->From).constData());
  // Folders are removed newest first, so inner folders go before their parents. rmdir removes only
  // empty folders, so one that still holds files stays.
  for (auto it = FCreatedFolders.crbegin(); it != FCreatedFolders.crend(); ++it)
    ::rmdir(Path(*it).constData());
  // With both lists cleared, a second Undo does nothing.
  FMoved.clear();
  FCreatedFolders.clear();
}
