/*
 * Tests the Central European charset decoding. Its own tables are compared with the platform's
 * decoders byte by byte. The tests also check how charset names are matched and what unknown or
 * empty names fall back to.
 */
#include "platform/HttpCharset.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

// The built-in tables must agree with the platform's converters wherever both know the byte.
TEST(HttpCharset, BuiltInTablesMatchThePlatformConverters) {
  for (const char* name : {"windows-1250", "ISO-8859-2"}) {
    QStringDecoder platform(name);
    if (!platform.isValid())
      GTEST_SKIP() << "no platform converter for " << name;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QByteArray byte(1, static_cast<char>(b));
      QString ours;
      ASSERT_TRUE(DecodeCentralEuropean(byte, QString::fromLatin1(name), ours));
      // Bytes that the built-in table marks with the replacement character are left out of the
      // comparison.
      if (ours == QChar(QChar::ReplacementCharacter))
        continue;
      EXPECT_EQ(ours, QStringDecoder(name).decode(byte)) << name << " byte " << b;
    }
  }
}

TEST(HttpCharset, NamesAreMatchedLooselyAndUnknownOnesReadAsUtf8) {
  // Surrounding spaces and letter case in the charset name do not matter.
  EXPECT_EQ(DecodeHttpText("\x8a", " CP1250 "), QString::fromUtf8("Š"));
  EXPECT_EQ(DecodeHttpText("\xa9", "latin2"), QString::fromUtf8("Š"));
  EXPECT_EQ(DecodeHttpText("\xc5\xa0", "bogus"), QString::fromUtf8("Š"));
  EXPECT_EQ(DecodeHttpText("\xc5\xa0", ""), QString::fromUtf8("Š"));
}
