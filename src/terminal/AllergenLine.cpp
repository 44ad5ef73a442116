/*
 * Builds the allergen line's text from an order's rows and turns a tap on the line into opening
 * the legend. A left-button press followed by a release inside the line emits Tapped, and the
 * constructor connects Tapped to showing the legend over the line's window.
 */
#include "terminal/AllergenLine.h"

#include "core/FoodClasses.h"
#include "terminal/AllergensLegend.h"

#include <QMouseEvent>
#include <QStringList>

QList<TDishAllergens> DishAllergens(const TOrderRows& ARows) {
  QList<TDishAllergens> dishes;
  for (int i = 0; i < ARows.Count(); ++i)
    dishes.append({ARows.Items(i)->FoodName(), ARows.Items(i)->FoodAllergens()});
  return dishes;
}

QString AllergenLineText(const QList<TDishAllergens>& ADishes) {
  QStringList parts;
  for (const TDishAllergens& dish : ADishes) {
    // A dish whose allergen text is blank adds nothing, so a name is never shown alone; a dish
    // with allergens but no name shows its allergens bare.
    if (dish.Allergens.trimmed().isEmpty())
      continue;
    const QString name = dish.FoodName.trimmed();
    parts.append(name.isEmpty() ? dish.Allergens
                                : name + QStringLiteral(" (") + dish.Allergens + QLatin1Char(')'));
  }
  if (parts.isEmpty())
    return QString();
  return QStringLiteral(u"Alergény: ") + parts.join(QStringLiteral("; "));
}

TAllergenLine::TAllergenLine(QWidget* AParent) : TTextElement(AParent) {
  // Unlike the panel's other texts this one answers a tap: it opens the legend.
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setObjectName(QStringLiteral("AllergenLine"));
  connect(this, &TAllergenLine::Tapped, this, [this] { ShowAllergensLegend(window()); });
}

void TAllergenLine::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
}

void TAllergenLine::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A press that slides off the line before the release is no tap; FPressed is cleared either way,
  // so a later stray release cannot count.
  const bool tapped = FPressed && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  if (tapped)
    emit Tapped();
}
