#pragma once

#include <QString>

// The terminal's built-in dark look, as a Qt style sheet. Named button looks are selectors on
// the button's styleLookup property: QPushButton[styleLookup="buttonstyle32left"].
QString BuiltInStyleSheet();

// Applies the style sheet in AFileName to the whole application when the file exists and can
// be read; otherwise the built-in style applies. True when the file's style was applied.
bool ApplyVisualStyle(const QString& AFileName);
