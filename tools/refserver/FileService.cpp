#include "FileService.h"

#include "CanteenService.h"
#include "Database.h"
#include "XmlWriter.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace refserver {

TAnswer TFileService::Handle(const TServiceRequest& ARequest) {
  std::lock_guard Lock(FDb.Lock());
  try {
    CheckTerminal(FDb, ARequest);
    if (ARequest.Command == "files")
      return Files(ARequest);
    if (ARequest.Command == "download")
      return Download(ARequest);
    throw TServiceError("Neznámy príkaz '" + ARequest.Command + "'.", 404);
  } catch (const TServiceError& Error) {
    return TAnswer::Message(Error.Status(), Error.what());
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "error in %s: %s\n", ARequest.Command.c_str(), Error.what());
    return TAnswer::Message(500, std::string("Chyba servera: ") + Error.what());
  }
}

TAnswer TFileService::Files(const TServiceRequest& ARequest) {
  const std::string Folder = RequireParam(ARequest, "folder");
  std::regex Pattern;
  const bool Filtered = !ARequest.Param("regex").empty();
  if (Filtered) {
    try {
      Pattern = std::regex(ARequest.Param("regex"), std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error&) {
      throw TServiceError("Neplatný výraz pre názov súboru '" + ARequest.Param("regex") + "'.");
    }
  }
  auto Query = FDb.Prepare("SELECT name, length(data), time FROM files "
                           "WHERE folder = ? COLLATE NOCASE ORDER BY name");
  Query.BindAll(Folder);
  TXmlWriter Xml("folderFiles");
  while (Query.Step()) {
    const std::string Name = Query.Text(0);
    if (Filtered && !std::regex_match(Name, Pattern))
      continue;
    Xml.Open("file").Field("file", Name).Field("size", Query.Int(1)).Field("time", Query.Text(2));
    Xml.Close();
  }
  return TAnswer::Xml(Xml.Text());
}

TAnswer TFileService::Download(const TServiceRequest& ARequest) {
  const std::string Folder = RequireParam(ARequest, "folder");
  const std::string Name = RequireParam(ARequest, "file");
  auto Query = FDb.Prepare("SELECT data FROM files WHERE folder = ? COLLATE NOCASE AND name = ?");
  if (!Query.BindAll(Folder, Name).Step())
    throw TServiceError("Súbor '" + Name + "' neexistuje.", 404);
  return TAnswer::Bytes(Query.Blob(0));
}

bool PublishFile(TDatabase& ADb, const std::string& AFolder, const std::string& APath,
                 std::string& AError) {
  std::ifstream File(APath, std::ios::binary);
  struct stat Info {};
  if (!File || stat(APath.c_str(), &Info) != 0) {
    AError = "cannot read " + APath;
    return false;
  }
  std::ostringstream Bytes;
  Bytes << File.rdbuf();
  std::tm Local{};
  localtime_r(&Info.st_mtime, &Local);
  const TLocalTime Modified{DayFromCivil(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday),
                            Local.tm_hour * 60 + Local.tm_min,
                            Local.tm_sec > 59 ? 59 : Local.tm_sec};
  const std::size_t Slash = APath.find_last_of('/');
  const std::string Name = Slash == std::string::npos ? APath : APath.substr(Slash + 1);
  std::lock_guard Lock(ADb.Lock());
  ADb.Prepare("INSERT OR REPLACE INTO files (folder, name, data, time) VALUES (?, ?, ?, ?)")
      .BindAll(AFolder, Name)
      .BindBlob(3, Bytes.str())
      .Bind(4, TServerClock::Format(Modified))
      .Run();
  return true;
}

} // namespace refserver
