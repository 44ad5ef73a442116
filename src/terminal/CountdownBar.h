#pragma once

#include <QProgressBar>

// The automatic-cancel countdown of the bottom strip. A countdown of one second has the
// maximum 0, which a plain progress bar draws as a moving busy indicator; this bar stays
// still and empty then, as a countdown with nothing left to count.
class TCountdownBar : public QProgressBar {
  Q_OBJECT
public:
  explicit TCountdownBar(QWidget* AParent = nullptr);

protected:
  void paintEvent(QPaintEvent* AEvent) override;
};
