/*
 * Keeps layout items in a vector in insertion order and owns them until they are taken out; where
 * they are placed is left to the subclass's Arrange.
 */
#include "terminal/ListLayout.h"

#include <QWidget>

TListLayout::TListLayout(QWidget* AParent) : TPlacedLayout(AParent) {}

// Removes and deletes every remaining item through takeAt, which also unwatches each one.
TListLayout::~TListLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

void TListLayout::addItem(QLayoutItem* AItem) {
  FItems.push_back(AItem);
  Watch(AItem);
  invalidate();
}

int TListLayout::count() const {
  return static_cast<int>(FItems.size());
}

// Out-of-range indexes give null, which is how QLayout callers find the end of the items.
QLayoutItem* TListLayout::itemAt(int AIndex) const {
  if (AIndex < 0 || AIndex >= count())
    return nullptr;
  return FItems[static_cast<size_t>(AIndex)];
}

QLayoutItem* TListLayout::takeAt(int AIndex) {
  if (AIndex < 0 || AIndex >= count())
    return nullptr;
  QLayoutItem* item = FItems[static_cast<size_t>(AIndex)];
  FItems.erase(FItems.begin() + AIndex);
  Unwatch(item);
  invalidate();
  return item;
}

void TListLayout::setGeometry(const QRect& ARect) {
  QLayout::setGeometry(ARect);
  // The placing flag is on only while Arrange runs, with the layout's contents margins already
  // removed from the rectangle.
  SetPlacing(true);
  Arrange(ARect.marginsRemoved(contentsMargins()));
  SetPlacing(false);
}



