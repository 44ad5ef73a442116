/*
 * Places the children of one column, each in a row whose height is its percentage's share of the
 * sum of all non-negative percentages. Adding or replacing rows invalidates the layout, so Arrange
 * runs again.
 */
#include "terminal/GridPanelLayout.h"

#include "terminal/LayoutSupport.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

TGridPanelLayout::TGridPanelLayout(QWidget* AParent, const QList<double>& ARowPercents)
    : TListLayout(AParent), FRowPercents(ARowPercents) {}

void TGridPanelLayout::AddRow(double APercent) {
  FRowPercents.append(APercent);
  invalidate();
}

void TGridPanelLayout::SetRows(const QList<double>& ARowPercents) {
  FRowPercents = ARowPercents;
  invalidate();
}

void TGridPanelLayout::Arrange(const QRect& ARect) {
  // Negative percentages count as zero, and the percentages need not add up to 100: rows of 30 and
  // 10 split 200 pixels into 150 and 50.
  double total = 0;
  for (double percent : FRowPercents)
    total += std::max(0.0, percent);
  // top stays a double and each row's edges are rounded separately, so rounding errors do not
  // build up and neighbouring rows meet without gaps.
  double top = ARect.top();
  int row = 0;
  for (QLayoutItem* item : Items()) {
    QWidget* widget = item->widget();
    if (widget == nullptr || item->isEmpty())
      continue;
    // Children beyond the last row, or every child when all rows are zero, get an empty rectangle
    // at the origin.
    if (row >= RowCount() || total <= 0) {
      widget->setGeometry(0, 0, 0, 0);
      continue;
    }
    const double height = ARect.height() * std::max(0.0, FRowPercents[row]) / total;
    const QRect cell(ARect.left(), static_cast<int>(std::lround(top)), ARect.width(),
                     static_cast<int>(std::lround(top + height) - std::lround(top)));
    const QRect inner = cell.marginsRemoved(OuterMargins(widget));
    widget->setGeometry(inner.x(), inner.y(), std::max(0, inner.width()),
                        std::max(0, inner.height()));
    top += height;
    ++row;
  }
}
