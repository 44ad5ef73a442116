// The upgrade folder listing ("folderFiles") as the upgrade module reads it, followed by the
// choice of the file to download. Nothing in a listing may crash the terminal or make it pick
// a file whose name does not carry a newer version.

#include "FuzzSupport.h"

#include "core/Errors.h"
#include "platform/HttpCharset.h"
#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"

#include <exception>

namespace {

// Reaches the module's document reader the way a completed "files" request does.
class TListingReader : public TRESTAppUpgrade {
public:
  void Read(const QString& AText) {
    THttpResponse response;
    response.StatusCode = 200;
    response.ContentType = QStringLiteral("application/xml");
    response.Content = AText;
    SetResponse(response);
    GetResponse();
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  FuzzCoreApplication();
  static TFolderFiles files;
  static TListingReader* reader = new TListingReader;
  FolderFiles = &files;
  files.Init();
  try {
    reader->Read(DecodeHttpText(FuzzBytes(AData, ASize), QStringLiteral("utf-8")));
  } catch (const EZorbenuError&) {
    // The completion procedure that called GetResponse ends here; the upgrade is skipped.
  } catch (const std::exception&) {
  }

  // Version 1.05 running: whatever is picked must be newer and named as an upgrade zip.
  const std::uint32_t running = (1u << 16) | 5u;
  const int index = FirstNewerUpgradeIndex(files, running);
  FUZZ_CHECK(index >= -1 && index < files.Count());
  if (index >= 0) {
    int major = 0;
    int minor = 0;
    FUZZ_CHECK(UpgradeFileVersion(files.GetItem(index)->FileName, major, minor));
    FUZZ_CHECK(((static_cast<std::uint32_t>(major) << 16) | static_cast<std::uint32_t>(minor)) >
               running);
    FUZZ_CHECK(major >= 0 && major <= 99 && minor >= 0 && minor <= 99);
  }
  for (int i = 0; i < files.Count(); ++i)
    FUZZ_CHECK(files.IndexByName(files.GetItem(i)->FileName) <= i);
  return 0;
}
