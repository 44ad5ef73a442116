#pragma once

#include "terminal/PlacedLayout.h"

#include <vector>

// The common part of the flow and grid containers: an ordered list of children that is
// placed again whenever a child is resized, shown or hidden by code.
class TListLayout : public TPlacedLayout {
  Q_OBJECT
public:
  explicit TListLayout(QWidget* AParent = nullptr);
  ~TListLayout() override;

  void addItem(QLayoutItem* AItem) override;
  int count() const override;
  QLayoutItem* itemAt(int AIndex) const override;
  QLayoutItem* takeAt(int AIndex) override;
  void setGeometry(const QRect& ARect) override;

protected:
  // Places every item inside ARect; the base has already taken the layout's own margins off.
  virtual void Arrange(const QRect& ARect) = 0;
  const std::vector<QLayoutItem*>& Items() const { return FItems; }

private:
  std::vector<QLayoutItem*> FItems;
};
