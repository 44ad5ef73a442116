/*
 * Keeps outer margins as a dynamic property of the widget itself, which the custom layouts read
 * when placing it. Also offers helpers to join an owner's layout and to list a container's
 * laid-out widgets.
 */
#include "terminal/LayoutSupport.h"

#include <QLayout>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* MarginsProperty = "zorbenuOuterMargins";
}

void SetOuterMargins(QWidget* AWidget, const QMargins& AMargins) {
  AWidget->setProperty(MarginsProperty, QVariant::fromValue(AMargins));
  // Invalidating the parent's layout applies the new margins at the next layout pass; without a
  // parent or a parent layout the margins are only stored.
  if (QWidget* parent = AWidget->parentWidget())
    if (QLayout* layout = parent->layout())
      layout->invalidate();
}

QMargins OuterMargins(const QWidget* AWidget) {
  const QVariant value = AWidget->property(MarginsProperty);
  // A widget whose margins were never set gets zero margins.
  return value.isValid() ? value.value<QMargins>() : QMargins();
}

void JoinOwnerLayout(QWidget* AOwner, QWidget* AChild) {
  if (AOwner != nullptr && AOwner->layout() != nullptr)
    AOwner->layout()->addWidget(AChild);
}

QList<QWidget*> LayoutChildren(const QWidget* AContainer) {
  QList<QWidget*> result;
  if (AContainer == nullptr || AContainer->layout() == nullptr)
    return result;
  const QLayout* layout = AContainer->layout();
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* widget = layout->itemAt(i)->widget())
      result.append(widget);
  return result;
}
