#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A translucent colour laid over a target area for a moment. It follows the target's size,
// lets every touch through and draws nothing while it is not flashing.
class TFlashOverlay : public QWidget {
  Q_OBJECT
public:
  explicit TFlashOverlay(QWidget* ATarget);

  // Shows AColor over the target for ADurationMs; a new flash replaces one still showing.
  void Flash(QColor AColor, int ADurationMs);
  QColor Color() const { return FColor; }
  bool Flashing() const;

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QColor FColor;
  QTimer* FTimer = nullptr;
};
