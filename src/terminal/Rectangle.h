#pragma once

#include <QColor>
#include <QWidget>

// A filled rectangle as the screen draws it: its fill (with an opacity of its own), an
// optional thin outline, and whether touches stop at it or pass through to what is below.
class TRectangle : public QWidget {
  Q_OBJECT
public:
  explicit TRectangle(QWidget* AParent = nullptr, QColor AFill = Qt::white);

  QColor Fill() const { return FFill; }
  void SetFill(QColor AFill);
  bool Outline() const { return FOutline; }
  void SetOutline(bool AOutline);
  double Opacity() const { return FOpacity; }
  void SetOpacity(double AOpacity);
  // A rectangle that is not hit-testable lets touches through to the widget below it.
  void SetHitTest(bool AHitTest);

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QColor FFill;
  bool FOutline = false;
  double FOpacity = 1.0;
};
