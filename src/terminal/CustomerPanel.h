#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

struct TDishAllergens;
class TAllergenLine;
class TRectangle;
class TTextElement;

// The sizes of a diner panel for one food-name size setting (1 medium, 2 large, 3 extra
// large); any other setting gives the medium sizes.
struct TCustomerPanelSizes {
  int MinPanelHeight;
  int BarHeight;
  int MealCodeWidth;
  int BarFontSize;
  int FoodNumberWidth;
  int FoodNumberFontSize;
  int FoodNameFontSize;
  static TCustomerPanelSizes ForSetting(int AFontSizeFoodName);
};

// One entry of the delivery queue: a bar with the diner's name, his public message and the
// meal code over the food number and the wrapped food names. The panel's height follows
// the number of lines the food names wrap into.
class TCustomerPanel : public QWidget {
  Q_OBJECT
public:
  static constexpr QRgb DefaultBarColor = 0xFFA52A2A;
  static constexpr QRgb HeadBarColor = 0xFF008000;

  // Joins AOwner (its layout, when it has one) and takes the owner's width. The sizes come
  // from the configured food-name size at this moment, and so does whether the panel has an
  // allergen line (ShowAllergens); without it the panel is exactly the plain one.
  explicit TCustomerPanel(QWidget* AOwner);
  TCustomerPanel(QWidget* AOwner, int AFontSizeFoodName, bool AShowAllergens = false);

  const QString& OrderId() const { return FOrderId; }
  void SetOrderId(const QString& AValue) { FOrderId = AValue; }
  const QString& CustomerPid() const { return FCustomerPid; }
  void SetCustomerPid(const QString& AValue) { FCustomerPid = AValue; }
  const QString& CustomerCard() const { return FCustomerCard; }
  void SetCustomerCard(const QString& AValue) { FCustomerCard = AValue; }
  QString CustomerName() const;
  void SetCustomerName(const QString& AValue);
  QString CustomerPublicMsg() const;
  void SetCustomerPublicMsg(const QString& AValue);
  QString MealCode() const;
  void SetMealCode(const QString& AValue);
  int FoodNumber() const { return FFoodNumber; }
  void SetFoodNumber(int AValue);
  QString FoodName() const;
  void SetFoodName(const QString& AValue);
  QColor BarColor() const;
  void SetBarColor(QColor AValue);
  // The allergens of the ordered dishes in a small line below the food names; the panel
  // grows by that line. Nothing happens on a panel made without the allergen line.
  void SetFoodAllergens(const QList<TDishAllergens>& ADishes);
  // The allergen line as shown; empty when there is none.
  QString FoodAllergens() const;

  const TCustomerPanelSizes& Sizes() const { return FSizes; }
  int MinCustPanelHeight() const { return FMinCustPanelHeight; }
  // The element widths as laid out (for the screen's own checks and tests).
  int MealCodeWidth() const;
  QString FoodNumberText() const;

private:
  void Build(QWidget* AOwner, bool AShowAllergens);
  void UpdateHeight();

  TRectangle* FRectangleMain = nullptr;
  TRectangle* FRectangleCustomer = nullptr;
  TTextElement* FLabelCustomerName = nullptr;
  TTextElement* FLabelCustomerPublicMsg = nullptr;
  TTextElement* FLabelMealCode = nullptr;
  TTextElement* FLabelFoodNumber = nullptr;
  TTextElement* FLabelFoodName = nullptr;
  TAllergenLine* FLabelAllergens = nullptr;
  QString FOrderId;
  QString FCustomerPid;
  QString FCustomerCard;
  int FFoodNumber = 0;
  int FMinCustPanelHeight = 0;
  TCustomerPanelSizes FSizes;
};
