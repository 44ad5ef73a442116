#pragma once

#include "terminal/PlacedLayout.h"

#include <QMargins>

#include <vector>

// Where a child sits in its container. Edge-aligned children keep their own size across
// the edge (height at top and bottom, width at left and right) and stretch along it;
// Client fills what the edges leave, Contents the whole container, Center keeps its size
// in the middle of what is left, None is not touched.
enum class TAlign { None, Top, Bottom, Left, Right, Client, Contents, Center };

// Lays out children the way the screen is described: each child aligned to an edge of
// what is left of its container, with its own outer margins. Top and bottom children are
// placed first (in the order added, from the edge inwards), then left and right, then the
// fill children share the rest. Hidden children take no space.
class TAlignLayout : public TPlacedLayout {
  Q_OBJECT
public:
  explicit TAlignLayout(QWidget* AParent = nullptr);
  ~TAlignLayout() override;

  // Makes AWidget a child of the layout's widget (if it is not yet) and aligns it.
  void Add(QWidget* AWidget, TAlign AAlign, const QMargins& AMargins = {});
  void SetAlign(QWidget* AWidget, TAlign AAlign);
  TAlign Align(const QWidget* AWidget) const;
  // An auto-sized child takes its kept size from its size hint (a label sized to its text).
  void SetAutoSize(QWidget* AWidget, bool AAutoSize);

  // Qt's layout interface; an item added without an alignment fills the client area.
  void addItem(QLayoutItem* AItem) override;
  int count() const override;
  QLayoutItem* itemAt(int AIndex) const override;
  QLayoutItem* takeAt(int AIndex) override;
  void setGeometry(const QRect& ARect) override;

private:
  struct TEntry {
    QLayoutItem* Item = nullptr;
    TAlign Align = TAlign::Client;
    bool AutoSize = false;
  };
  TEntry* Find(const QWidget* AWidget);
  const TEntry* Find(const QWidget* AWidget) const;
  QSize KeptSize(const TEntry& AEntry) const;
  void Place(const TEntry& AEntry, const QRect& ARect);

  std::vector<TEntry> FEntries;
};
