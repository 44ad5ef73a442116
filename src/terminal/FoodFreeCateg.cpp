#include "terminal/FoodFreeCateg.h"

#include "terminal/AlignLayout.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"

#include <QLabel>

namespace {
QColor StateColor(bool AActive) {
  return AActive ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::white);
}
} // namespace

TFoodFreeCateg::TFoodFreeCateg(QWidget* AOwner) : TRectangle(AOwner, QColor::fromRgba(TileColor)) {
  // The toolkit's default control width; the 60 wide column then holds one tile per row.
  resize(50, 60);
  SetOuterMargins(this, {5, 5, 5, 5});
  SetHitTest(false);
  auto* layout = new TAlignLayout(this);

  FLabelCategCode = new QLabel(QStringLiteral(" "), this);
  FLabelCategCode->setAlignment(Qt::AlignCenter);
  FLabelCategCode->resize(FLabelCategCode->width(), 20);
  layout->Add(FLabelCategCode, TAlign::Top, {5, 2, 5, 0});

  FLabelCategName = new QLabel(QStringLiteral(" "), this);
  FLabelCategName->setAlignment(Qt::AlignCenter);
  FLabelCategName->setWordWrap(true);
  layout->Add(FLabelCategName, TAlign::Client, {5, 0, 5, 2});

  UpdateColors();
  JoinOwnerLayout(AOwner, this);
}

void TFoodFreeCateg::UpdateColors() {
  SetTextStyle(FLabelCategCode, 22, true, StateColor(FActive));
  SetTextStyle(FLabelCategName, 11, false, StateColor(FActive));
}

void TFoodFreeCateg::SetActive(bool AValue) {
  FActive = AValue;
  UpdateColors();
}

void TFoodFreeCateg::SetCategCode(QChar AValue) {
  FCategCode = AValue;
  FLabelCategCode->setText(QString(AValue));
}

void TFoodFreeCateg::SetCategName(const QString& AValue) {
  FCategName = AValue;
  FLabelCategName->setText(AValue);
}

QColor TFoodFreeCateg::TextColor() const {
  return StateColor(FActive);
}
