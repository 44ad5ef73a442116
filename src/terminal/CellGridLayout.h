#pragma once

#include "terminal/ListLayout.h"

// Children in cells of one fixed size, left to right and then row by row; each child fills
// its cell less its outer margins and is clipped to it.
class TCellGridLayout : public TListLayout {
  Q_OBJECT
public:
  TCellGridLayout(QWidget* AParent, int AItemWidth, int AItemHeight);

  int ItemWidth() const { return FItemWidth; }
  int ItemHeight() const { return FItemHeight; }
  void SetItemWidth(int AWidth);
  void SetItemHeight(int AHeight);

protected:
  void Arrange(const QRect& ARect) override;

private:
  int FItemWidth;
  int FItemHeight;
};
