#pragma once

#include "terminal/ListLayout.h"

#include <QWidget>

// Ends the current row of a flow container: the next child starts a new row.
class TFlowBreak : public QWidget {
  Q_OBJECT
public:
  // Joins AOwner's layout as its last child.
  explicit TFlowBreak(QWidget* AOwner);
};

// Children left to right in their own sizes and outer margins, rows left-justified; a child
// that does not fit the rest of a row, or follows a TFlowBreak, starts the next row.
class TFlowLayout : public TListLayout {
  Q_OBJECT
public:
  explicit TFlowLayout(QWidget* AParent = nullptr, int AHorizontalGap = 0, int AVerticalGap = 0);

  int HorizontalGap() const { return FHorizontalGap; }
  int VerticalGap() const { return FVerticalGap; }

protected:
  void Arrange(const QRect& ARect) override;

private:
  int FHorizontalGap;
  int FVerticalGap;
};
