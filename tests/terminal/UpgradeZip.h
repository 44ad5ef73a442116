#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/stat.h>
#include <zip.h>

// One entry of a zip built for a test: its name, bytes and Unix mode (0 = none stored).
// A stored (uncompressed) entry keeps its bytes visible in the zip, so a test can damage them.
struct TZipEntry {
  QString Name;
  QByteArray Data;
  unsigned Mode = 0;
  bool Stored = false;
};

// A stand-in for a new program: answers "--version" with AVersion and otherwise ends with
// AExitCode.
inline QByteArray FakeProgram(const char* AVersion, int AExitCode = 0) {
  return QByteArray("#!/bin/sh\nif [ \"$1\" = --version ]; then echo ") + AVersion +
         "; exit 0; fi\nexit " + QByteArray::number(AExitCode) + "\n";
}

// Writes AEntries into a new zip at AFileName; false when libzip refuses.
inline bool WriteTestZip(const QString& AFileName, const QList<TZipEntry>& AEntries) {
  int error = 0;
  zip_t* zip = zip_open(AFileName.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip)
    return false;
  // The buffers must live until zip_close has written them.
  QList<QByteArray> buffers;
  for (const TZipEntry& entry : AEntries)
    buffers.append(entry.Data);
  for (int i = 0; i < AEntries.size(); ++i) {
    const TZipEntry& entry = AEntries[i];
    zip_int64_t index = -1;
    if (entry.Name.endsWith(u'/')) {
      index = zip_dir_add(zip, entry.Name.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
    } else {
      zip_source_t* source = zip_source_buffer(zip, buffers[i].constData(),
                                               static_cast<zip_uint64_t>(buffers[i].size()), 0);
      index = zip_file_add(zip, entry.Name.toUtf8().constData(), source,
                           ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
      if (index < 0)
        zip_source_free(source);
    }
    if (index < 0) {
      zip_discard(zip);
      return false;
    }
    if (entry.Stored)
      zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    if (entry.Mode != 0)
      zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                       static_cast<zip_uint32_t>(entry.Mode) << 16);
  }
  return zip_close(zip) == 0;
}
