// Canteens and meal periods of FoodClasses.h.
#include "core/FoodClasses.h"
#include "core/General.h"

// ---- TCanteens -----------------------------------------------------------------------------

TCanteenItem* TCanteens::AddItem(const QString& ACode, const QString& AName,
                                 const QString& AMandatory) {
  // Flags arrive as text: Mandatory is true only for "true" in any case, so "1" or "yes" give
  // false.
  TCanteenItem* item = Add();
  item->SetCode(ACode);
  item->SetName(AName);
  item->SetMandatory(TextToBool(AMandatory));
  return item;
}

QString TCanteens::ActiveCode() const {
  return ValidIndex(FActiveIndex) ? Items(FActiveIndex)->Code() : QString();
}

QString TCanteens::ActiveName() const {
  return ValidIndex(FActiveIndex) ? Items(FActiveIndex)->Name() : QString();
}

bool TCanteens::ActiveMandatory() const {
  // Without a valid active canteen the meal choice counts as mandatory.
  return ValidIndex(FActiveIndex) ? Items(FActiveIndex)->Mandatory() : true;
}

void TCanteens::SetActiveCode(const QString& ACode) {
  // Cleared first, so an unknown code never leaves the previous canteen active; the match is exact
  // and case-sensitive, and an empty list leaves -1.
  FActiveIndex = -1;
  if (!ACode.isEmpty()) {
    for (const auto& item : *this)
      if (item->Code() == ACode) {
        FActiveIndex = item->Index();
        break;
      }
  }
  // Without a configured or known code the terminal serves for the first canteen.
  if (FActiveIndex == -1 && Count() > 0)
    FActiveIndex = 0;
}

void TCanteens::SetActiveIndex(int AIndex) {
  // An out-of-range index is ignored and the previous choice stays.
  if (ValidIndex(AIndex))
    FActiveIndex = AIndex;
}

// ---- TMealItem -----------------------------------------------------------------------------

QString TMealItem::DescriptionLong() const {
  // Two lines for the display, e.g. "31.01.2024  Streda", CR LF, then the meal name.
  return DateAsText() + QStringLiteral("  ") + LongDayName(FDate) + QStringLiteral("\r\n") + FName;
}

QString TMealItem::DescriptionShort() const {
  return DateAsText() + QStringLiteral("\r\n") + FName;
}

QString TMealItem::DateAsRequest() const {
  return DateToRESTText(FDate);
}

QString TMealItem::DateAsText() const {
  return DateToText(false, FDate);
}

// ---- TMeals --------------------------------------------------------------------------------

TMealItem* TMeals::AddItem(const QString& ACode, const QString& AName, const QString& ADate,
                           const QString& AActual, const QString& AClosed, const QString& AFinished,
                           const QString& AMinutesStart, const QString& AMinutesEnd,
                           const QString& AMinutesClose, const QString& /*ADayClose*/) {
  TMealItem* item = Add();
  item->SetCode(ACode);
  item->SetName(AName);
  // A date that is not year-month-day becomes 0, and minutes that are not whole numbers become -1.
  item->SetDate(RESTTextToDate(ADate));
  item->SetActual(TextToBool(AActual));
  item->SetClosed(TextToBool(AClosed));
  item->SetFinished(TextToBool(AFinished));
  item->SetMinutesStart(TextToInt(AMinutesStart, -1));
  item->SetMinutesEnd(TextToInt(AMinutesEnd, -1));
  item->SetMinutesClose(TextToInt(AMinutesClose, -1));
  return item;
}

int TMeals::MealIndex(const QString& AName) const {
  // Matches the meal code, not the name, ignoring case; the first match gives its index, -1 when
  // none.
  for (const auto& item : *this)
    if (item->Code().compare(AName, Qt::CaseInsensitive) == 0)
      return item->Index();
  return -1;
}

bool TMeals::MealServing(const QString& AName, std::uint16_t ADayMinute, TDateTime AToday) const {
  // Any meal with that code dated today or earlier whose start minute is reached counts, e.g.
  // start 570 with ADayMinute 600; end, closing and closed flags are not checked, and a start of
  // -1 always passes.
  for (const auto& item : *this)
    if (item->Code().compare(AName, Qt::CaseInsensitive) == 0 && item->Date() <= AToday &&
        item->MinutesStart() <= static_cast<int>(ADayMinute))
      return true;
  return false;
}

bool TMeals::NextMealIndex(int& AMealIndex) const {
  return StepNextIndex(AMealIndex);
}

bool TMeals::PrevMealIndex(int& AMealIndex) const {
  return StepPrevIndex(AMealIndex);
}

bool TMeals::NextMeal() {
  // Passing FActiveIndex by reference lets the stepping call move the active meal itself.
  return NextMealIndex(FActiveIndex);
}

bool TMeals::PrevMeal() {
  return PrevMealIndex(FActiveIndex);
}

bool TMeals::NextOpenMeal() {
  return NextOpenMealIndex(FActiveIndex);
}

bool TMeals::PrevOpenMeal() {
  return PrevOpenMealIndex(FActiveIndex);
}

bool TMeals::HasNextOpenMeal() const {
  // Steps a copy, so the answer leaves the active meal where it is.
  int index = FActiveIndex;
  return NextOpenMealIndex(index);
}

bool TMeals::HasPrevOpenMeal() const {
  int index = FActiveIndex;
  return PrevOpenMealIndex(index);
}
