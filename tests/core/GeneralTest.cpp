/*
 * Checks the text conversions used with the server and the screen: booleans, whole numbers, money,
 * REST dates and times, display dates, times and weekday names, and joining of two texts. The
 * helpers Curr and At build the expected values. Most tests need no configuration, but one of them
 * points the global Config at a local TConfig and must set it back to nullptr before that object
 * goes out of scope.
 */
#include "core/General.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"

#include <gtest/gtest.h>

namespace {

// Parses a dot-decimal literal for use as an expected value; if the literal does not parse, the
// failure names the text, so a typo in a test shows up as its own error.
TCurrency Curr(const char* AText) {
  TCurrency value;
  EXPECT_TRUE(TCurrency::TryParse(QString::fromLatin1(AText), value)) << AText;
  return value;
}

// Builds one TDateTime as the sum of the date's Days() and the time's Days(), so the time of day
// rides on top of the day count.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0) {
  return TDateTime(TDateTime::FromDate(AYear, AMonth, ADay).Days() +
                   TDateTime::FromTime(AHour, AMinute, ASecond).Days());
}

// Only the word true counts, in any letter case; a leading blank, a digit, "yes" or trailing
// characters all give false.
TEST(Conversions, TextToBoolOnlyForTrue) {
  for (const char* text : {"true", "TRUE", "True"})
    EXPECT_TRUE(TextToBool(QString::fromLatin1(text))) << text;
  for (const char* text : {"1", "yes", "", " true", "false", "truex"})
    EXPECT_FALSE(TextToBool(QString::fromLatin1(text))) << text;
}

// The default 99 comes back for anything that is not a whole signed number in int range;
// 2147483647 passes but 2147483648 falls back; the minimum is written as -2147483647 - 1 because
// the literal 2147483648 does not fit an int.
TEST(Conversions, TextToInt) {
  const struct {
    const char* Text;
    int Expected;
  } cases[] = {{"42", 42},
               {"-7", -7},
               {"+3", 3},
               {"abc", 99},
               {"", 99},
               {"12a", 99},
               {"1.5", 99},
               {"-", 99},
               {"2147483647", 2147483647},
               {"2147483648", 99},
               {"-2147483648", -2147483647 - 1},
               {"99999999999999999999", 99}};
  for (const auto& c : cases)
    EXPECT_EQ(TextToInt(QString::fromLatin1(c.Text), 99), c.Expected) << c.Text;
}

// TextToCurr takes only dot decimals; "-1" becomes the Missing() marker, while a comma, empty
// text, a blank inside or letters give the default.
TEST(Conversions, Money) {
  const TCurrency dflt = Curr("7.77");
  EXPECT_EQ(TextToCurr(QStringLiteral("12.5"), dflt), Curr("12.5"));
  EXPECT_EQ(TextToCurr(QStringLiteral("-1"), dflt), TCurrency::Missing());
  for (const char* text : {"12,5", "", "1 000", "abc"})
    EXPECT_EQ(TextToCurr(QString::fromLatin1(text), dflt), dflt) << text;

  // Display text uses a comma and two decimals, and 1234567.005 shows as 1234567,01, so the half
  // at the third decimal rounds up; the REST form uses a dot instead.
  EXPECT_EQ(CurrToText(Curr("12.5")), QStringLiteral("12,50"));
  EXPECT_EQ(CurrToText(TCurrency::Missing()), QStringLiteral("-1,00"));
  EXPECT_EQ(CurrToText(Curr("1234567.005")), QStringLiteral("1234567,01"));
  EXPECT_EQ(CurrToRESTText(Curr("12.5")), QStringLiteral("12.50"));
  EXPECT_EQ(CurrToRESTText(TCurrency()), QStringLiteral("0.00"));
}

TEST(Conversions, RESTDates) {
  // Single-digit month and day are accepted, but a two-digit year, slashes, a missing day, a time
  // part, trailing text or an impossible date such as 30 February give a null value.
  EXPECT_EQ(RESTTextToDate(QStringLiteral("2024-01-31")), At(2024, 1, 31));
  EXPECT_EQ(RESTTextToDate(QStringLiteral("2024-1-5")), At(2024, 1, 5));
  for (const char* text : {"abc", "", "2024-02-30", "2024/01/31", "24-01-31", "2024-01-31x",
                           "2024-01", "2024-01-31 10:00", "-2024-01-31"})
    EXPECT_TRUE(RESTTextToDate(QString::fromLatin1(text)).IsNull()) << text;

  // A date alone, hours and minutes, or hours, minutes and seconds are all accepted; hour 25,
  // minute 60 or a fourth time field give null.
  EXPECT_EQ(RESTTextToDateTime(QStringLiteral("2024-01-31 11:45:07")), At(2024, 1, 31, 11, 45, 7));
  EXPECT_EQ(RESTTextToDateTime(QStringLiteral("2024-01-31")), At(2024, 1, 31));
  EXPECT_EQ(RESTTextToDateTime(QStringLiteral("2024-01-31 08:05")), At(2024, 1, 31, 8, 5));
  for (const char* text : {"2024-01-31 25:00:00", "2024-01-31 10:60:00", "2024-01-31 x",
                           "2024-01-31 10:00:00:00", "garbage"})
    EXPECT_TRUE(RESTTextToDateTime(QString::fromLatin1(text)).IsNull()) << text;

  // The time of day is dropped and the year is padded to four digits.
  EXPECT_EQ(DateToRESTText(At(2024, 1, 31, 23, 59)), QStringLiteral("2024-01-31"));
  EXPECT_EQ(DateToRESTText(At(987, 3, 4)), QStringLiteral("0987-03-04"));
}

// EXPECT rather than ASSERT is used here, so a failed check never skips the reset of the global
// Config to nullptr at the end.
TEST(Conversions, RESTDatesFollowTheConfigurationWhenThereIsOne) {
  TConfig config(QStringLiteral("/nonexistent/Zorbenu"));
  Config = &config;
  EXPECT_EQ(RESTTextToDate(QStringLiteral("2024-01-31")), At(2024, 1, 31));
  EXPECT_EQ(DateToRESTText(At(2024, 1, 31)), QStringLiteral("2024-01-31"));
  Config = nullptr;
}

TEST(Conversions, DisplayFormats) {
  const TDateTime wednesday = At(2024, 1, 31, 9, 5, 7);
  EXPECT_EQ(DateToText(false, wednesday), QStringLiteral("31.01.2024"));
  EXPECT_EQ(DateToText(true, wednesday), QStringLiteral("Streda, 31.01.2024"));
  EXPECT_EQ(TimeToText(true, wednesday), QStringLiteral("09:05:07"));
  EXPECT_EQ(TimeToText(false, wednesday), QStringLiteral("09:05"));
  // MinutesToTime counts minutes from midnight: 570 is 9*60+30, shown as 09:30, and 1439 is
  // 23*60+59.
  EXPECT_EQ(TimeToText(false, MinutesToTime(570)), QStringLiteral("09:30"));
  EXPECT_EQ(TimeToText(true, MinutesToTime(1439)), QStringLiteral("23:59:00"));

  const char16_t* longNames[] = {u"Pondelok", u"Utorok", u"Streda", u"Štvrtok",
                                 u"Piatok",   u"Sobota", u"Nedeľa"};
  const char16_t* shortNames[] = {u"Pon", u"Uto", u"Str", u"Štv", u"Pia", u"Sob", u"Ned"};
  // Stepping one day at a time from a Monday makes index 0 to 6 run Monday to Sunday in both name
  // tables.
  for (int i = 0; i < 7; ++i) {
    const TDateTime day = At(2024, 1, 29) + i; // 29 January 2024 is a Monday
    EXPECT_EQ(LongDayName(day), QString::fromUtf16(longNames[i]));
    EXPECT_EQ(ShortDayName(day), QString::fromUtf16(shortNames[i]));
  }
}

// The separator is added only when both sides are non-empty; with one side empty the other is
// returned as it is.
TEST(Conversions, JoinTexts) {
  const QString sep = QStringLiteral(", ");
  EXPECT_EQ(JoinTexts(QStringLiteral("a"), sep, QStringLiteral("b")), QStringLiteral("a, b"));
  EXPECT_EQ(JoinTexts(QStringLiteral("a"), sep, QString()), QStringLiteral("a"));
  EXPECT_EQ(JoinTexts(QString(), sep, QStringLiteral("b")), QStringLiteral("b"));
  EXPECT_EQ(JoinTexts(QString(), sep, QString()), QString());
}

} // namespace
