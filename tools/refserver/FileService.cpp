#include "FileService.h"

#include "CanteenService.h"
#include "Database.h"
#include "XmlWriter.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

namespace refserver {

// The database lock is held for the whole request, including the terminal check, so no other
// command interleaves with it.
TAnswer TFileService::Handle(const TServiceRequest& ARequest) {
  std::lock_guard Lock(FDb.Lock());
  try {
    CheckTerminal(FDb, ARequest);
    if (ARequest.Command == "files")
      return Files(ARequest);
    if (ARequest.Command == "download")
      return Download(ARequest);
    // Any command other than the two handled ones is answered with 404.
    throw TServiceError("Neznámy príkaz '" + ARequest.Command + "'.", 404);
  } catch (const TServiceError& Error) {
    // Service errors keep their own status. Any other exception is logged to stderr and becomes a
    // 500.
    return TAnswer::Message(Error.Status(), Error.what());
  } catch (const std::exception& Error) {
    std::fprintf(stderr, "error in %s: %s\n", ARequest.Command.c_str(), Error.what());
    return TAnswer::Message(500, std::string("Chyba servera: ") + Error.what());
  }
}

TAnswer TFileService::Files(const TServiceRequest& ARequest) {
  const std::string Folder = RequireParam(ARequest, "folder");
  std::regex Pattern;
  // The pattern is compiled only when a regex parameter is given and not empty; without one every
  // file in the folder is listed.
  const bool Filtered = !ARequest.Param("regex").empty();
  if (Filtered) {
    try {
      Pattern = std::regex(ARequest.Param("regex"), std::regex::ECMAScript | std::regex::icase);
    } catch (const std::regex_error&) {
      // A pattern that fails to compile becomes a service error instead of falling through to the
      // 500 path.
      throw TServiceError("Neplatný výraz pre názov súboru '" + ARequest.Param("regex") + "'.");
    }
  }
  // length(data) gives each file's byte size without loading the data itself. COLLATE NOCASE
  // applies to the folder comparison only.
  auto Query = FDb.Prepare("SELECT name, length(data), time FROM files "
                           "WHERE folder = ? COLLATE NOCASE ORDER BY name");
  Query.BindAll(Folder);
  TXmlWriter Xml("folderFiles");
  while (Query.Step()) {
    const std::string Name = Query.Text(0);
    // regex_match must cover the whole name: with icase, "upd.*" keeps "UPD1.BIN", while "upd"
    // alone drops it.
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
  // Only the folder is compared without case here; the name uses the column's own comparison.
  auto Query = FDb.Prepare("SELECT data FROM files WHERE folder = ? COLLATE NOCASE AND name = ?");
  if (!Query.BindAll(Folder, Name).Step())
    throw TServiceError("Súbor '" + Name + "' neexistuje.", 404);
  return TAnswer::Bytes(Query.Blob(0));
}

namespace {

// Returns the part after the last slash: "a/b/c.bin" gives "c.bin", and a path without a slash is
// returned whole.
std::string FileName(const std::string& APath) {
  const std::size_t Slash = APath.find_last_of('/');
  return Slash == std::string::npos ? APath : APath.substr(Slash + 1);
}

// Takes the database lock itself, so each stored file is one locked write. INSERT OR REPLACE
// replaces a row that conflicts with the new one.
void StoreFile(TDatabase& ADb, const std::string& AFolder, const std::string& AName,
               const std::string& ABytes, const std::string& ATime) {
  std::lock_guard Lock(ADb.Lock());
  ADb.Prepare("INSERT OR REPLACE INTO files (folder, name, data, time) VALUES (?, ?, ?, ?)")
      .BindAll(AFolder, AName)
      .BindBlob(3, ABytes)
      .Bind(4, ATime)
      .Run();
}

// The detached Ed25519 signature (64 raw bytes) of ABytes under the PEM private key in
// AKeyFile; empty with AError when the key cannot be used.
std::string Sign(const std::string& ABytes, const std::string& AKeyFile, std::string& AError) {
  // The custom deleters close the key file and free the key and context on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> File(std::fopen(AKeyFile.c_str(), "r"), &std::fclose);
  if (!File) {
    AError = "cannot read " + AKeyFile;
    return {};
  }
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> Key(
      PEM_read_PrivateKey(File.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
  if (!Key || EVP_PKEY_get_id(Key.get()) != EVP_PKEY_ED25519) {
    AError = AKeyFile + " holds no Ed25519 private key";
    return {};
  }
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> Context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::string Signature(64, '\0');
  std::size_t Length = Signature.size();
  // Ed25519 is signed in one shot with EVP_DigestSign and no digest type, as OpenSSL requires for
  // this key type. Length comes back as the actual signature size.
  if (!Context || EVP_DigestSignInit(Context.get(), nullptr, nullptr, nullptr, Key.get()) != 1 ||
      EVP_DigestSign(Context.get(), reinterpret_cast<unsigned char*>(Signature.data()), &Length,
                     reinterpret_cast<const unsigned char*>(ABytes.data()), ABytes.size()) != 1) {
    AError = "cannot sign with " + AKeyFile;
    return {};
  }
  Signature.resize(Length);
  return Signature;
}

} // namespace

bool PublishFile(TDatabase& ADb, const std::string& AFolder, const std::string& APath,
                 const std::string& ASignKey, std::string& AError) {
  std::ifstream File(APath, std::ios::binary);
  struct stat Info {};
  // Both the read handle and stat must succeed, since the bytes come from the stream and the
  // timestamp comes from stat.
  if (!File || stat(APath.c_str(), &Info) != 0) {
    AError = "cannot read " + APath;
    return false;
  }
  std::ostringstream Bytes;
  Bytes << File.rdbuf();
  std::tm Local{};
  // The modification time is converted to the local calendar; tm_year counts from 1900 and tm_mon
  // from 0.
  localtime_r(&Info.st_mtime, &Local);
  // The minute of day is hour × 60 + minute, for example 14:05 gives 845. Seconds are capped at 59
  // because tm_sec allows 60.
  const TLocalTime Modified{DayFromCivil(Local.tm_year + 1900, Local.tm_mon + 1, Local.tm_mday),
                            Local.tm_hour * 60 + Local.tm_min,
                            Local.tm_sec > 59 ? 59 : Local.tm_sec};
  const std::string Time = TServerClock::Format(Modified);
  // The signature is made and stored before the file, so a key failure returns false with nothing
  // stored.
  if (!ASignKey.empty()) {
    const std::string Signature = Sign(Bytes.str(), ASignKey, AError);
    if (Signature.empty())
      return false;
    StoreFile(ADb, AFolder, FileName(APath) + ".sig", Signature, Time);
  }
  StoreFile(ADb, AFolder, FileName(APath), Bytes.str(), Time);
  return true;
}

} // namespace refserver
