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

// Stores the file at APath into AFolder under its own name; replaces an earlier one.
// Returns false with AError when the file cannot be read.
bool PublishFile(TDatabase& ADb, const std::string& AFolder, const std::string& APath,
                 std::string& AError);

} // namespace refserver
