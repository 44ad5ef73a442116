#include "core/IniFile.h"

#include "core/General.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QByteArray Utf8Bom("\xEF\xBB\xBF");

enum class TLineKind { Other, Section, Key };

struct TLineInfo {
  TLineKind Kind = TLineKind::Other;
  QString Name;     // section or key name, trimmed
  QByteArray Value; // raw value text after '=', for keys
};

TLineInfo Classify(const QByteArray& ALine) {
  TLineInfo info;
  const QByteArray line = ALine.trimmed();
  if (line.isEmpty() || line.startsWith(';'))
    return info;
  if (line.startsWith('[')) {
    const qsizetype close = line.indexOf(']');
    info.Kind = TLineKind::Section;
    info.Name = QString::fromUtf8(line.mid(1, close < 0 ? -1 : close - 1)).trimmed();
    return info;
  }
  const qsizetype equals = line.indexOf('=');
  if (equals <= 0)
    return info;
  info.Kind = TLineKind::Key;
  info.Name = QString::fromUtf8(line.left(equals)).trimmed();
  info.Value = line.mid(equals + 1);
  return info;
}

bool SameName(const QString& A, const QString& B) {
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

QString DecodeValue(const QByteArray& ARaw) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString value = utf8.decode(ARaw);
  // Files written by older tools may hold 8-bit text; keep it readable rather than mangled.
  if (utf8.hasError())
    value = QString::fromLatin1(ARaw);
  value = value.trimmed();
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
      value.back() == value.front())
    value = value.mid(1, value.size() - 2);
  return value;
}

} // namespace

bool TIniFile::LoadFromFile(const QString& AFileName, QString* AError) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    if (AError)
      *AError = file.errorString();
    return false;
  }
  // A configuration is a few hundred bytes; a huge file is damage, and reading it whole would
  // hold the terminal up and take its memory.
  if (file.size() > MaxFileSize) {
    if (AError)
      *AError = QStringLiteral("File too large (%1 bytes)").arg(file.size());
    return false;
  }
  const QByteArray content = file.read(MaxFileSize + 1);
  if (content.size() > MaxFileSize) {
    if (AError)
      *AError = QStringLiteral("File too large");
    return false;
  }
  if (file.error() != QFileDevice::NoError) {
    if (AError)
      *AError = file.errorString();
    return false;
  }
  LoadFromBytes(content);
  return true;
}

void TIniFile::LoadFromBytes(const QByteArray& AContent) {
  QByteArray content = AContent;
  FHasBom = content.startsWith(Utf8Bom);
  if (FHasBom)
    content.remove(0, Utf8Bom.size());
  FLineEnd =
      content.contains('\n') && !content.contains("\r\n") ? QByteArray("\n") : QByteArray("\r\n");
  // Each line keeps its own line end: a file edited with different tools may mix them, and a
  // line the writer does not touch must come back byte for byte.
  FLines.clear();
  qsizetype start = 0;
  while (start < content.size()) {
    const qsizetype newline = content.indexOf('\n', start);
    const qsizetype next = newline < 0 ? content.size() : newline + 1;
    TLine line{content.mid(start, next - start), QByteArray()};
    const qsizetype textLength =
        line.Text.size() - (line.Text.endsWith("\r\n") ? 2 : line.Text.endsWith('\n') ? 1 : 0);
    line.End = line.Text.mid(textLength);
    line.Text.truncate(textLength);
    if (line.End.isEmpty() && line.Text.endsWith('\r')) {
      line.End = "\r";
      line.Text.chop(1);
    }
    FLines.append(line);
    start = next;
  }
}

void TIniFile::EndLastLine() {
  if (!FLines.isEmpty() && FLines.last().End.isEmpty())
    FLines.last().End = FLineEnd;
}

QByteArray TIniFile::ToBytes() const {
  QByteArray result = FHasBom ? Utf8Bom : QByteArray();
  for (const TLine& line : FLines)
    result += line.Text + line.End;
  return result;
}

bool TIniFile::SaveToFile(const QString& AFileName, QString* AError) const {
  QSaveFile file(AFileName);
  file.setDirectWriteFallback(true);
  const QByteArray content = ToBytes();
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    if (AError)
      *AError = file.errorString();
    return false;
  }
  return true;
}

TIniFile::TLocation TIniFile::Locate(const QString& ASection, const QString& AKey) const {
  TLocation location;
  bool inSection = false;
  for (qsizetype i = 0; i < FLines.size(); ++i) {
    const TLineInfo info = Classify(FLines[i].Text);
    if (info.Kind == TLineKind::Section) {
      // Only the first section of that name counts, as with the Windows profile functions.
      if (inSection)
        break;
      inSection = location.SectionLine < 0 && SameName(info.Name, ASection);
      if (inSection) {
        location.SectionLine = i;
        location.LastLine = i;
      }
    } else if (inSection && info.Kind == TLineKind::Key) {
      location.LastLine = i;
      if (location.KeyLine < 0 && SameName(info.Name, AKey))
        location.KeyLine = i;
    }
  }
  return location;
}

bool TIniFile::FindValue(const QString& ASection, const QString& AKey, QString& AValue) const {
  const TLocation location = Locate(ASection, AKey);
  if (location.KeyLine < 0)
    return false;
  AValue = DecodeValue(Classify(FLines[location.KeyLine].Text).Value);
  return true;
}

bool TIniFile::SectionExists(const QString& ASection) const {
  return Locate(ASection, QString()).SectionLine >= 0;
}

bool TIniFile::ValueExists(const QString& ASection, const QString& AKey) const {
  return Locate(ASection, AKey).KeyLine >= 0;
}

QString TIniFile::ReadString(const QString& ASection, const QString& AKey,
                             const QString& ADefault) const {
  QString value;
  return FindValue(ASection, AKey, value) ? value : ADefault;
}

int TIniFile::ReadInteger(const QString& ASection, const QString& AKey, int ADefault) const {
  QString value;
  return FindValue(ASection, AKey, value) ? TextToInt(value, ADefault) : ADefault;
}

bool TIniFile::ReadBool(const QString& ASection, const QString& AKey, bool ADefault) const {
  return ReadInteger(ASection, AKey, ADefault ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& ASection, const QString& AKey, const QString& AValue) {
  // A line break in a value would start new lines (and keys) in the file.
  QString value = AValue;
  value.replace(u'\r', u' ').replace(u'\n', u' ');
  const TLocation location = Locate(ASection, AKey);
  if (location.KeyLine >= 0) {
    // Keep the key exactly as the file spells it; only the value changes.
    QByteArray& line = FLines[location.KeyLine].Text;
    line = line.left(line.indexOf('=') + 1) + value.toUtf8();
    return;
  }
  const QByteArray keyLine = AKey.toUtf8() + '=' + value.toUtf8();
  if (location.SectionLine >= 0) {
    // After a last line without a line end, the new line becomes the one without.
    const bool afterLastLine = location.LastLine == FLines.size() - 1;
    const QByteArray end = afterLastLine ? FLines.last().End : FLineEnd;
    if (afterLastLine)
      EndLastLine();
    FLines.insert(location.LastLine + 1, TLine{keyLine, end});
    return;
  }
  EndLastLine();
  FLines.append(TLine{'[' + ASection.toUtf8() + ']', FLineEnd});
  FLines.append(TLine{keyLine, FLineEnd});
}

void TIniFile::WriteInteger(const QString& ASection, const QString& AKey, int AValue) {
  WriteString(ASection, AKey, QString::number(AValue));
}

void TIniFile::WriteBool(const QString& ASection, const QString& AKey, bool AValue) {
  WriteString(ASection, AKey, AValue ? QStringLiteral("1") : QStringLiteral("0"));
}
