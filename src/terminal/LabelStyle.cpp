/*
 * Builds a per-widget style sheet from the size, the weight and an optional colour, and applies it
 * in place of any style sheet the widget had before.
 */
#include "terminal/LabelStyle.h"

#include <QString>
#include <QWidget>

void SetTextStyle(QWidget* AWidget, int ASize, bool ABold, std::optional<QColor> AColor) {
  QString sheet = QStringLiteral("font-size: %1px; font-weight: %2;")
                      .arg(ASize)
                      .arg(ABold ? QStringLiteral("bold") : QStringLiteral("normal"));
  // Example: opaque white adds color: rgba(255, 255, 255, 255).
  if (AColor)
    sheet += QStringLiteral(" color: rgba(%1, %2, %3, %4);")
                 .arg(AColor->red())
                 .arg(AColor->green())
                 .arg(AColor->blue())
                 .arg(AColor->alpha());
  AWidget->setStyleSheet(sheet);
}
