#pragma once

#include <QColor>

#include <optional>

class QWidget;

// Gives a label (or button) its own text size, weight and colour, which win over the visual
// style; the font family still comes from the style. Without AColor the style's colour stays.
void SetTextStyle(QWidget* AWidget, int ASize, bool ABold, std::optional<QColor> AColor = {});
