// Upgrade archives: any bytes a download may bring are staged and installed into a fresh
// folder inside a sandbox. Whether the archive is taken or refused, nothing may appear outside
// that folder and no link may be created.

#include "FuzzSupport.h"

#include "core/Errors.h"
#include "server/UpgradeStaging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>

namespace {

QTemporaryDir& Sandbox() {
  // Memory-backed when the machine has it: the target writes for every input.
  static QTemporaryDir sandbox(QDir(QStringLiteral("/dev/shm")).exists()
                                   ? QStringLiteral("/dev/shm/zorbenu-fuzz-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/zorbenu-fuzz-XXXXXX"));
  return sandbox;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  const QString root = Sandbox().path();
  // A name the unpacker takes for absolute lands relative to the working folder: working in
  // the sandbox makes such an escape visible below.
  FUZZ_CHECK(QDir::setCurrent(root));
  const QString zipFile = root + QStringLiteral("/upgrade.zip");
  const QString folder = root + QStringLiteral("/program");
  {
    QFile zip(zipFile);
    FUZZ_CHECK(zip.open(QIODevice::WriteOnly));
    FUZZ_CHECK(zip.write(reinterpret_cast<const char*>(AData), static_cast<qint64>(ASize)) ==
               static_cast<qint64>(ASize));
  }
  FUZZ_CHECK(QDir().mkpath(folder));

  try {
    // Small bounds keep each run quick; the checks are the ones the terminal applies.
    TUpgradeLimits limits;
    limits.MaxTotalBytes = 8 * 1024 * 1024;
    limits.MaxEntries = 2000;
    TUpgradeStaging staging(zipFile, folder + u'/', limits);
    staging.Install();
  } catch (const EZorbenuError&) {
  } catch (const std::exception&) {
  }

  const QStringList inRoot =
      QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  FUZZ_CHECK(inRoot.size() == 2 && inRoot.contains(QStringLiteral("upgrade.zip")) &&
             inRoot.contains(QStringLiteral("program")));
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo entry(it.next());
    FUZZ_CHECK(!entry.isSymLink());
  }
  FUZZ_CHECK(QDir(folder).removeRecursively());
  return 0;
}
