/*
 * When minimum equals maximum, draws the bar as a still, empty one by painting the progress bar
 * control with a range of 0 to 1 at 0; otherwise paints as usual.
 */
#include "terminal/CountdownBar.h"

#include <QStyleOptionProgressBar>
#include <QStylePainter>

TCountdownBar::TCountdownBar(QWidget* AParent) : QProgressBar(AParent) {}

void TCountdownBar::paintEvent(QPaintEvent* AEvent) {
  if (minimum() != maximum()) {
    QProgressBar::paintEvent(AEvent);
    return;
  }
  QStylePainter painter(this);
  QStyleOptionProgressBar option;
  initStyleOption(&option);
  option.minimum = 0;
  option.maximum = 1;
  option.progress = 0;
  painter.drawControl(QStyle::CE_ProgressBar, option);
}
