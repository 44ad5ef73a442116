/*
 * Builds a diner panel from nested align layouts: a white outlined main rectangle holds a coloured
 * top bar (name at the left, meal code at the right, public message between them), the food number
 * at the left, the optional allergen line at the bottom and the wrapped food names filling the
 * rest. Sizes come from one of three presets chosen by the food-name size setting. Setting the
 * food names or the allergens recomputes the panel's height from the wrapped text, never going
 * below the preset's minimum.
 */
#include "terminal/CustomerPanel.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "terminal/AlignLayout.h"
#include "terminal/AllergenLine.h"
#include "terminal/LayoutSupport.h"
#include "terminal/Rectangle.h"
#include "terminal/TextElement.h"

#include <QApplication>
#include <QFontMetrics>

#include <algorithm>

namespace {
// Bold application font at a pixel size; the bar, the food number and the food names use it.
QFont PanelFont(int APixelSize) {
  QFont font = QApplication::font();
  font.setPixelSize(APixelSize);
  font.setBold(true);
  return font;
}

// Food names come one per line with CR LF; drawing and measuring use plain line feeds.
QString AsDrawn(const QString& AText) {
  QString text = AText;
  // replace works in place, hence the copy of the const argument.
  return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// These sums mirror the side margins given to the food number ({5, 0, 5, 5}) and the food names
// ({0, 0, 5, 5}) in Build; UpdateHeight subtracts them to get the width the names wrap in, so they
// must change together.
constexpr int FoodNumberHorizontalMargins = 5 + 5;
constexpr int FoodNameHorizontalMargins = 0 + 5;
constexpr int FoodNameBottomMargin = 5;
constexpr int AllergensBottomMargin = 5;
constexpr QRgb AllergensColor = 0xFF505050;

// Three quarters of the food-name size and not bold; e.g. 24 px names give an 18 px allergen line.
QFont AllergensFont(int AFoodNamePixelSize) {
  QFont font = QApplication::font();
  font.setPixelSize(AFoodNamePixelSize * 3 / 4);
  return font;
}

// The box is 10000 px tall so the measured height is not capped by it; a width below 1 is raised
// to 1 so the text can still be wrapped and measured.
int WrappedHeight(const QFont& AFont, int AWidth, const QString& AText) {
  return QFontMetrics(AFont)
      .boundingRect(QRect(0, 0, std::max(1, AWidth), 10000),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, AsDrawn(AText))
      .height();
}
} // namespace

TCustomerPanelSizes TCustomerPanelSizes::ForSetting(int AFontSizeFoodName) {
  // Fields in struct order: minimum panel height, bar height, meal code width, bar font, food
  // number width, food number font, food name font; e.g. setting 2 gives a 45 px bar with 26 px
  // text.
  switch (AFontSizeFoodName) {
  case 2:
    return {115, 45, 160, 26, 45, 40, 24};
  case 3:
    return {130, 55, 215, 36, 55, 50, 32};
  default:
    return {100, 35, 110, 18, 35, 30, 16};
  }
}

// Without a Config the medium sizes are used and the panel has no allergen line.
TCustomerPanel::TCustomerPanel(QWidget* AOwner)
    : TCustomerPanel(AOwner, Config ? Config->FontSizeFoodName() : 1,
                     Config && Config->ShowAllergens()) {}

TCustomerPanel::TCustomerPanel(QWidget* AOwner, int AFontSizeFoodName, bool AShowAllergens)
    : QWidget(AOwner), FSizes(TCustomerPanelSizes::ForSetting(AFontSizeFoodName)) {
  Build(AOwner, AShowAllergens);
}

void TCustomerPanel::Build(QWidget* AOwner, bool AShowAllergens) {
  FMinCustPanelHeight = FSizes.MinPanelHeight;
  // Starts at the minimum height and the owner's width; without an owner the width is 0.
  resize(AOwner ? AOwner->width() : 0, FMinCustPanelHeight);
  auto* panelLayout = new TAlignLayout(this);

  FRectangleMain = new TRectangle(this, Qt::white);
  FRectangleMain->SetOutline(true);
  panelLayout->Add(FRectangleMain, TAlign::Client);
  auto* mainLayout = new TAlignLayout(FRectangleMain);

  FRectangleCustomer = new TRectangle(FRectangleMain, QColor::fromRgba(DefaultBarColor));
  FRectangleCustomer->resize(FRectangleCustomer->width(), FSizes.BarHeight);
  mainLayout->Add(FRectangleCustomer, TAlign::Top, {5, 5, 5, 5});
  auto* barLayout = new TAlignLayout(FRectangleCustomer);

  const QFont barFont = PanelFont(FSizes.BarFontSize);
  FLabelMealCode = new TTextElement(FRectangleCustomer);
  FLabelMealCode->resize(FSizes.MealCodeWidth, FLabelMealCode->height());
  FLabelMealCode->SetTextFont(barFont);
  FLabelMealCode->SetColor(Qt::white);
  FLabelMealCode->SetTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  barLayout->Add(FLabelMealCode, TAlign::Right, {5, 5, 10, 5});

  FLabelCustomerName = new TTextElement(FRectangleCustomer);
  FLabelCustomerName->SetTextFont(barFont);
  FLabelCustomerName->SetColor(Qt::white);
  FLabelCustomerName->SetTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  FLabelCustomerName->SetElide(true);
  barLayout->Add(FLabelCustomerName, TAlign::Left, {10, 5, 5, 5});
  // Auto-sized, the name is as wide as its text, and the public message, filling the bar, gets
  // whatever the name and the meal code leave.
  barLayout->SetAutoSize(FLabelCustomerName, true);

  FLabelCustomerPublicMsg = new TTextElement(FRectangleCustomer);
  FLabelCustomerPublicMsg->SetTextFont(barFont);
  FLabelCustomerPublicMsg->SetColor(Qt::white);
  FLabelCustomerPublicMsg->SetTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  FLabelCustomerPublicMsg->SetElide(true);
  barLayout->Add(FLabelCustomerPublicMsg, TAlign::Client, {5, 5, 10, 5});

  FLabelFoodNumber = new TTextElement(FRectangleMain);
  FLabelFoodNumber->resize(FSizes.FoodNumberWidth, FLabelFoodNumber->height());
  FLabelFoodNumber->SetTextFont(PanelFont(FSizes.FoodNumberFontSize));
  FLabelFoodNumber->SetColor(Qt::black);
  FLabelFoodNumber->SetTextAlignment(Qt::AlignCenter);
  // The bar and the allergen line take their edges before left and right children are placed, so
  // the number runs from below the bar down to the allergen line, or to the panel's bottom without
  // it.
  mainLayout->Add(FLabelFoodNumber, TAlign::Left, {5, 0, 5, 5});

  if (AShowAllergens) {
    // Below the food names, in their column; hidden until a dish has allergens.
    FLabelAllergens = new TAllergenLine(FRectangleMain);
    FLabelAllergens->SetTextFont(AllergensFont(FSizes.FoodNameFontSize));
    FLabelAllergens->SetColor(QColor::fromRgba(AllergensColor));
    FLabelAllergens->SetTextAlignment(Qt::AlignLeft | Qt::AlignTop);
    FLabelAllergens->SetWordWrap(true);
    FLabelAllergens->resize(FLabelAllergens->width(), 0);
    // A hidden line takes no space, so until a dish has allergens the panel lays out as the plain
    // one; the left margin below is the food number's width plus its margins, e.g. 35 + 10 = 45 px
    // at the medium size.
    FLabelAllergens->hide();
    // The bottom row spans the panel; its left margin keeps it in the food names' column.
    mainLayout->Add(
        FLabelAllergens, TAlign::Bottom,
        {FSizes.FoodNumberWidth + FoodNumberHorizontalMargins, 0, 5, AllergensBottomMargin});
  }

  FLabelFoodName = new TTextElement(FRectangleMain);
  FLabelFoodName->SetTextFont(PanelFont(FSizes.FoodNameFontSize));
  FLabelFoodName->SetColor(Qt::black);
  FLabelFoodName->SetTextAlignment(Qt::AlignLeft | Qt::AlignTop);
  FLabelFoodName->SetWordWrap(true);
  // Fills what the bar, the number and the allergen line leave; its left margin is 0 because the
  // food number's right margin already separates them.
  mainLayout->Add(FLabelFoodName, TAlign::Client, {0, 0, 5, 5});

  JoinOwnerLayout(AOwner, this);
}

QString TCustomerPanel::CustomerName() const {
  return FLabelCustomerName->Text();
}

void TCustomerPanel::SetCustomerName(const QString& AValue) {
  FLabelCustomerName->SetText(AValue);
}

QString TCustomerPanel::CustomerPublicMsg() const {
  return FLabelCustomerPublicMsg->Text();
}

void TCustomerPanel::SetCustomerPublicMsg(const QString& AValue) {
  // A blank message is shown as given, so no lone pair of asterisks appears; a message such as abc
  // becomes *abc*.
  if (AValue.trimmed().isEmpty())
    FLabelCustomerPublicMsg->SetText(AValue);
  else
    FLabelCustomerPublicMsg->SetText(QLatin1Char('*') + AValue + QLatin1Char('*'));
}

QString TCustomerPanel::MealCode() const {
  return FLabelMealCode->Text();
}

void TCustomerPanel::SetMealCode(const QString& AValue) {
  FLabelMealCode->SetText(AValue);
  // Measured in the food-name font, the panel's measuring font.
  const QFontMetrics metrics(FLabelFoodName->TextFont());
  // The label is 20 px wider than its text, e.g. a 60 px advance gives an 80 px label.
  FLabelMealCode->resize(metrics.horizontalAdvance(AValue) + 20, FLabelMealCode->height());
}

int TCustomerPanel::MealCodeWidth() const {
  return FLabelMealCode->width();
}

void TCustomerPanel::SetFoodNumber(int AValue) {
  FFoodNumber = AValue;
  // Numbers below 1, such as the initial 0, show a single space instead of a digit.
  FLabelFoodNumber->SetText(AValue < 1 ? QStringLiteral(" ") : QString::number(AValue));
}

QString TCustomerPanel::FoodNumberText() const {
  return FLabelFoodNumber->Text();
}

QString TCustomerPanel::FoodName() const {
  return FLabelFoodName->Text();
}

void TCustomerPanel::SetFoodName(const QString& AValue) {
  FLabelFoodName->SetText(AValue.trimmed());
  UpdateHeight();
}

void TCustomerPanel::UpdateHeight() {
  // The width the names wrap in; e.g. a 600 px panel at the medium size gives 600 - 35 - 10 - 5 =
  // 550 px.
  const int available =
      width() - FSizes.FoodNumberWidth - FoodNumberHorizontalMargins - FoodNameHorizontalMargins;
  const int textHeight =
      WrappedHeight(FLabelFoodName->TextFont(), available, FLabelFoodName->Text());
  // E.g. at the medium size a 35 px bar, 5 px margin, 40 px of text and 15 px give 95, which the
  // 100 px minimum below raises to 100.
  int height = FSizes.BarHeight + FoodNameBottomMargin + textHeight + 15;
  // isHidden rather than isVisible: a panel not yet on screen reports every child invisible, but a
  // line that has been shown must still count.
  if (FLabelAllergens && !FLabelAllergens->isHidden()) {
    const int lineHeight =
        WrappedHeight(FLabelAllergens->TextFont(), available, FLabelAllergens->Text());
    // The wrapped height becomes the line's own height, which its bottom alignment keeps as its
    // size.
    FLabelAllergens->resize(FLabelAllergens->width(), lineHeight);
    height += lineHeight + AllergensBottomMargin;
  }
  resize(width(), std::max(height, FMinCustPanelHeight));
}

void TCustomerPanel::SetFoodAllergens(const QList<TDishAllergens>& ADishes) {
  if (!FLabelAllergens)
    return;
  const QString text = AllergenLineText(ADishes);
  // An empty result leaves a single space in the hidden line; FoodAllergens still reports empty
  // because it checks whether the line is hidden.
  FLabelAllergens->SetText(text.isEmpty() ? QStringLiteral(" ") : text);
  FLabelAllergens->setVisible(!text.isEmpty());
  // Called after the visibility is set, so the height counts the line exactly when it shows.
  UpdateHeight();
}

QString TCustomerPanel::FoodAllergens() const {
  return FLabelAllergens && !FLabelAllergens->isHidden() ? FLabelAllergens->Text() : QString();
}

QColor TCustomerPanel::BarColor() const {
  return FRectangleCustomer->Fill();
}

void TCustomerPanel::SetBarColor(QColor AValue) {
  FRectangleCustomer->SetFill(AValue);
}
