/*
 * A QLayout that places children by edge alignment. Top, bottom, left and right children each take
 * a strip from the remaining area, and client, center and contents children share what is left.
 * Each entry pairs a layout item with its alignment and an AutoSize flag. Add or addItem creates
 * the entry, SetAlign and SetAutoSize change it, and setGeometry does all the placing in one pass
 * with the base class's placing flag set. A child's size along its edge comes from KeptSize; the
 * other dimension is stretched to fit.
 */
#include "terminal/AlignLayout.h"

#include "terminal/LayoutSupport.h"

#include <QWidget>

#include <algorithm>

TAlignLayout::TAlignLayout(QWidget* AParent) : TPlacedLayout(AParent) {}

// The layout deletes the items it still holds; takeAt hands an item's ownership to its caller.
TAlignLayout::~TAlignLayout() {
  while (QLayoutItem* item = takeAt(0))
    delete item;
}

void TAlignLayout::Add(QWidget* AWidget, TAlign AAlign, const QMargins& AMargins) {
  SetOuterMargins(AWidget, AMargins);
  // A widget added again keeps its entry; only its margins and alignment change.
  if (Find(AWidget) == nullptr) {
    addChildWidget(AWidget);
    addItem(new QWidgetItem(AWidget));
  }
  SetAlign(AWidget, AAlign);
}

void TAlignLayout::SetAlign(QWidget* AWidget, TAlign AAlign) {
  if (TEntry* entry = Find(AWidget)) {
    entry->Align = AAlign;
    invalidate();
  }
}

TAlign TAlignLayout::Align(const QWidget* AWidget) const {
  const TEntry* entry = Find(AWidget);
  return entry ? entry->Align : TAlign::None;
}

void TAlignLayout::SetAutoSize(QWidget* AWidget, bool AAutoSize) {
  if (TEntry* entry = Find(AWidget)) {
    entry->AutoSize = AAutoSize;
    invalidate();
  }
}

void TAlignLayout::addItem(QLayoutItem* AItem) {
  // New items default to Client with AutoSize off.
  FEntries.push_back({AItem, TAlign::Client, false});
  Watch(AItem);
  invalidate();
}

int TAlignLayout::count() const {
  return static_cast<int>(FEntries.size());
}

QLayoutItem* TAlignLayout::itemAt(int AIndex) const {
  if (AIndex < 0 || AIndex >= count())
    return nullptr;
  return FEntries[static_cast<size_t>(AIndex)].Item;
}

QLayoutItem* TAlignLayout::takeAt(int AIndex) {
  if (AIndex < 0 || AIndex >= count())
    return nullptr;
  QLayoutItem* item = FEntries[static_cast<size_t>(AIndex)].Item;
  FEntries.erase(FEntries.begin() + AIndex);
  Unwatch(item);
  invalidate();
  return item;
}

TAlignLayout::TEntry* TAlignLayout::Find(const QWidget* AWidget) {
  for (TEntry& entry : FEntries)
    if (entry.Item->widget() == AWidget)
      return &entry;
  return nullptr;
}

const TAlignLayout::TEntry* TAlignLayout::Find(const QWidget* AWidget) const {
  for (const TEntry& entry : FEntries)
    if (entry.Item->widget() == AWidget)
      return &entry;
  return nullptr;
}

QSize TAlignLayout::KeptSize(const TEntry& AEntry) const {
  const QWidget* widget = AEntry.Item->widget();
  // An auto-sized entry, or an item without a widget, follows its size hint; any other widget
  // keeps its current size along its edge.
  if (AEntry.AutoSize || widget == nullptr)
    return AEntry.Item->sizeHint();
  return widget->size();
}

void TAlignLayout::Place(const TEntry& AEntry, const QRect& ARect) {
  if (QWidget* widget = AEntry.Item->widget()) {
    // A rectangle squeezed below nothing still has to be a valid geometry.
    widget->setGeometry(ARect.x(), ARect.y(), std::max(0, ARect.width()),
                        std::max(0, ARect.height()));
  } else {
    AEntry.Item->setGeometry(ARect);
  }
}

void TAlignLayout::setGeometry(const QRect& ARect) {
  QLayout::setGeometry(ARect);
  const QRect whole = ARect.marginsRemoved(contentsMargins());
  // Left/top/right/bottom of the area not yet taken by an edge-aligned child.
  int left = whole.left();
  int top = whole.top();
  // right and bottom lie one past the last pixel (unlike QRect::right()), so right - left is the
  // width left over.
  int right = whole.left() + whole.width();
  int bottom = whole.top() + whole.height();
  SetPlacing(true);
  auto visible = [](const TEntry& AEntry) { return !AEntry.Item->isEmpty(); };
  auto marginsOf = [](const TEntry& AEntry) {
    const QWidget* widget = AEntry.Item->widget();
    return widget ? OuterMargins(widget) : QMargins();
  };
  // All top children are placed before any bottom child, then the left and right ones. So top and
  // bottom strips span the full width, and left and right strips fill only the height between
  // them. Within each pass, children go in the order they were added.
  for (TAlign pass : {TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right}) {
    for (const TEntry& entry : FEntries) {
      if (entry.Align != pass || !visible(entry))
        continue;
      const QMargins m = marginsOf(entry);
      // A child never takes more than the space left, so a long auto-sized text is cut
      // rather than pushing its neighbours out of the container.
      const QSize kept =
          KeptSize(entry).boundedTo(QSize(std::max(0, right - left - m.left() - m.right()),
                                          std::max(0, bottom - top - m.top() - m.bottom())));
      switch (pass) {
      case TAlign::Top:
        Place(entry, QRect(left + m.left(), top + m.top(), right - left - m.left() - m.right(),
                           kept.height()));
        top += m.top() + kept.height() + m.bottom();
        break;
      case TAlign::Bottom:
        Place(entry, QRect(left + m.left(), bottom - m.bottom() - kept.height(),
                           right - left - m.left() - m.right(), kept.height()));
        bottom -= m.top() + kept.height() + m.bottom();
        break;
      case TAlign::Left:
        Place(entry, QRect(left + m.left(), top + m.top(), kept.width(),
                           bottom - top - m.top() - m.bottom()));
        left += m.left() + kept.width() + m.right();
        break;
      default:
        Place(entry, QRect(right - m.right() - kept.width(), top + m.top(), kept.width(),
                           bottom - top - m.top() - m.bottom()));
        right -= m.left() + kept.width() + m.right();
        break;
      }
    }
  }
  // Example: in a 200x100 area with zero margins, a top child 20 high goes to (0,0,200,20). A left
  // child 50 wide then goes to (0,20,50,80), leaving (50,20,150,80) for client and center
  // children.
  const QRect rest(left, top, right - left, bottom - top);
  for (const TEntry& entry : FEntries) {
    if (!visible(entry))
      continue;
    const QMargins m = marginsOf(entry);
    if (entry.Align == TAlign::Client) {
      Place(entry, rest.marginsRemoved(m));
    } else if (entry.Align == TAlign::Contents) {
      // Contents children cover the whole inner area, whatever the edge children have taken.
      Place(entry, whole.marginsRemoved(m));
    } else if (entry.Align == TAlign::Center) {
      // Centered children are not bounded: one larger than the rest rectangle overflows it evenly
      // on both sides. A child aligned None is never placed.
      const QSize kept = KeptSize(entry);
      Place(entry,
            QRect(rest.left() + (rest.width() - kept.width()) / 2,
                  rest.top() + (rest.height() - kept.height()) / 2, kept.width(), kept.height()));
    }
  }
  SetPlacing(false);
}



