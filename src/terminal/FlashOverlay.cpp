/*
 * Lays a translucent colour over its parent widget. Flash fixes the colour's alpha, sizes and
 * raises the overlay, shows it and starts a single-shot timer whose timeout hides it again. An
 * event filter on the parent keeps the overlay's size in step with the parent's resizes.
 */
#include "terminal/FlashOverlay.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>

namespace {
// Strong enough to catch the eye from the side, light enough to keep the name readable.
constexpr int FlashAlpha = 150;
} // namespace

TFlashOverlay::TFlashOverlay(QWidget* ATarget) : QWidget(ATarget) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setObjectName(QStringLiteral("FlashOverlay"));
  hide();
  FTimer = new QTimer(this);
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &QWidget::hide);
  ATarget->installEventFilter(this);
  setGeometry(ATarget->rect());
}

void TFlashOverlay::Flash(QColor AColor, int ADurationMs) {
  FColor = AColor;
  // Any alpha in AColor is replaced, so every flash has the same strength.
  FColor.setAlpha(FlashAlpha);
  setGeometry(parentWidget()->rect());
  // Raised each time, so siblings created after the overlay stay beneath it.
  raise();
  show();
  update();
  // Restarting the running timer makes the new duration count from now.
  FTimer->start(ADurationMs);
}

bool TFlashOverlay::Flashing() const {
  return isVisible() && FTimer->isActive();
}

bool TFlashOverlay::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == parentWidget() && AEvent->type() == QEvent::Resize)
    setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(AWatched, AEvent);
}

void TFlashOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), FColor);
}
