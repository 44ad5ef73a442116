#include "terminal/TextElement.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace {
// Texts from the server break lines with CR LF; Qt draws a line feed alone.
QString AsDrawn(QString AText) {
  return AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
} // namespace

TTextElement::TTextElement(QWidget* AParent) : QWidget(AParent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TTextElement::SetText(const QString& AText) {
  FText = AText;
  updateGeometry();
  update();
}

void TTextElement::SetTextFont(const QFont& AFont) {
  FFont = AFont;
  updateGeometry();
  update();
}

void TTextElement::SetColor(QColor AColor) {
  FColor = AColor;
  update();
}

void TTextElement::SetTextAlignment(Qt::Alignment AAlignment) {
  FAlignment = AAlignment;
  update();
}

void TTextElement::SetWordWrap(bool AWordWrap) {
  FWordWrap = AWordWrap;
  update();
}

void TTextElement::SetElide(bool AElide) {
  FElide = AElide;
  update();
}

QSize TTextElement::sizeHint() const {
  const QFontMetrics metrics(FFont);
  if (FWordWrap && width() > 0)
    return metrics.boundingRect(QRect(0, 0, width(), 10000), Qt::TextWordWrap, AsDrawn(FText))
        .size();
  // Rounded up, so that a text sized to itself is never cut by a fraction of a pixel.
  const QFontMetricsF exact(FFont);
  return {static_cast<int>(std::ceil(exact.horizontalAdvance(AsDrawn(FText)))) + 1,
          metrics.height()};
}

void TTextElement::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(FFont);
  painter.setPen(FColor);
  int flags = static_cast<int>(FAlignment);
  QString text = AsDrawn(FText);
  if (FWordWrap)
    flags |= Qt::TextWordWrap;
  else if (FElide)
    text = painter.fontMetrics().elidedText(text, Qt::ElideRight, width());
  painter.drawText(rect(), flags, text);
}
