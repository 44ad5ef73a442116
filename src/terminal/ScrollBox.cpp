/*
 * Scroll area with one content widget laid out by a TAlignLayout and scrolling in one direction
 * only. The content is sized by UpdateContentSize, not by the scroll area. That runs when the box
 * is resized and, through an event filter installed on each child added to the content, when a
 * child is resized, shown or hidden.
 */
#include "terminal/ScrollBox.h"

#include "terminal/AlignLayout.h"
#include "terminal/LayoutSupport.h"

#include <QChildEvent>
#include <QScrollBar>

#include <algorithm>

TScrollBox::TScrollBox(QWidget* AParent, Qt::Orientation ADirection)
    : QScrollArea(AParent), FDirection(ADirection), FContent(new QWidget),
      FContentLayout(new TAlignLayout(FContent)) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);
  // The content's size must not follow the viewport, because UpdateContentSize sets it.
  setWidgetResizable(false);
  if (ADirection == Qt::Vertical)
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  else
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FContent->setObjectName(QStringLiteral("ScrollBoxContent"));
  FContent->installEventFilter(this);
  setWidget(FContent); // the scroll area owns the content from here on
}

// Adds margins plus size along the scroll direction for each visible child, whatever its
// alignment, and never makes the content smaller than the viewport. Vertical example: children of
// height 60 and 40, each with 5 above and below, give an extent of 120. A 300x100 viewport then
// gets a 300x120 content.
void TScrollBox::UpdateContentSize() {
  const QSize view = viewport()->size();
  int extent = 0;
  for (QWidget* child : LayoutChildren(FContent)) {
    if (child->isHidden())
      continue;
    const QMargins m = OuterMargins(child);
    extent += FDirection == Qt::Vertical ? m.top() + child->height() + m.bottom()
                                         : m.left() + child->width() + m.right();
  }
  if (FDirection == Qt::Vertical)
    FContent->resize(view.width(), std::max(view.height(), extent));
  else
    FContent->resize(std::max(view.width(), extent), view.height());
}

void TScrollBox::resizeEvent(QResizeEvent* AEvent) {
  QScrollArea::resizeEvent(AEvent);
  UpdateContentSize();
}

bool TScrollBox::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Each widget added to the content gets this filter, so its later resizes and visibility changes
  // reach the box.
  if (AWatched == FContent && AEvent->type() == QEvent::ChildAdded) {
    auto* child = static_cast<QChildEvent*>(AEvent)->child();
    if (child->isWidgetType())
      child->installEventFilter(this);
  } else if (AWatched != FContent && AWatched->parent() == FContent) {
    switch (AEvent->type()) {
    case QEvent::Resize:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
      UpdateContentSize();
      break;
    default:
      break;
    }
  }
  return QScrollArea::eventFilter(AWatched, AEvent);
}
