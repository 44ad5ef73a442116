#pragma once

#include <QString>

// Unpacks an upgrade zip into AFolder: entries keep their relative paths, existing files
// are replaced, Unix permission bits stored in the zip are applied. The whole archive is
// checked before anything is written: an entry with an absolute path, a drive, a ".."
// step or a symbolic link refuses the archive, so it can never write outside AFolder.
// Raises EZorbenuError with the reason when the archive cannot be read or unpacked.
void ExtractUpgradeZip(const QString& AZipFile, const QString& AFolder);

// Whether an entry name stays inside the folder it is unpacked into.
bool SafeZipEntryName(const QString& AName);
