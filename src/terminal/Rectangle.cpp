/*
 * Plain widget that paints its fill at FOpacity and, optionally, a black one-pixel outline. Each
 * setter stores its value and schedules a repaint. SetHitTest only toggles whether mouse events
 * pass through to the widget below.
 */
#include "terminal/Rectangle.h"

#include <QPainter>

TRectangle::TRectangle(QWidget* AParent, QColor AFill) : QWidget(AParent), FFill(AFill) {}

void TRectangle::SetFill(QColor AFill) {
  FFill = AFill;
  update();
}

void TRectangle::SetOutline(bool AOutline) {
  FOutline = AOutline;
  update();
}

void TRectangle::SetOpacity(double AOpacity) {
  FOpacity = AOpacity;
  update();
}

void TRectangle::SetHitTest(bool AHitTest) {
  setAttribute(Qt::WA_TransparentForMouseEvents, !AHitTest);
}

void TRectangle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(FOpacity);
  painter.fillRect(rect(), FFill);
  if (FOutline) {
    painter.setPen(QPen(Qt::black, 1));
    // The rectangle is shrunk by one pixel because drawRect with a one-pixel pen covers width plus
    // one; this keeps the outline inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
