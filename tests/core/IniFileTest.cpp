/*
 * Checks TIniFile, which keeps an ini file as its raw bytes: values are read with section and key
 * names matched regardless of letter case, and writes change only the value part of a line or
 * insert new lines. ToBytes gives the whole file back. Each test loads text with FromText or a
 * file, writes values, and compares the exact bytes or read results. Everything that is not
 * written, such as comments, blank lines, other sections, 8-bit bytes and each line's own line
 * end, must come back unchanged.
 */
#include "core/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lowercase on purpose, while the files write [Config] or [CONFIG], so every use also checks that
// section names match regardless of case.
const QString Cfg = QStringLiteral("config");

// QByteArray from a C string stops at the first zero byte, so the test texts cannot contain one.
TIniFile FromText(const char* AText) {
  TIniFile ini;
  ini.LoadFromBytes(QByteArray(AText));
  return ini;
}

TEST(IniFile, WritingKeepsEveryUnrelatedLineByteForByte) {
  // Comments, other sections, odd spacing, a Latin-1 byte and a key of another section that
  // shares a name with one we write: none of it may change.
  const QByteArray original = "; terminal settings\r\n"
                              "[other]\r\n"
                              "ServerIP=keep.me\r\n"
                              "\r\n"
                              "[Config]\r\n"
                              "  serverip = old.host  \r\n"
                              "Custom=\xE9t\xE9\r\n"
                              "; trailing comment of the section\r\n"
                              "\r\n"
                              "[tail]\r\n"
                              "x=1\r\n";
  TIniFile ini;
  ini.LoadFromBytes(original);
  ini.WriteString(Cfg, QStringLiteral("ServerIP"), QStringLiteral("10.0.0.5"));
  ini.WriteString(Cfg, QStringLiteral("Canteen"), QStringLiteral("K1"));

  // The key is found despite its case and blanks; the text before '=' stays, but the old value and
  // its trailing blanks are replaced. The new key goes after the section's last key line, ahead of
  // its trailing comment and blank line, and the ServerIP key of [other] is untouched.
  const QByteArray expected = "; terminal settings\r\n"
                              "[other]\r\n"
                              "ServerIP=keep.me\r\n"
                              "\r\n"
                              "[Config]\r\n"
                              "  serverip =10.0.0.5\r\n"
                              "Custom=\xE9t\xE9\r\n"
                              "Canteen=K1\r\n"
                              "; trailing comment of the section\r\n"
                              "\r\n"
                              "[tail]\r\n"
                              "x=1\r\n";
  EXPECT_EQ(ini.ToBytes(), expected);
  // The 8-bit value still reads as text rather than replacement characters.
  EXPECT_EQ(ini.ReadString(Cfg, QStringLiteral("custom"), {}), QStringLiteral(u"été"));
}

// With no write, ToBytes must return the input byte for byte: empty text, no final line end,
// leading bytes before the section, and mixed or lone CR line ends.
TEST(IniFile, UnchangedFileRoundTripsExactly) {
  for (const char* text : {"", "[config]", "a=1\nb=2\n", "\xEF\xBB\xBF[config]\r\nk=v\r\n",
                           "[config]\r\nno line end at the end",
                           // Mixed line ends, as after editing with another tool, and a lone
                           // CR at the very end.
                           "[config]\r\na=1\nb=2\r\n\n", "[config]\nk=v\r"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(FromText(text).ToBytes(), QByteArray(text));
  }
}

// The file uses LF, so the unterminated x=1 gets an LF, and the new section and its key each end
// with LF.
TEST(IniFile, MissingSectionIsAppendedWithTheFilesLineEnds) {
  TIniFile ini = FromText("[a]\nx=1");
  ini.WriteInteger(Cfg, QStringLiteral("AmountReportDays"), 2);
  EXPECT_EQ(ini.ToBytes(), QByteArray("[a]\nx=1\n[config]\nAmountReportDays=2\n"));
}

TEST(IniFile, WritingKeepsEachUntouchedLinesOwnLineEnd) {
  // The replaced ServerIP line keeps its own CRLF, and x=1 keeps its LF. The inserted Canteen line
  // gets CRLF. In [b], y=2 gains CRLF, and the added z=3 ends with none, like the file did.
  TIniFile ini = FromText("; made on Windows\r\n[config]\nServerIP=old\r\nx=1\n[b]\r\ny=2");
  ini.WriteString(Cfg, QStringLiteral("ServerIP"), QStringLiteral("new"));
  ini.WriteString(Cfg, QStringLiteral("Canteen"), QStringLiteral("01"));
  ini.WriteString(QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("3"));
  EXPECT_EQ(ini.ToBytes(), QByteArray("; made on Windows\r\n[config]\nServerIP=new\r\nx=1\n"
                                      "Canteen=01\r\n[b]\r\ny=2\r\nz=3"));
}

TEST(IniFile, ReadRules) {
  // Within the first matching section the first key wins, so dup=second and the later [config] are
  // never reached. Quotes are stripped but inner blanks are kept. Numbers are trimmed, and "12a"
  // or an empty value gives the default.
  const TIniFile ini = FromText("[CONFIG]\n"
                                "Empty=\n"
                                "Quoted=\"with blanks \"\n"
                                "Number= -12 \n"
                                "NotNumber=12a\n"
                                "Dup=first\n"
                                "dup=second\n"
                                "[config]\n"
                                "Later=ignored\n");
  // An existing empty value returns empty text, not the default; only a missing key returns the
  // default.
  EXPECT_EQ(ini.ReadString(Cfg, QStringLiteral("empty"), QStringLiteral("dflt")), QString());
  EXPECT_EQ(ini.ReadString(Cfg, QStringLiteral("missing"), QStringLiteral("dflt")),
            QStringLiteral("dflt"));
  EXPECT_EQ(ini.ReadString(Cfg, QStringLiteral("Quoted"), {}), QStringLiteral("with blanks "));
  EXPECT_EQ(ini.ReadInteger(Cfg, QStringLiteral("Number"), 5), -12);
  EXPECT_EQ(ini.ReadInteger(Cfg, QStringLiteral("NotNumber"), 5), 5);
  EXPECT_EQ(ini.ReadInteger(Cfg, QStringLiteral("Empty"), 5), 5);
  EXPECT_EQ(ini.ReadString(Cfg, QStringLiteral("DUP"), {}), QStringLiteral("first"));
  EXPECT_FALSE(ini.ValueExists(Cfg, QStringLiteral("Later")));
  // The value -12 reads as true.
  EXPECT_TRUE(ini.ReadBool(Cfg, QStringLiteral("Number"), false));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("other"), QStringLiteral("Number")));
}

// Each line break in a value becomes one blank, so "\r\n" gives two blanks; the value stays on one
// line and adds no key or section.
TEST(IniFile, AValueCannotInjectLines) {
  TIniFile ini = FromText("[config]\r\nCanteen=K1\r\n");
  ini.WriteString(Cfg, QStringLiteral("Canteen"), QStringLiteral("K2\r\nAdminPsw=x\n[evil]"));
  EXPECT_EQ(ini.ToBytes(), QByteArray("[config]\r\nCanteen=K2  AdminPsw=x [evil]\r\n"));
  EXPECT_FALSE(ini.ValueExists(Cfg, QStringLiteral("AdminPsw")));
}

// A non-ASCII value survives the save and reload. Loading a missing file returns false and fills
// the optional error text.
TEST(IniFile, SaveAndLoadThroughAFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("t.ini"));
  TIniFile ini = FromText("[config]\r\n;c\r\n");
  ini.WriteString(Cfg, QStringLiteral("Name"), QStringLiteral(u"Jedáleň"));
  ASSERT_TRUE(ini.SaveToFile(path));
  TIniFile reread;
  ASSERT_TRUE(reread.LoadFromFile(path));
  EXPECT_EQ(reread.ReadString(Cfg, QStringLiteral("name"), {}), QStringLiteral(u"Jedáleň"));
  QString error;
  EXPECT_FALSE(reread.LoadFromFile(dir.filePath(QStringLiteral("none.ini")), &error));
  EXPECT_FALSE(error.isEmpty());
}

} // namespace
