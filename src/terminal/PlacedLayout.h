#pragma once

#include <QLayout>

// The base of the screen's own containers. Their sizes are set by the screen's code, never
// asked of their children, and they place their children again whenever code resizes,
// shows or hides one of them, as the designed screen expects.
class TPlacedLayout : public QLayout {
  Q_OBJECT
public:
  explicit TPlacedLayout(QWidget* AParent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSize() const override;

protected:
  // Children report their own resizes to the layout while they belong to it.
  void Watch(QLayoutItem* AItem);
  void Unwatch(QLayoutItem* AItem);
  // While the layout places its children, their resizes are its own doing.
  void SetPlacing(bool APlacing) { FPlacing = APlacing; }
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  bool FPlacing = false;
};
