/*
 * TCurrency keeps money as a raw integer of ten-thousandths. A parameterized table checks TryParse
 * on each text, and further tests check two-decimal formatting and that repeated adding stays
 * exact.
 */
#include "core/Money.h"

#include <gtest/gtest.h>

namespace {
// Raw is the expected stored integer, with one unit as 10000, so "12.5" is 125000.
struct TParseCase {
  const char* Name;
  const char* Text;
  bool Ok;
  std::int64_t Raw;
};

class MoneyParse : public ::testing::TestWithParam<TParseCase> {};

TEST_P(MoneyParse, ParsesExactly) {
  const TParseCase& c = GetParam();
  // Starting at 99 units means a successful parse must overwrite the value; on failure only the
  // return value is checked.
  TCurrency value = TCurrency::FromUnits(99);
  EXPECT_EQ(TCurrency::TryParse(QString::fromUtf8(c.Text), value), c.Ok);
  if (c.Ok) {
    EXPECT_EQ(value.Raw(), c.Raw);
  }
}

// Digits past the fourth decimal are cut, not rounded: "1.23456" gives 12345.
INSTANTIATE_TEST_SUITE_P(
    Texts, MoneyParse,
    ::testing::Values(TParseCase{"whole", "12", true, 120000},
                      TParseCase{"oneDecimal", "12.5", true, 125000},
                      TParseCase{"fourDecimals", "0.1234", true, 1234},
                      TParseCase{"extraDecimalsCut", "1.23456", true, 12345},
                      TParseCase{"negative", "-1", true, -10000},
                      TParseCase{"leadingPoint", ".5", true, 5000},
                      TParseCase{"tenthsAddUpExactly", "0.1", true, 1000},
                      TParseCase{"commaRejected", "12,5", false, 0},
                      TParseCase{"empty", "", false, 0},
                      TParseCase{"lonePoint", ".", false, 0},
                      TParseCase{"letters", "1e3", false, 0},
                      TParseCase{"overflow", "99999999999999999999", false, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Raw -50 (-0.005) shows as -0.01 and raw 49 as 0.00, so only a half or more rounds away from
// zero.
TEST(Money, FormatsTwoDecimalsWithGivenSeparator) {
  EXPECT_EQ(TCurrency::FromRaw(125000).Format(u','), QStringLiteral("12,50"));
  EXPECT_EQ(TCurrency::Missing().Format(u','), QStringLiteral("-1,00"));
  EXPECT_EQ(TCurrency::FromRaw(125000).Format(u'.'), QStringLiteral("12.50"));
  EXPECT_EQ(TCurrency::FromRaw(-50).Format(u'.'), QStringLiteral("-0.01"));
  EXPECT_EQ(TCurrency::FromRaw(49).Format(u'.'), QStringLiteral("0.00"));
}

// Each 0.1 is raw 1000, so ten of them add up to exactly 10000, which is one unit.
TEST(Money, SumOfTenthsIsExact) {
  TCurrency sum;
  TCurrency tenth;
  ASSERT_TRUE(TCurrency::TryParse(QStringLiteral("0.1"), tenth));
  for (int i = 0; i < 10; ++i)
    sum += tenth;
  EXPECT_EQ(sum, TCurrency::FromUnits(1));
}
} // namespace
