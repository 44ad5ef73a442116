#pragma once

#include "ServerClock.h"
#include "ServiceTypes.h"

#include <string>

namespace refserver {

class TDatabase;

// The upgrade file service under /velkor/files: "files" lists a folder, "download" sends
// one file's bytes. Folder names are compared without regard to case, and so is the
// listing's pattern: the terminals ask in lower case for upper-case file names.
class TFileService {
public:
  TFileService(TDatabase& ADb) : FDb(ADb) {}

  TAnswer Handle(const TServiceRequest& ARequest);

private:
  TAnswer Files(const TServiceRequest& ARequest);
  TAnswer Download(const TServiceRequest& ARequest);

  TDatabase& FDb;
};

// Stores the file at APath into AFolder under its own name; replaces an earlier one. With
// ASignKey (a PEM Ed25519 private key file) its detached signature is stored beside it as
// "<name>.sig". Returns false with AError when the file or the key cannot be used.
bool PublishFile(TDatabase& ADb, const std::string& AFolder, const std::string& APath,
                 const std::string& ASignKey, std::string& AError);

} // namespace refserver
