/*
 * Builds a dish button from nested align layouts: a rectangle fills the button and holds a 30-wide
 * left column (remaining portions at the bottom, the dish number filling the rest) and a right
 * column (price and an optional allergen line at the bottom, the wrapped name filling the rest).
 * Each setter stores its value in a field and copies its text into the matching label, and
 * selection only recolours the rectangle. The price label stays hidden until ShowPrice. The
 * allergen label exists only when the constructor was asked for it, so every use of it checks for
 * null.
 */
#include "terminal/FoodFreeButton.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/Globals.h"
#include "terminal/AlignLayout.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"
#include "terminal/Rectangle.h"

#include <QLabel>

#include <cmath>

namespace {
// Opaque orange when selected; unselected is fully transparent (alpha 0), so whatever lies under
// the rectangle shows through.
constexpr QRgb SelectedFill = 0xFFFFA500;
constexpr QRgb UnselectedFill = 0x00000000;
constexpr int AllergensLineHeight = 14;

// Labels start with a single space, not empty text, and let mouse events pass through so a press
// reaches the button underneath.
QLabel* NewLabel(QWidget* AParent, int ASize, bool ABold, Qt::Alignment AAlignment) {
  auto* label = new QLabel(QStringLiteral(" "), AParent);
  label->setTextFormat(Qt::PlainText); // dish names come from the server: never markup
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAlignment(AAlignment);
  SetTextStyle(label, ASize, ABold, QColor(Qt::white));
  return label;
}
} // namespace

// The allergen setting is read once, here; without a configuration the allergen line is off.
TFoodFreeButton::TFoodFreeButton(QWidget* AOwner, double AWidth)
    : TFoodFreeButton(AOwner, AWidth, Config && Config->ShowAllergens()) {}

TFoodFreeButton::TFoodFreeButton(QWidget* AOwner, double AWidth, bool AShowAllergens)
    : QPushButton(AOwner) {
  // Example: width 120.4 rounds to 120; the height is 60, or 74 with the allergen line.
  resize(static_cast<int>(std::lround(AWidth)), 60 + (AShowAllergens ? AllergensLineHeight : 0));
  SetOuterMargins(this, {5, 5, 5, 5});
  setFocusPolicy(Qt::NoFocus);
  setText(QStringLiteral(" "));
  auto* layout = new TAlignLayout(this);

  FRectangle = new TRectangle(this, QColor::fromRgba(UnselectedFill));
  FRectangle->SetHitTest(false);
  layout->Add(FRectangle, TAlign::Client);
  auto* rectangleLayout = new TAlignLayout(FRectangle);

  FLayoutLeft = new QWidget(FRectangle);
  FLayoutLeft->resize(30, FLayoutLeft->height());
  rectangleLayout->Add(FLayoutLeft, TAlign::Left);
  FLayoutRight = new QWidget(FRectangle);
  rectangleLayout->Add(FLayoutRight, TAlign::Client);
  auto* leftLayout = new TAlignLayout(FLayoutLeft);
  auto* rightLayout = new TAlignLayout(FLayoutRight);

  FLabelFoodRemains = NewLabel(FLayoutLeft, 12, true, Qt::AlignCenter);
  FLabelFoodRemains->resize(FLabelFoodRemains->width(), 20);
  leftLayout->Add(FLabelFoodRemains, TAlign::Bottom);
  FLabelFoodNumber = NewLabel(FLayoutLeft, 30, true, Qt::AlignCenter);
  leftLayout->Add(FLabelFoodNumber, TAlign::Client);

  FLabelFoodPrice = NewLabel(FLayoutRight, 14, false, Qt::AlignRight | Qt::AlignVCenter);
  FLabelFoodPrice->resize(FLabelFoodPrice->width(), 20);
  // Hidden until ShowPrice finds a price of 0 or more.
  FLabelFoodPrice->hide();
  rightLayout->Add(FLabelFoodPrice, TAlign::Bottom, {0, 0, 5, 0});
  // FLabelFoodAllergens is created only here and stays null otherwise, which SetFoodAllergens and
  // AllergensText check.
  if (AShowAllergens) {
    FLabelFoodAllergens = NewLabel(FLayoutRight, 11, false, Qt::AlignLeft | Qt::AlignVCenter);
    // Server texts are never markup.
    FLabelFoodAllergens->setTextFormat(Qt::PlainText);
    FLabelFoodAllergens->resize(FLabelFoodAllergens->width(), AllergensLineHeight);
    rightLayout->Add(FLabelFoodAllergens, TAlign::Bottom, {0, 0, 5, 0});
  }
  FLabelFoodName = NewLabel(FLayoutRight, 14, false, Qt::AlignLeft | Qt::AlignTop);
  FLabelFoodName->setWordWrap(true);
  rightLayout->Add(FLabelFoodName, TAlign::Client, {0, 0, 5, 0});

  // Joined last, once all the inner widgets exist.
  JoinOwnerLayout(AOwner, this);
}

void TFoodFreeButton::SetFoodNumber(int AValue) {
  FFoodNumber = AValue;
  FLabelFoodNumber->setText(QString::number(AValue));
}

void TFoodFreeButton::SetFoodName(const QString& AValue) {
  FFoodName = AValue;
  FLabelFoodName->setText(AValue);
}

void TFoodFreeButton::SetFoodRemains(int AValue) {
  FFoodRemains = AValue;
  FLabelFoodRemains->setText(QString::number(AValue));
}

void TFoodFreeButton::SetSelected(bool AValue) {
  FSelected = AValue;
  FRectangle->SetFill(QColor::fromRgba(AValue ? SelectedFill : UnselectedFill));
}

void TFoodFreeButton::ShowPrice() {
  FLabelFoodPrice->setText(CurrToText(FFoodPrice));
  // A negative raw amount still sets the text but keeps the label hidden.
  FLabelFoodPrice->setVisible(FFoodPrice.Raw() >= 0);
}

void TFoodFreeButton::HidePrice() {
  // Resets to a single space, the constructor's initial text, so PriceText returns a space after
  // hiding.
  FLabelFoodPrice->setText(QStringLiteral(" "));
  FLabelFoodPrice->hide();
}

QString TFoodFreeButton::PriceText() const {
  return FLabelFoodPrice->text();
}

bool TFoodFreeButton::PriceShown() const {
  // isHidden reflects only the label's own hidden flag, not whether the button or its ancestors
  // are visible.
  return !FLabelFoodPrice->isHidden();
}

QColor TFoodFreeButton::FillColor() const {
  return FRectangle->Fill();
}

void TFoodFreeButton::SetFoodAllergens(const QString& AValue) {
  FFoodAllergens = AValue;
  if (FLabelFoodAllergens)
    FLabelFoodAllergens->setText(AValue.trimmed().isEmpty() ? QStringLiteral(" ") : AValue);
}

QString TFoodFreeButton::AllergensText() const {
  // Decided on the stored value, not on the label, so a blank list gives an empty string rather
  // than the placeholder space.
  return FLabelFoodAllergens && !FFoodAllergens.trimmed().isEmpty() ? FLabelFoodAllergens->text()
                                                                    : QString();
}
