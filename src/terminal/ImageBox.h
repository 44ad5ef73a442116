#pragma once

#include "terminal/TouchArea.h"

#include <QPixmap>

// A picture on the screen: fitted into the box (kept in proportion, centred) or drawn at its
// own size at the top centre. Taps reach it like any touch area.
class TImageBox : public TTouchArea {
  Q_OBJECT
public:
  enum class TMode { Fit, Original };

  explicit TImageBox(QWidget* AParent = nullptr, TMode AMode = TMode::Fit);

  const QPixmap& Picture() const { return FPicture; }
  void SetPicture(const QPixmap& APicture);
  // The shared image list's entry shown, -1 for a picture of another source or none.
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int AIndex);

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  QPixmap FPicture;
  TMode FMode;
  int FImageIndex = -1;
};
