#pragma once

#include <QTableView>

#include <functional>

class QAbstractTableModel;

// The kind of a column decides how its cells are aligned.
enum class TGridColumnKind { Text, Number, Date, Money };

struct TGridColumn {
  QString Name;   // "colFoodName"
  QString Header; // may hold a line break ("\r\n")
  TGridColumnKind Kind = TGridColumnKind::Text;
  int Width = 100;
};

// A read-only grid that holds no cells: it asks GetValueProc for the text of a cell whenever
// it paints one. Rows 50 high, whole-row selection, no editing, never the keyboard focus
// by touch.
class TVirtualGrid : public QTableView {
  Q_OBJECT
public:
  using TGetValueProc = std::function<QString(int ACol, int ARow)>;

  TVirtualGrid(QWidget* AParent, const QList<TGridColumn>& AColumns);
  ~TVirtualGrid() override;

  const QList<TGridColumn>& Columns() const { return FColumns; }
  int ColumnIndex(const QString& AName) const;
  void SetGetValueProc(TGetValueProc AProc);
  int RowCount() const { return FRowCount; }
  // Changes the number of rows; the cells are asked for again.
  void SetRowCount(int ARowCount);
  // The selected row, -1 when none.
  int Selected() const;
  void SetSelected(int ARow);
  // The text the grid shows in a cell (for the screen's checks and tests).
  QString CellText(int ACol, int ARow) const;

private:
  class TModel;
  QList<TGridColumn> FColumns;
  TGetValueProc FGetValueProc;
  int FRowCount = 0;
  TModel* FModel; // owned by this view (Qt parent)
};
