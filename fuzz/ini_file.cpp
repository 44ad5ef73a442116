// The configuration file reader and writer. Loaded and saved without an edit, any file comes
// back byte for byte; after one key is written, that key reads back as written and every
// other line of the file is still there, in order and byte for byte.

#include "FuzzSupport.h"

#include "core/IniFile.h"

#include <QList>

namespace {

// The file's lines with their own line ends, as the bytes hold them.
QList<QByteArray> LinesOf(QByteArray ABytes) {
  if (ABytes.startsWith("\xEF\xBB\xBF"))
    ABytes.remove(0, 3);
  QList<QByteArray> lines;
  qsizetype start = 0;
  while (start < ABytes.size()) {
    const qsizetype end = ABytes.indexOf('\n', start);
    const qsizetype next = end < 0 ? ABytes.size() : end + 1;
    lines.append(ABytes.mid(start, next - start));
    start = next;
  }
  return lines;
}

QByteArray WithoutLineEnd(QByteArray ALine) {
  if (ALine.endsWith('\n'))
    ALine.chop(1);
  if (ALine.endsWith('\r'))
    ALine.chop(1);
  return ALine;
}

// Reads a short name from the front of the input, so the fuzzer can aim at names in the file.
QString TakeName(QByteArray& AInput) {
  const qsizetype length = AInput.isEmpty() ? 0 : static_cast<unsigned char>(AInput[0]) % 12;
  const QByteArray name = AInput.mid(1, length);
  AInput.remove(0, qMin(AInput.size(), length + 1));
  return QString::fromLatin1(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  QByteArray input = FuzzBytes(AData, ASize);
  const QString section = TakeName(input);
  const QString key = TakeName(input);
  const QString value = TakeName(input);
  const QByteArray& file = input;

  TIniFile ini;
  ini.LoadFromBytes(file);
  FUZZ_CHECK(ini.ToBytes() == file);

  // Only names the reader can find again: no line ends, '=', brackets or blanks at the ends.
  const QString trimmedKey = key.trimmed();
  if (section.trimmed().isEmpty() || trimmedKey.isEmpty() || trimmedKey != key ||
      section.trimmed() != section || key.contains(u'=') || key.startsWith(u'[') ||
      key.startsWith(u';') || section.contains(u']'))
    return 0;
  for (const QString& name : {section, key})
    for (const QChar c : name)
      if (c.unicode() < 32 || c.unicode() > 126)
        return 0;
  ini.WriteString(section, key, value);

  // A value is read back trimmed, without one pair of enclosing quotes, line ends as blanks.
  QString expected = value;
  expected.replace(u'\r', u' ').replace(u'\n', u' ');
  expected = expected.trimmed();
  if (expected.size() >= 2 && (expected.front() == u'"' || expected.front() == u'\'') &&
      expected.back() == expected.front())
    expected = expected.mid(1, expected.size() - 2);
  FUZZ_CHECK(ini.ReadString(section, key, QStringLiteral("\x01missing")) == expected);

  // Every line of the old file is in the new one, in order; only the written key's line may
  // differ, and a last line without a line end may have gained one.
  const QList<QByteArray> before = LinesOf(file);
  const QList<QByteArray> after = LinesOf(ini.ToBytes());
  FUZZ_CHECK(after.size() >= before.size() && after.size() <= before.size() + 2);
  int changed = 0;
  qsizetype j = 0;
  for (qsizetype i = 0; i < before.size(); ++i) {
    while (j < after.size() && after[j] != before[i] &&
           !(i == before.size() - 1 && WithoutLineEnd(after[j]) == before[i]) &&
           after.size() - j > before.size() - i)
      ++j;
    FUZZ_CHECK(j < after.size());
    if (after[j] != before[i] &&
        !(i == before.size() - 1 && WithoutLineEnd(after[j]) == WithoutLineEnd(before[i])))
      ++changed;
    ++j;
  }
  FUZZ_CHECK(changed <= 1);
  return 0;
}
