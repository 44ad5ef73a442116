/*
 * Holds a pixmap, set directly or looked up by index in the data module, and paints it centred in
 * the box; each setter schedules a repaint.
 */
#include "terminal/ImageBox.h"

#include "admin/DataModule.h"

#include <QPainter>

TImageBox::TImageBox(QWidget* AParent, TMode AMode) : TTouchArea(AParent), FMode(AMode) {}

void TImageBox::SetPicture(const QPixmap& APicture) {
  FPicture = APicture;
  // A picture set directly belongs to no image list entry.
  FImageIndex = -1;
  update();
}

void TImageBox::SetImageIndex(int AIndex) {
  // Without the data module (a window built alone in a test) the index is still kept.
  FPicture = Data ? Data->Image(AIndex) : QPixmap();
  FImageIndex = AIndex;
  update();
}

void TImageBox::paintEvent(QPaintEvent*) {
  if (FPicture.isNull())
    return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Starts from the device-independent size so a high-DPI pixmap is not drawn enlarged. Fit then
  // scales it up or down to the largest size that fits the box with the same aspect ratio.
  QSize size = FPicture.deviceIndependentSize().toSize();
  if (FMode == TMode::Fit)
    size.scale(this->size(), Qt::KeepAspectRatio);
  QRect target(QPoint(), size);
  target.moveCenter(rect().center());
  // Original keeps the horizontal centring but pins the top edge.
  if (FMode == TMode::Original)
    target.moveTop(0);
  painter.drawPixmap(target, FPicture);
}
