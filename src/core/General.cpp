/*
 * Converts between protocol text and values: dates, times, whole numbers, money, and display
 * strings. Date parsing reads the field order and the delimiters from the global Config when it
 * exists, otherwise from fixed defaults. ParseDate and ParseTime feed RESTTextToDate and
 * RESTTextToDateTime, which return the null TDateTime (0) on any bad input. Number parsing accepts
 * only ASCII digits and falls back to a caller-supplied default. Day names come from two text
 * tables indexed by TDateTime::DayOfWeek.
 */
#include "core/General.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/Texts.h"

#include <QStringList>

#include <limits>

namespace {

// The protocol formats; fixed values stand in before the configuration exists.
QString DateFormat() {
  // The format is a slash-separated order of year, month and day fields. Only the first letter of
  // each field is read, without regard to case.
  return Config ? Config->RESTDateFormat() : QStringLiteral("yyyy/mm/dd");
}
QChar DateDelimiter() {
  return Config ? Config->RESTDateDelimiter() : QChar(u'-');
}
QChar TimeDelimiter() {
  return Config ? Config->RESTTimeDelimiter() : QChar(u':');
}

// An empty text is rejected, and so are signs, blanks and non-ASCII digits, so toInt below never
// sees them.
bool IsAsciiDigits(const QString& AText) {
  if (AText.isEmpty())
    return false;
  for (const QChar c : AText)
    if (c < u'0' || c > u'9')
      return false;
  return true;
}

// A short unsigned number of at most AMaxDigits digits; -1 otherwise.
int SmallNumber(const QString& AText, int AMaxDigits) {
  // With AMaxDigits 2, both "7" and "07" give 7, while "123" gives -1.
  if (!IsAsciiDigits(AText) || AText.size() > AMaxDigits)
    return -1;
  return AText.toInt();
}

bool ParseDate(const QString& AText, QDate& ADate) {
  // Exactly three parts must come out of the split, so extra or missing delimiters fail.
  const QStringList parts = AText.split(DateDelimiter());
  const QStringList order = DateFormat().split(u'/');
  if (parts.size() != 3 || order.size() != 3)
    return false;
  int year = -1, month = -1, day = -1;
  for (int i = 0; i < 3; ++i) {
    // A field whose letter is not y, m or d leaves its value at -1. Repeated letters such as
    // "d/d/y" leave the month at -1, which fails below.
    const QChar kind = order[i].isEmpty() ? QChar() : order[i][0].toLower();
    if (kind == u'y')
      year = parts[i].size() == 4 ? SmallNumber(parts[i], 4) : -1;
    else if (kind == u'm')
      month = SmallNumber(parts[i], 2);
    else if (kind == u'd')
      day = SmallNumber(parts[i], 2);
  }
  if (year < 1 || month < 1 || day < 1)
    return false;
  // QDate rejects combinations that do not exist, such as day 31 in a 30-day month.
  ADate = QDate(year, month, day);
  return ADate.isValid();
}

// hh:mm or hh:mm:ss, optionally with .zzz after the seconds.
bool ParseTime(const QString& AText, TDateTime& ATime) {
  // A single-digit hour such as "7:05" is accepted, because SmallNumber allows up to two digits.
  const QStringList parts = AText.split(TimeDelimiter());
  if (parts.size() < 2 || parts.size() > 3)
    return false;
  const int hour = SmallNumber(parts[0], 2);
  const int minute = SmallNumber(parts[1], 2);
  int second = 0, msec = 0;
  if (parts.size() == 3) {
    const QStringList sec = parts[2].split(u'.');
    if (sec.size() > 2)
      return false;
    second = SmallNumber(sec[0], 2);
    if (sec.size() == 2) {
      // Short fractions are scaled to milliseconds: ".5" becomes 5, then 50, then 500. ".05"
      // becomes 50, and ".123" stays 123.
      msec = SmallNumber(sec[1], 3);
      if (msec >= 0)
        for (qsizetype i = sec[1].size(); i < 3; ++i)
          msec *= 10;
    }
  }
  // One range check also catches the -1 that SmallNumber returns for bad parts.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0)
    return false;
  ATime = TDateTime::FromTime(hour, minute, second, msec);
  return true;
}

QString TwoDigits(int AValue) {
  // Pads to two digits with zeros; values above 99 keep all their digits.
  return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0'));
}

// Monday first, as TDateTime::DayOfWeek counts.
constexpr TTextId LongDays[] = {TTextId::rsMonday,   TTextId::rsTuesday, TTextId::rsWednesday,
                                TTextId::rsThursday, TTextId::rsFriday,  TTextId::rsSaturday,
                                TTextId::rsSunday};
constexpr TTextId ShortDays[] = {TTextId::rsMon, TTextId::rsTue, TTextId::rsWed, TTextId::rsThu,
                                 TTextId::rsFri, TTextId::rsSat, TTextId::rsSun};

QString DayName(TDateTime ADate, const TTextId (&ADays)[7]) {
  const int day = ADate.DayOfWeek();
  // For an invalid date QDate::dayOfWeek returns 0, so the name is empty.
  return day >= 1 && day <= 7 ? GetText(ADays[day - 1]) : QString();
}

} // namespace

// The output is always year, month, day in that order; only the delimiter follows the
// configuration.
QString DateToRESTText(TDateTime ADate) {
  const QDate date = ADate.ToQDate();
  const QChar delimiter = DateDelimiter();
  return QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) + delimiter +
         TwoDigits(date.month()) + delimiter + TwoDigits(date.day());
}

TDateTime RESTTextToDate(const QString& AText) {
  QDate date;
  if (!ParseDate(AText.trimmed(), date))
    return {};
  return TDateTime::FromDate(date);
}

TDateTime RESTTextToDateTime(const QString& AText) {
  const QString text = AText.trimmed();
  // The first blank separates the date from the time. The time part is trimmed, so extra blanks
  // are fine. Without a blank the result is midnight, because time stays 0.
  const qsizetype blank = text.indexOf(u' ');
  QDate date;
  if (!ParseDate(blank < 0 ? text : text.left(blank), date))
    return {};
  TDateTime time;
  if (blank >= 0 && !ParseTime(text.mid(blank + 1).trimmed(), time))
    return {};
  // The date gives whole days and the time adds the fraction of a day.
  return TDateTime(TDateTime::FromDate(date).Days() + time.Days());
}

QString DateToText(bool AWithDayName, TDateTime ADate) {
  const QDate date = ADate.ToQDate();
  const QString text = TwoDigits(date.day()) + u'.' + TwoDigits(date.month()) + u'.' +
                       QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
  return AWithDayName ? LongDayName(ADate) + QStringLiteral(", ") + text : text;
}

QString TimeToText(bool AWithSeconds, TDateTime ATime) {
  const QTime time = ATime.ToQTime();
  QString text = TwoDigits(time.hour()) + u':' + TwoDigits(time.minute());
  if (AWithSeconds)
    text += u':' + TwoDigits(time.second());
  return text;
}

bool TextToBool(const QString& AText) {
  // Only "true" in any letter case counts as true; "1" or "yes" give false.
  return AText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

int TextToInt(const QString& AText, int ADefault) {
  const QString text = AText.trimmed();
  qsizetype pos = 0;
  bool negative = false;
  // At most one leading sign is allowed; "+-5" fails because "-5" is not all digits. The range
  // check then keeps "-2147483648" but returns ADefault for "2147483648". toLongLong clears ok
  // when there are too many digits.
  if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+')) {
    negative = text[0] == u'-';
    pos = 1;
  }
  const QString digits = text.mid(pos);
  if (!IsAsciiDigits(digits))
    return ADefault;
  bool ok = false;
  const qlonglong value = digits.toLongLong(&ok);
  const qlonglong signedValue = negative ? -value : value;
  if (!ok || signedValue < std::numeric_limits<int>::min() ||
      signedValue > std::numeric_limits<int>::max())
    return ADefault;
  return static_cast<int>(signedValue);
}

TCurrency TextToCurr(const QString& AText, TCurrency ADefault) {
  TCurrency value;
  return TCurrency::TryParse(AText, value) ? value : ADefault;
}

QString CurrToText(TCurrency AValue) {
  // The comma is the display decimal separator; CurrToRESTText uses a dot for the protocol.
  return AValue.Format(u',');
}

QString CurrToRESTText(TCurrency AValue) {
  return AValue.Format(u'.');
}

TDateTime MinutesToTime(int AMinutes) {
  // There are 1440 minutes in a day, so 720 gives 0.5, which is noon.
  return TDateTime(AMinutes / 1440.0);
}

QString ShortDayName(TDateTime ADate) {
  return DayName(ADate, ShortDays);
}

QString LongDayName(TDateTime ADate) {
  return DayName(ADate, LongDays);
}

// The separator is added only when both texts are non-empty.
QString JoinTexts(const QString& AFirst, const QString& ASeparator, const QString& ASecond) {
  if (AFirst.isEmpty())
    return ASecond;
  if (ASecond.isEmpty())
    return AFirst;
  return AFirst + ASeparator + ASecond;
}
