#pragma once

#include <QChar>
#include <QString>

// A category as the server writes it: the text's first character, the null character when
// the text is empty.
inline QChar CategoryFromText(const QString& AText) {
  return AText.isEmpty() ? QChar() : AText.front();
}
