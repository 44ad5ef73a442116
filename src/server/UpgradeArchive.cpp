#include "server/UpgradeArchive.h"

#include "core/Errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <sys/stat.h>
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

EZorbenuError ZipError(const QString& AText, const QString& AZipFile) {
  return EZorbenuError(QStringLiteral("%1 '%2'").arg(AText, AZipFile));
}

// The Unix mode stored with an entry; 0 when the zip was not made on Unix.
mode_t EntryMode(zip_t* AZip, zip_uint64_t AIndex) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(AZip, AIndex, 0, &opsys, &attributes) != 0 ||
      opsys != ZIP_OPSYS_UNIX)
    return 0;
  return static_cast<mode_t>(attributes >> 16);
}

} // namespace

bool SafeZipEntryName(const QString& AName) {
  if (AName.isEmpty() || AName.startsWith(u'/') || AName.startsWith(u'\\'))
    return false;
  if (AName.size() >= 2 && AName[1] == u':')
    return false;
  const QStringList parts = AName.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  for (const QString& part : parts)
    if (part == QLatin1String(".."))
      return false;
  return true;
}

void ExtractUpgradeZip(const QString& AZipFile, const QString& AFolder) {
  int errorCode = 0;
  TZip zip(zip_open(QFile::encodeName(AZipFile).constData(), ZIP_RDONLY, &errorCode));
  if (!zip) {
    zip_error_t error;
    zip_error_init_with_code(&error, errorCode);
    const QString reason = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    throw ZipError(QStringLiteral("Cannot open zip (%1):").arg(reason), AZipFile);
  }
  const zip_int64_t count = zip_get_num_entries(zip.get(), 0);

  // Check every entry first: a refused archive leaves the folder untouched.
  QStringList names;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* rawName = zip_get_name(zip.get(), static_cast<zip_uint64_t>(i), 0);
    const QString name = rawName ? QString::fromUtf8(rawName) : QString();
    if (!SafeZipEntryName(name))
      throw ZipError(QStringLiteral("Unsafe entry \"%1\" in zip").arg(name), AZipFile);
    if (S_ISLNK(EntryMode(zip.get(), static_cast<zip_uint64_t>(i))))
      throw ZipError(QStringLiteral("Link entry \"%1\" in zip").arg(name), AZipFile);
    names.append(QString(name).replace(u'\\', u'/'));
  }

  const QDir folder(AFolder);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const QString target = folder.filePath(names[static_cast<int>(i)]);
    if (names[static_cast<int>(i)].endsWith(u'/')) {
      if (!QDir().mkpath(target))
        throw ZipError(QStringLiteral("Cannot create folder \"%1\" from zip").arg(target),
                       AZipFile);
      continue;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
      throw ZipError(QStringLiteral("Cannot create folder for \"%1\" from zip").arg(target),
                     AZipFile);
    TZipFile entry(zip_fopen_index(zip.get(), index, 0));
    if (!entry)
      throw ZipError(
          QStringLiteral("Cannot read entry \"%1\" (%2) of zip")
              .arg(names[static_cast<int>(i)], QString::fromUtf8(zip_strerror(zip.get()))),
          AZipFile);
    // Written aside and renamed over the old file: a running program file is replaced, not
    // overwritten, and a failure keeps the old file whole.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
      throw ZipError(
          QStringLiteral("Cannot write \"%1\" (%2) from zip").arg(target, file.errorString()),
          AZipFile);
    char buffer[65536];
    zip_int64_t read = 0;
    while ((read = zip_fread(entry.get(), buffer, sizeof buffer)) > 0)
      if (file.write(buffer, read) != read)
        throw ZipError(
            QStringLiteral("Cannot write \"%1\" (%2) from zip").arg(target, file.errorString()),
            AZipFile);
    if (read < 0)
      throw ZipError(
          QStringLiteral("Damaged entry \"%1\" (%2) in zip")
              .arg(names[static_cast<int>(i)], QString::fromUtf8(zip_file_strerror(entry.get()))),
          AZipFile);
    if (!file.commit())
      throw ZipError(
          QStringLiteral("Cannot write \"%1\" (%2) from zip").arg(target, file.errorString()),
          AZipFile);
    const mode_t mode = EntryMode(zip.get(), index) & 07777;
    if (mode != 0)
      ::chmod(QFile::encodeName(target).constData(), mode);
  }
}
