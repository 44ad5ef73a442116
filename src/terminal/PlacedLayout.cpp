/*
 * Base layout that asks nothing of its children. It always reports a zero minimum and hint size.
 * Subclasses Watch each widget item they hold, and this layout then invalidates itself when such a
 * child is shown or hidden, or resized by other code. While SetPlacing(true) is in force, resizes
 * are ignored, so the layout's own placement does not invalidate it again in a loop.
 */
#include "terminal/PlacedLayout.h"

#include <QEvent>
#include <QWidget>

TPlacedLayout::TPlacedLayout(QWidget* AParent) : QLayout(AParent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

QSize TPlacedLayout::sizeHint() const {
  return minimumSize();
}

QSize TPlacedLayout::minimumSize() const {
  return {0, 0};
}

void TPlacedLayout::Watch(QLayoutItem* AItem) {
  if (QWidget* widget = AItem->widget())
    widget->installEventFilter(this);
}

void TPlacedLayout::Unwatch(QLayoutItem* AItem) {
  if (QWidget* widget = AItem->widget())
    widget->removeEventFilter(this);
}

// Every event is still passed on to QLayout::eventFilter; the filter never swallows one.
bool TPlacedLayout::eventFilter(QObject* AWatched, QEvent* AEvent) {
  switch (AEvent->type()) {
  case QEvent::Resize:
    if (!FPlacing)
      invalidate();
    break;
  case QEvent::ShowToParent:
  case QEvent::HideToParent:
    invalidate();
    break;
  default:
    break;
  }
  return QLayout::eventFilter(AWatched, AEvent);
}
