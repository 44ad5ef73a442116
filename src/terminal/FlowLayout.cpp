/*
 * Places visible widget children at their own sizes in rows, moving to a new row when the next
 * child would pass the right edge. A TFlowBreak, a zero-size widget that joins its owner's layout,
 * ends the current row.
 */
#include "terminal/FlowLayout.h"

#include "terminal/LayoutSupport.h"

#include <algorithm>

TFlowBreak::TFlowBreak(QWidget* AOwner) : QWidget(AOwner) {
  setFixedSize(0, 0);
  JoinOwnerLayout(AOwner, this);
}

TFlowLayout::TFlowLayout(QWidget* AParent, int AHorizontalGap, int AVerticalGap)
    : TListLayout(AParent), FHorizontalGap(AHorizontalGap), FVerticalGap(AVerticalGap) {}

void TFlowLayout::Arrange(const QRect& ARect) {
  int x = ARect.left();
  int y = ARect.top();
  int rowHeight = 0;
  bool rowEmpty = true;
  auto newRow = [&] {
    y += rowHeight + FVerticalGap;
    x = ARect.left();
    rowHeight = 0;
    rowEmpty = true;
  };
  for (QLayoutItem* item : Items()) {
    QWidget* widget = item->widget();
    if (widget == nullptr || item->isEmpty())
      continue;
    if (qobject_cast<TFlowBreak*>(widget) != nullptr) {
      // A break on an empty row does nothing, so two breaks together add no blank row.
      if (!rowEmpty)
        newRow();
      continue;
    }
    const QMargins m = OuterMargins(widget);
    const QSize size = widget->size();
    const int outerWidth = m.left() + size.width() + m.right();
    // The first child of a row is placed even when wider than the rect; e.g. a 300 px rect with
    // 120 px children and 10 px gaps puts the third at x 260, and 260 + 120 > 300 wraps it.
    if (!rowEmpty && x + outerWidth > ARect.left() + ARect.width())
      newRow();
    widget->move(x + m.left(), y + m.top());
    x += outerWidth + FHorizontalGap;
    // The row is as tall as its tallest child with margins, which the next row's y adds.
    rowHeight = std::max(rowHeight, m.top() + size.height() + m.bottom());
    rowEmpty = false;
  }
}
