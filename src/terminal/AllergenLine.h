#pragma once

#include "terminal/TextElement.h"

#include <QList>
#include <QString>

class TOrderRows;

// One dish and its allergen list as the server sends it.
struct TDishAllergens {
  QString FoodName;
  QString Allergens;
  bool operator==(const TDishAllergens&) const = default;
};

// The dishes of an order with their allergens, in row order (rows without a name included,
// so that nothing the server lists is lost).
QList<TDishAllergens> DishAllergens(const TOrderRows& ARows);

// "Alergény: Rezeň (1, 3, 7); Polievka (1, 9)"; dishes without allergens are left out, and
// the text is empty when no dish has any.
QString AllergenLineText(const QList<TDishAllergens>& ADishes);

// The small allergen line of a diner panel. It shows server texts as plain text only, and a
// tap on it opens the allergen legend when the legend file exists.
class TAllergenLine : public TTextElement {
  Q_OBJECT
public:
  explicit TAllergenLine(QWidget* AParent);

signals:
  void Tapped();

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  bool FPressed = false;
};
