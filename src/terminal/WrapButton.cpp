/*
 * A push button that never takes focus and draws its own text wrapped at spaces to the width its
 * style leaves for contents. SetText keeps the caller's exact text in FText and gives Qt a "\n"
 * version; paintEvent asks TextWidth for the room, WrappedText breaks the text to it, and the
 * style draws the result in place of the plain label.
 */
#include "terminal/WrapButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

TWrapButton::TWrapButton(QWidget* AParent) : QPushButton(AParent) {
  setFocusPolicy(Qt::NoFocus);
}

void TWrapButton::SetText(const QString& AText) {
  FText = AText;
  QString shown = AText;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  setText(shown);
}

QString TWrapButton::StyleLookup() const {
  return property("styleLookup").toString();
}

void TWrapButton::SetStyleLookup(const QString& AName) {
  setProperty("styleLookup", AName);
  // A dynamic property selector is only matched again when the style is re-applied.
  style()->unpolish(this);
  style()->polish(this);
  update();
}

QString TWrapButton::WrappedText(int AWidth) const {
  const QFontMetrics metrics(font());
  QStringList lines;
  // Each "\n" starts a paragraph; words join the current line while it fits, so "Hot soup today"
  // at a width that fits only "Hot soup" gives "Hot soup\ntoday". A word wider than AWidth stays
  // whole on a line of its own, runs of spaces collapse to one, and an empty paragraph gives an
  // empty line.
  for (const QString& paragraph : text().split(QLatin1Char('\n'))) {
    QString line;
    for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QString candidate = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      if (!line.isEmpty() && metrics.horizontalAdvance(candidate) > AWidth) {
        lines.append(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.append(line);
  }
  return lines.join(QLatin1Char('\n'));
}

int TWrapButton::TextWidth() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  int width = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
  if (!icon().isNull())
    width -= iconSize().width() + 4;
  // Takes the icon and a 4 px gap off the contents width, then 4 px more, and never returns less
  // than 1.
  return std::max(1, width - 4);
}

void TWrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.text = WrappedText(TextWidth());
  painter.drawControl(QStyle::CE_PushButton, option);
}
