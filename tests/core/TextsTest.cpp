/*
 * Tests the built-in text table: filling a placeholder, entries with equal text that stay
 * separate, overrides applied by entry name, and looking up an id's name.
 */
#include "core/Texts.h"

#include <gtest/gtest.h>

TEST(Texts, PlaceholderAndDistinctEntries) {
  EXPECT_EQ(FormatText(TTextId::rsUnknownCard, QStringLiteral("1234567890")),
            QStringLiteral("Neznáma karta (1234567890)."));
  EXPECT_EQ(GetText(TTextId::rsFoodFree), QStringLiteral("Voľné\r\njedlá"));
  EXPECT_EQ(GetText(TTextId::rsCancel), GetText(TTextId::rsBtnCancel));

  // A translation of one entry leaves its twin alone, and clearing restores the Slovak text.
  EXPECT_EQ(LoadTextOverrides({{QStringLiteral("rsCancel"), QStringLiteral("Cancel")},
                               {QStringLiteral("rsNoSuchText"), QStringLiteral("x")}}),
            1);
  EXPECT_EQ(GetText(TTextId::rsCancel), QStringLiteral("Cancel"));
  EXPECT_EQ(GetText(TTextId::rsBtnCancel), QStringLiteral("Zrušiť"));
  // An empty override set drops the earlier override, so rsCancel reads its built-in Slovak text
  // again.
  LoadTextOverrides({});
  EXPECT_EQ(GetText(TTextId::rsCancel), QStringLiteral("Zrušiť"));
  EXPECT_EQ(TextName(TTextId::rsUnknownPid), QStringLiteral("rsUnknownPid"));
}
