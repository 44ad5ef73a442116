#pragma once

#include "core/Money.h"

#include <QChar>
#include <QPushButton>

class QLabel;
class QWidget;
class TRectangle;

// One dish offered for free sale: its number and the free portions left at the left, its
// name and (once a diner is known) his price at the right. A selected dish is orange.
class TFoodFreeButton : public QPushButton {
  Q_OBJECT
public:
  // Joins AOwner (its layout, when it has one) with the width the caller chose. With the
  // allergen display on (ShowAllergens, read now) the button is one small line taller and
  // shows the dish's allergens there; otherwise it is exactly the plain button.
  TFoodFreeButton(QWidget* AOwner, double AWidth);
  TFoodFreeButton(QWidget* AOwner, double AWidth, bool AShowAllergens);

  const QString& Meal() const { return FMeal; }
  void SetMeal(const QString& AValue) { FMeal = AValue; }
  QChar FoodCategory() const { return FFoodCategory; }
  void SetFoodCategory(QChar AValue) { FFoodCategory = AValue; }
  const QString& FoodCode() const { return FFoodCode; }
  void SetFoodCode(const QString& AValue) { FFoodCode = AValue; }
  TCurrency FoodPrice() const { return FFoodPrice; }
  void SetFoodPrice(TCurrency AValue) { FFoodPrice = AValue; }
  int FoodNumber() const { return FFoodNumber; }
  void SetFoodNumber(int AValue);
  const QString& FoodName() const { return FFoodName; }
  void SetFoodName(const QString& AValue);
  int FoodRemains() const { return FFoodRemains; }
  void SetFoodRemains(int AValue);
  bool Selected() const { return FSelected; }
  void SetSelected(bool AValue);
  // The allergen list as the server sends it; shown only on a button with the allergen line.
  const QString& FoodAllergens() const { return FFoodAllergens; }
  void SetFoodAllergens(const QString& AValue);

  // The price label shows FoodPrice ("0,00"), visible only for a known price (0 or more).
  void ShowPrice();
  void HidePrice();

  // For the screen's checks and tests.
  QString PriceText() const;
  bool PriceShown() const;
  QColor FillColor() const;
  // The allergen line as shown; empty when the button has none or the dish no allergens.
  QString AllergensText() const;

private:
  TRectangle* FRectangle = nullptr;
  QWidget* FLayoutLeft = nullptr;
  QWidget* FLayoutRight = nullptr;
  QLabel* FLabelFoodNumber = nullptr;
  QLabel* FLabelFoodRemains = nullptr;
  QLabel* FLabelFoodName = nullptr;
  QLabel* FLabelFoodPrice = nullptr;
  QLabel* FLabelFoodAllergens = nullptr;
  QString FMeal;
  QChar FFoodCategory;
  int FFoodNumber = 0;
  QString FFoodCode;
  QString FFoodName;
  int FFoodRemains = 0;
  TCurrency FFoodPrice;
  QString FFoodAllergens;
  bool FSelected = false;
};
