/*
 * A read-only table view whose cells come from a callback instead of stored data. The private
 * TModel answers Qt's row, column, cell and header queries from the grid's FRowCount, FColumns and
 * CellText, so text is fetched only when the view asks for it. SetGetValueProc and SetRowCount
 * reset the model so every visible cell is asked for again, and column widths come from each
 * TGridColumn's Width.
 */
#include "terminal/VirtualGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>

class TVirtualGrid::TModel : public QAbstractTableModel {
public:
  explicit TModel(TVirtualGrid* AGrid) : QAbstractTableModel(AGrid), FGrid(AGrid) {}

  int rowCount(const QModelIndex& AParent) const override {
    // A flat table: a valid parent index has no children, so only the root reports rows and
    // columns.
    return AParent.isValid() ? 0 : FGrid->FRowCount;
  }
  int columnCount(const QModelIndex& AParent) const override {
    return AParent.isValid() ? 0 : static_cast<int>(FGrid->FColumns.size());
  }
  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    if (!AIndex.isValid())
      return {};
    if (ARole == Qt::DisplayRole)
      return FGrid->CellText(AIndex.column(), AIndex.row());
    if (ARole == Qt::TextAlignmentRole) {
      // Number and Money columns right-align; Text and Date left-align; all are vertically
      // centred.
      const TGridColumnKind kind = FGrid->FColumns[AIndex.column()].Kind;
      const bool right = kind == TGridColumnKind::Number || kind == TGridColumnKind::Money;
      return QVariant::fromValue((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
  }
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole || ASection < 0 ||
        ASection >= FGrid->FColumns.size())
      return {};
    QString header = FGrid->FColumns[ASection].Header;
    // Works on a copy, turning "\r\n" into "\n" so a two-line header shows as two lines.
    return header.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  }
  // An empty begin/end pair is enough because the model stores nothing; it makes the view drop its
  // indexes and query every cell again.
  void Reset() {
    beginResetModel();
    endResetModel();
  }

private:
  TVirtualGrid* FGrid;
};

TVirtualGrid::TVirtualGrid(QWidget* AParent, const QList<TGridColumn>& AColumns)
    : QTableView(AParent), FColumns(AColumns), FModel(new TModel(this)) {
  setModel(FModel);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(50);
  horizontalHeader()->setHighlightSections(false);
  for (int i = 0; i < FColumns.size(); ++i)
    setColumnWidth(i, FColumns[i].Width);
}

TVirtualGrid::~TVirtualGrid() = default;

int TVirtualGrid::ColumnIndex(const QString& AName) const {
  for (int i = 0; i < FColumns.size(); ++i)
    if (FColumns[i].Name == AName)
      return i;
  return -1;
}

void TVirtualGrid::SetGetValueProc(TGetValueProc AProc) {
  FGetValueProc = std::move(AProc);
  FModel->Reset();
}

void TVirtualGrid::SetRowCount(int ARowCount) {
  // A negative count becomes 0 rows.
  FRowCount = std::max(0, ARowCount);
  FModel->Reset();
  // The widths are set again from each column's Width after the reset.
  for (int i = 0; i < FColumns.size(); ++i)
    setColumnWidth(i, FColumns[i].Width);
}

int TVirtualGrid::Selected() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TVirtualGrid::SetSelected(int ARow) {
  // Any row outside 0..FRowCount-1, including -1, clears both selection and current index, so
  // Selected then returns -1.
  if (ARow < 0 || ARow >= FRowCount) {
    clearSelection();
    setCurrentIndex(QModelIndex());
    return;
  }
  selectRow(ARow);
}

QString TVirtualGrid::CellText(int ACol, int ARow) const {
  // Without a callback, or for a cell outside the grid, the result is an empty string and the
  // callback is not called; with 3 rows, ARow 3 gives "".
  if (!FGetValueProc || ACol < 0 || ACol >= FColumns.size() || ARow < 0 || ARow >= FRowCount)
    return {};
  return FGetValueProc(ACol, ARow);
}
