#pragma once

#include "core/DateTime.h"
#include "core/Money.h"

#include <QString>

// Conversions between the server's texts and the terminal's values, and display formats.
// None of them raises: a text that does not fit gives the stated fallback.

// 2024-01-31.
QString DateToRESTText(TDateTime ADate);
// Year-month-day separated by '-'; 0 (the null date) when the text is not such a date.
TDateTime RESTTextToDate(const QString& AText);
// A date as above, optionally followed by a blank and hh:mm:ss; 0 when it does not fit.
TDateTime RESTTextToDateTime(const QString& AText);
// 31.01.2024, or "Streda, 31.01.2024" with the day name.
QString DateToText(bool AWithDayName, TDateTime ADate);
// 09:30:00 or 09:30.
QString TimeToText(bool AWithSeconds, TDateTime ATime);
// True exactly for "true" in any case.
bool TextToBool(const QString& AText);
// A whole number, optionally signed; ADefault otherwise.
int TextToInt(const QString& AText, int ADefault);
// A decimal number with '.'; ADefault otherwise.
TCurrency TextToCurr(const QString& AText, TCurrency ADefault);
// 12,50
QString CurrToText(TCurrency AValue);
// 12.50
QString CurrToRESTText(TCurrency AValue);
// 570 -> 9:30 as a fraction of a day.
TDateTime MinutesToTime(int AMinutes);
// "Pon" ... "Ned".
QString ShortDayName(TDateTime ADate);
// "Pondelok" ... "Nedeľa".
QString LongDayName(TDateTime ADate);
// AFirst + ASeparator + ASecond, leaving out the separator when either side is empty.
QString JoinTexts(const QString& AFirst, const QString& ASeparator, const QString& ASecond);
