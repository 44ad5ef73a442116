#pragma once

#include <QString>

// The daily log file: "<folder>/log/<name>_yyyymmdd.log" beside the program, one
// time-stamped line per event, UTF-8 with CR LF, flushed line by line. Failures to create,
// open or write the file never interrupt the caller; the last one is kept (LogFileFailure).

// Opens the log file for appending (creating it when missing); nothing when already open.
// A non-empty AFileName becomes the base name (its extension dropped); an empty one keeps
// the current base name, at first use the program file's path without extension.
void OpenLogFile(const QString& AFileName = QString());
// Closes the file when open and deletes it when it holds nothing.
void CloseLogFile();
// Writes one line, opening the file when needed and moving to a new file after midnight.
// An empty AText writes an empty line without a time stamp.
void WriteLogLine(const QString& AText, bool AWithMilliseconds = false);
// Size of a file in bytes, -1 when it cannot be found.
qint64 LogFileSize(const QString& AFileName);
// A trace line with milliseconds, only when Config->DebugLog() is on; CR LF becomes a blank.
void WriteDebugLog(const QString& AText);
bool LogFileOpen();
// Why the last attempt to open or write the log file failed; empty while lines reach it
// (and before anything was tried). The terminal goes on without its log meanwhile.
QString LogFileFailure();
// Full path of the open (or last opened) log file; empty before the first open.
QString LogFileName();

// Back to the state of a program start: closes the file and forgets the base name and the
// "first line of this run" mark. For tests that need several runs in one process.
void ResetLogFileState();
