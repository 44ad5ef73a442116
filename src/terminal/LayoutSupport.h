#pragma once

#include <QList>
#include <QMargins>

class QWidget;

// The space a widget keeps around itself inside its container. It belongs to the widget,
// not to the container, so a widget that moves between containers keeps its spacing.
void SetOuterMargins(QWidget* AWidget, const QMargins& AMargins);
QMargins OuterMargins(const QWidget* AWidget);

// Widgets built in code join their owner's layout when they are created, the way children
// of the screen's containers are laid out as soon as they exist. No layout: nothing to do.
void JoinOwnerLayout(QWidget* AOwner, QWidget* AChild);

// The widgets of a container in layout order (the order in which they are placed).
QList<QWidget*> LayoutChildren(const QWidget* AContainer);
