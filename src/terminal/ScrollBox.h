#pragma once

#include <QScrollArea>

class TAlignLayout;

// A scroll box whose content is laid out like any container (children aligned to its
// edges). It scrolls in one direction: the content keeps the box's size across it and
// grows along it to hold its children (top-aligned children for a vertical box,
// left-aligned ones for a horizontal box).
class TScrollBox : public QScrollArea {
  Q_OBJECT
public:
  TScrollBox(QWidget* AParent, Qt::Orientation ADirection);

  QWidget* Content() const { return FContent; }
  TAlignLayout* ContentLayout() const { return FContentLayout; }
  // Recomputes the content's size; runs by itself when a child is resized, shown or hidden.
  void UpdateContentSize();

protected:
  void resizeEvent(QResizeEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  Qt::Orientation FDirection;
  QWidget* FContent;
  TAlignLayout* FContentLayout;
};
