#pragma once

#include "terminal/ListLayout.h"

#include <QList>

// One column of rows that share the height by their percentages; the n-th child fills the
// n-th row less its outer margins. Children without a row are parked out of sight.
class TGridPanelLayout : public TListLayout {
  Q_OBJECT
public:
  TGridPanelLayout(QWidget* AParent, const QList<double>& ARowPercents);

  int RowCount() const { return static_cast<int>(FRowPercents.size()); }
  void AddRow(double APercent);
  void SetRows(const QList<double>& ARowPercents);

protected:
  void Arrange(const QRect& ARect) override;

private:
  QList<double> FRowPercents;
};
