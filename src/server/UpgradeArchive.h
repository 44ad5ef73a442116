#pragma once

#include <QString>

// Whether an upgrade zip's entry name stays inside the folder it is unpacked into: no
// absolute path, no drive, no Qt resource prefix, no ".." step. The unpacking itself is TUpgradeStaging.
bool SafeZipEntryName(const QString& AName);
