#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A Windows-style INI file held as its lines. Only lines that are written change; every
// other line (comments, foreign sections and keys, blank lines) is kept byte for byte.
// Section and key names are matched without regard to case; the first of duplicate keys
// wins, as with the Windows profile functions.
class TIniFile {
public:
  TIniFile() = default;

  // Files above this size are refused unread.
  static constexpr qint64 MaxFileSize = 1024 * 1024;

  // Reads the whole file; false with AError set when it cannot be read or is larger than
  // MaxFileSize.
  bool LoadFromFile(const QString& AFileName, QString* AError = nullptr);
  void LoadFromBytes(const QByteArray& AContent);
  // Writes all lines back through a temporary file, so a failed write leaves the old file.
  bool SaveToFile(const QString& AFileName, QString* AError = nullptr) const;
  QByteArray ToBytes() const;

  bool SectionExists(const QString& ASection) const;
  bool ValueExists(const QString& ASection, const QString& AKey) const;
  // The value with surrounding blanks (and one pair of enclosing quotes) removed; ADefault
  // only when the key is missing. A present but empty key reads as empty text.
  QString ReadString(const QString& ASection, const QString& AKey, const QString& ADefault) const;
  // A whole decimal number, optionally signed; ADefault when missing or not a number.
  int ReadInteger(const QString& ASection, const QString& AKey, int ADefault) const;
  // Any whole number other than 0 is true.
  bool ReadBool(const QString& ASection, const QString& AKey, bool ADefault) const;

  // Replaces the key's line, or adds the key at the end of its section (the section is
  // appended to the file when missing). Line breaks in AValue become blanks.
  void WriteString(const QString& ASection, const QString& AKey, const QString& AValue);
  void WriteInteger(const QString& ASection, const QString& AKey, int AValue);
  void WriteBool(const QString& ASection, const QString& AKey, bool AValue);

private:
  struct TLocation {
    qsizetype SectionLine = -1; // line of "[section]"
    qsizetype LastLine = -1;    // last non-blank line that belongs to the section
    qsizetype KeyLine = -1;     // line of the key, -1 when missing
  };
  TLocation Locate(const QString& ASection, const QString& AKey) const;
  bool FindValue(const QString& ASection, const QString& AKey, QString& AValue) const;

  struct TLine {
    QByteArray Text;
    QByteArray End; // this line's own "\r\n", "\n" or "\r"; empty for a last line without one
  };
  // Gives the last line a line end, so that a line can follow it.
  void EndLastLine();
  QList<TLine> FLines;
  // For lines the writer adds: LF when the file uses LF only, otherwise CR LF.
  QByteArray FLineEnd = "\r\n";
  bool FHasBom = false;
};
