#pragma once

#include <QString>

// Reads one answer document of the canteen service into the program-wide records and lists
// (Info, Config, Customer, Canteens, Meals, FoodMenu, FoodRemains, Orders), choosing the
// reader by the root element. Items are only ever added. Raises EZorbenuError for a text
// that is not well-formed or when the object a document fills does not exist; items read
// before the failure stay.
void ReadCanteenDocument(const QString& AText);

// The menu notice as shown: the server's "&#xD;" and "#$A" marks become CR and LF, trailing
// blanks and line ends go.
QString MenuNoticeText(const QString& AText);
