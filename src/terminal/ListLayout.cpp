#include "terminal/ListLayout.h"

#include <QEvent>
#include <QWidget>

TListLayout::TListLayout(QWidget* AParent) : QLayout(AParent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TListLayout::~TListLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

void TListLayout::addItem(QLayoutItem* AItem) {
  FItems.push_back(AItem);
  if (QWidget* widget = AItem->widget())
    widget->installEventFilter(this);
  invalidate();
}

int TListLayout::count() const {
  return static_cast<int>(FItems.size());
}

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
  if (QWidget* widget = item->widget())
    widget->removeEventFilter(this);
  invalidate();
  return item;
}

void TListLayout::setGeometry(const QRect& ARect) {
  QLayout::setGeometry(ARect);
  FPlacing = true;
  Arrange(ARect.marginsRemoved(contentsMargins()));
  FPlacing = false;
}

QSize TListLayout::sizeHint() const {
  return minimumSize();
}

QSize TListLayout::minimumSize() const {
  // Containers are sized by the screen's code, never by their children.
  return {0, 0};
}

bool TListLayout::eventFilter(QObject* AWatched, QEvent* AEvent) {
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
