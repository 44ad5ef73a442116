/*
 * Places the visible widget children of a list layout in cells of one fixed size, filling each row
 * left to right. Changing a cell size invalidates the layout, so the next arrange uses the new
 * size.
 */
#include "terminal/CellGridLayout.h"

#include "terminal/LayoutSupport.h"

#include <QWidget>

#include <algorithm>

TCellGridLayout::TCellGridLayout(QWidget* AParent, int AItemWidth, int AItemHeight)
    : TListLayout(AParent), FItemWidth(AItemWidth), FItemHeight(AItemHeight) {}

void TCellGridLayout::SetItemWidth(int AWidth) {
  FItemWidth = AWidth;
  invalidate();
}

void TCellGridLayout::SetItemHeight(int AHeight) {
  FItemHeight = AHeight;
  invalidate();
}

void TCellGridLayout::Arrange(const QRect& ARect) {
  // A zero or negative cell size would divide by zero in perRow, so nothing is placed then.
  if (FItemWidth <= 0 || FItemHeight <= 0)
    return;
  // At least one cell per row, so a grid narrower than a cell still shows its children.
  const int perRow = std::max(1, ARect.width() / FItemWidth);
  int index = 0;
  for (QLayoutItem* item : Items()) {
    QWidget* widget = item->widget();
    if (widget == nullptr || item->isEmpty())
      continue;
    // index counts only placed children, so hidden ones leave no gap; e.g. a 250 px wide rect with
    // 100 px cells gives perRow 2, and the third child goes to column 0 of row 1.
    const QRect cell(ARect.left() + (index % perRow) * FItemWidth,
                     ARect.top() + (index / perRow) * FItemHeight, FItemWidth, FItemHeight);
    const QRect inner = cell.marginsRemoved(OuterMargins(widget));
    // Margins larger than the cell would give negative sizes, which are clamped to zero.
    widget->setGeometry(inner.x(), inner.y(), std::max(0, inner.width()),
                        std::max(0, inner.height()));
    ++index;
  }
}
