#pragma once

#include <QWidget>

// An area of the screen that reacts to touches: a tap (press and release inside) and a
// double tap. It draws nothing of its own.
class TTouchArea : public QWidget {
  Q_OBJECT
public:
  explicit TTouchArea(QWidget* AParent = nullptr);

signals:
  void Clicked();
  void DoubleClicked();

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;

private:
  bool FPressed = false;
};
