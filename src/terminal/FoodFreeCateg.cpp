#include "terminal/FoodFreeCateg.h"

#include "terminal/AlignLayout.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>

namespace {
constexpr int NameSize = 11;
constexpr int SmallestNameSize = 8;
// The tile is 50 wide and the name keeps 5 from either side.
constexpr int NameWidth = 40;

QColor StateColor(bool AActive) {
  return AActive ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::white);
}

// The designed size unless a word of the name would be cut at the tile's edges (a wider
// font than the screen was drawn with); then the largest size at which every word fits.
int NameSizeFor(const QFont& AFont, const QString& AName) {
  const QStringList words =
      AName.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  for (int size = NameSize; size > SmallestNameSize; --size) {
    QFont font(AFont);
    font.setPixelSize(size);
    const QFontMetrics metrics(font);
    bool fits = true;
    for (const QString& word : words)
      fits = fits && metrics.horizontalAdvance(word) <= NameWidth;
    if (fits)
      return size;
  }
  return SmallestNameSize;
}
} // namespace

TFoodFreeCateg::TFoodFreeCateg(QWidget* AOwner) : TRectangle(AOwner, QColor::fromRgba(TileColor)) {
  // The toolkit's default control width; the 60 wide column then holds one tile per row.
  resize(50, 60);
  SetOuterMargins(this, {5, 5, 5, 5});
  SetHitTest(false);
  auto* layout = new TAlignLayout(this);

  FLabelCategCode = new QLabel(QStringLiteral(" "), this);
  FLabelCategCode->setTextFormat(Qt::PlainText);
  FLabelCategCode->setAlignment(Qt::AlignCenter);
  FLabelCategCode->resize(FLabelCategCode->width(), 20);
  layout->Add(FLabelCategCode, TAlign::Top, {5, 2, 5, 0});

  FLabelCategName = new QLabel(QStringLiteral(" "), this);
  FLabelCategName->setTextFormat(Qt::PlainText);
  FLabelCategName->setAlignment(Qt::AlignCenter);
  FLabelCategName->setWordWrap(true);
  layout->Add(FLabelCategName, TAlign::Client, {5, 0, 5, 2});

  UpdateColors();
  JoinOwnerLayout(AOwner, this);
}

void TFoodFreeCateg::UpdateColors() {
  SetTextStyle(FLabelCategCode, 22, true, StateColor(FActive));
  SetTextStyle(FLabelCategName, NameSizeFor(FLabelCategName->font(), FCategName), false,
               StateColor(FActive));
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
  UpdateColors();
}

QColor TFoodFreeCateg::TextColor() const {
  return StateColor(FActive);
}
