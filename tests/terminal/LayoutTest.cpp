#include "terminal/AlignLayout.h"
#include "terminal/CellGridLayout.h"
#include "terminal/FlowLayout.h"
#include "terminal/GridPanelLayout.h"
#include "terminal/LayoutSupport.h"
#include "terminal/ScrollBox.h"

#include <QLabel>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace {
QWidget* Child(QWidget* AParent, int AWidth, int AHeight) {
  auto* child = new QWidget(AParent);
  child->resize(AWidth, AHeight);
  return child;
}

void Settle(QWidget& AContainer) {
  AContainer.layout()->activate();
}
} // namespace

// Edges are taken in the order top, bottom, left, right, each from the edge inwards, and the
// fill child gets what is left; every child keeps its margins and its size across its edge.
TEST(AlignLayoutTest, EdgesThenClientWithMargins) {
  QWidget container;
  container.resize(400, 300);
  auto* layout = new TAlignLayout(&container);
  QWidget* top = Child(&container, 0, 40);
  QWidget* bottom = Child(&container, 0, 20);
  QWidget* left = Child(&container, 50, 0);
  QWidget* rightOuter = Child(&container, 30, 0);
  QWidget* rightInner = Child(&container, 60, 0);
  QWidget* client = Child(&container, 0, 0);
  layout->Add(client, TAlign::Client, {1, 2, 3, 4});
  layout->Add(top, TAlign::Top, {5, 5, 5, 0});
  layout->Add(bottom, TAlign::Bottom);
  layout->Add(left, TAlign::Left, {0, 0, 10, 0});
  layout->Add(rightOuter, TAlign::Right);
  layout->Add(rightInner, TAlign::Right, {2, 0, 2, 0});
  Settle(container);

  EXPECT_EQ(top->geometry(), QRect(5, 5, 390, 40));
  EXPECT_EQ(bottom->geometry(), QRect(0, 280, 400, 20));
  EXPECT_EQ(left->geometry(), QRect(0, 45, 50, 235));
  EXPECT_EQ(rightOuter->geometry(), QRect(370, 45, 30, 235));
  EXPECT_EQ(rightInner->geometry(), QRect(308, 45, 60, 235));
  // Between x 60 and 306, y 45 and 280, less the client's own margins.
  EXPECT_EQ(client->geometry(), QRect(61, 47, 242, 229));
}

// A hidden child gives its space to the others; resizing a child by code moves its
// neighbours; a centred child keeps its size in the middle of what is left.
TEST(AlignLayoutTest, HiddenResizedAndCentredChildren) {
  QWidget container;
  container.resize(300, 100);
  auto* layout = new TAlignLayout(&container);
  QWidget* right = Child(&container, 75, 0);
  QWidget* client = Child(&container, 0, 0);
  QWidget* centred = Child(&container, 40, 20);
  layout->Add(right, TAlign::Right);
  layout->Add(client, TAlign::Client);
  layout->Add(centred, TAlign::Center);
  container.show();
  Settle(container);
  EXPECT_EQ(client->width(), 225);
  EXPECT_EQ(centred->geometry(), QRect(92, 40, 40, 20));

  right->resize(100, right->height());
  Settle(container);
  EXPECT_EQ(client->width(), 200);

  right->hide();
  Settle(container);
  EXPECT_EQ(client->width(), 300);
}

// An auto-sized child takes its size hint, but never more than the space left.
TEST(AlignLayoutTest, AutoSizeIsBoundedByTheRoomLeft) {
  QWidget container;
  container.resize(100, 20);
  auto* layout = new TAlignLayout(&container);
  auto* wide = new QLabel(QString(200, QLatin1Char('x')), &container);
  layout->Add(wide, TAlign::Left, {10, 0, 10, 0});
  layout->SetAutoSize(wide, true);
  Settle(container);
  EXPECT_EQ(wide->geometry(), QRect(10, 0, 80, 20));
}

// Children flow left to right in their own sizes, wrap when the row is full and after a
// break, with the vertical gap between rows.
TEST(FlowLayoutTest, WrapsRowsAndBreaksOnMarker) {
  QWidget container;
  container.resize(200, 400);
  new TFlowLayout(&container, 0, 5);
  QList<QWidget*> items;
  for (int i = 0; i < 3; ++i) {
    auto* item = Child(&container, 80, 30 + i * 10);
    SetOuterMargins(item, {5, 5, 5, 5});
    JoinOwnerLayout(&container, item);
    items.append(item);
  }
  new TFlowBreak(&container);
  QWidget* afterBreak = Child(&container, 20, 20);
  JoinOwnerLayout(&container, afterBreak);
  Settle(container);

  EXPECT_EQ(items[0]->pos(), QPoint(5, 5));
  EXPECT_EQ(items[1]->pos(), QPoint(95, 5));
  // Row 1 is 5 + 40 + 5 = 50 high (the taller item), then the gap of 5.
  EXPECT_EQ(items[2]->pos(), QPoint(5, 60));
  EXPECT_EQ(afterBreak->pos(), QPoint(0, 120));
  EXPECT_EQ(LayoutChildren(&container).size(), 5);
}

// Cells of one size; each child fills its cell less its margins; the cell width can change.
TEST(CellGridLayoutTest, ChildrenFillTheirCells) {
  QWidget container;
  container.resize(480, 70);
  auto* grid = new TCellGridLayout(&container, 160, 70);
  QWidget* first = Child(&container, 1, 1);
  QWidget* second = Child(&container, 1, 1);
  SetOuterMargins(first, {5, 5, 5, 5});
  SetOuterMargins(second, {5, 5, 5, 5});
  JoinOwnerLayout(&container, first);
  JoinOwnerLayout(&container, second);
  Settle(container);
  EXPECT_EQ(first->geometry(), QRect(5, 5, 150, 60));
  EXPECT_EQ(second->geometry(), QRect(165, 5, 150, 60));

  grid->SetItemWidth(130);
  Settle(container);
  EXPECT_EQ(second->geometry(), QRect(135, 5, 120, 60));
}

TEST(GridPanelLayoutTest, RowsShareTheHeightByPercent) {
  QWidget container;
  container.resize(100, 200);
  auto* grid = new TGridPanelLayout(&container, {50, 50});
  QWidget* a = Child(&container, 1, 1);
  QWidget* b = Child(&container, 1, 1);
  QWidget* c = Child(&container, 1, 1);
  for (QWidget* w : {a, b, c})
    JoinOwnerLayout(&container, w);
  Settle(container);
  EXPECT_EQ(a->geometry(), QRect(0, 0, 100, 100));
  EXPECT_EQ(b->geometry(), QRect(0, 100, 100, 100));
  EXPECT_EQ(c->size(), QSize(0, 0));

  grid->AddRow(100);
  Settle(container);
  EXPECT_EQ(c->geometry(), QRect(0, 100, 100, 100));
}

// A vertical box grows its content with its top children so it can scroll through them.
TEST(ScrollBoxTest, ContentGrowsWithTopChildren) {
  TScrollBox box(nullptr, Qt::Vertical);
  box.resize(300, 200);
  box.show();
  QWidget* child = Child(box.Content(), 10, 50);
  box.ContentLayout()->Add(child, TAlign::Top, {5, 0, 5, 0});
  child->show();
  box.UpdateContentSize();
  EXPECT_EQ(box.Content()->height(), box.viewport()->height());

  child->resize(child->width(), 900);
  EXPECT_EQ(box.Content()->height(), 900);
  box.ContentLayout()->activate();
  EXPECT_EQ(child->width(), box.viewport()->width() - 10);
  EXPECT_GT(box.verticalScrollBar()->maximum(), 0);
}
