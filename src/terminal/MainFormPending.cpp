// Behaviour of the main window that is not built yet: ordered-food delivery, free-food
// sale, report views, connection supervision and self-upgrade. Every function here does
// nothing, so the window starts, shows its meal periods and switches views without them.
// When the real behaviour lands in a file of its own, its functions leave this file.
#include "terminal/MainForm.h"

