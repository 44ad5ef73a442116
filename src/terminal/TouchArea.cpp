/*
 * Bare widget that turns mouse input into touch signals. A left-button press followed by a release
 * inside the area emits Clicked. A double click emits DoubleClicked. Every event is accepted, so
 * nothing reaches the parent.
 */
#include "terminal/TouchArea.h"

#include <QMouseEvent>

TTouchArea::TTouchArea(QWidget* AParent) : QWidget(AParent) {}

void TTouchArea::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TTouchArea::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A release outside the area, or after a press with another button, emits nothing, and the press
  // state is always reset.
  const bool tapped = FPressed && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (tapped)
    emit Clicked();
}

void TTouchArea::mouseDoubleClickEvent(QMouseEvent* AEvent) {
  AEvent->accept();
  emit DoubleClicked();
}
