#pragma once

#include <QByteArray>
#include <QString>

// Decodes a response body from the character set its server named. Names the platform does
// not know fall back to UTF-8, so a body is always readable as text.
QString DecodeHttpText(const QByteArray& ABytes, const QString& ACharset);

// The Central European single-byte sets the canteen servers use, independent of whether the
// platform's converters know them. Returns false for any other name.
bool DecodeCentralEuropean(const QByteArray& ABytes, const QString& ACharset, QString& AText);
