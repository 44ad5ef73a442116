// Food categories, the menu and the remaining portions of FoodClasses.h.
#include "core/FoodClasses.h"

#include "core/CategoryText.h"
#include "core/General.h"

// ---- TFoodCategoryItem / TFoodCategories ---------------------------------------------------

QString TFoodCategoryItem::ItemDefaultName(QChar ACategoryValue) {
  // The switch is on the UTF-16 code unit, so lowercase letters and any other character fall to
  // the default and get an empty name.
  switch (ACategoryValue.unicode()) {
  case u'A':
    return QStringLiteral("Hlavné jedlo");
  case u'B':
    return QStringLiteral("Polievka");
  case u'C':
    return QStringLiteral("Príloha 1");
  case u'D':
    return QStringLiteral("Príloha 2");
  case u'E':
    return QStringLiteral("Príloha 3");
  case u'F':
    return QStringLiteral("Príloha 4");
  default:
    return {};
  }
}

// A linear scan that returns the item's own Index(), which callers pass to Items(). When codes
// repeat, the earliest item wins.
int TFoodCategories::IndexOf(QChar AValue) const {
  for (const auto& item : *this)
    if (item->Code() == AValue)
      return item->Index();
  return -1;
}

QString TFoodCategories::CategoryName(QChar AFoodCategory) const {
  const int index = IndexOf(AFoodCategory);
  // Falls back to the default name when the category is absent or the server sent an empty name. A
  // code outside 'A'..'F' with no name gives an empty string.
  if (index >= 0 && !Items(index)->Name().isEmpty())
    return Items(index)->Name();
  return TFoodCategoryItem::ItemDefaultName(AFoodCategory);
}

QChar TFoodCategories::ActiveCategoryCode() const {
  // ActiveCategoryName passes this null character to CategoryName, which then normally yields an
  // empty name.
  return ValidIndex(FActiveIndex) ? Items(FActiveIndex)->Code() : QChar();
}

bool TFoodCategories::NextCategoryIndex(int& ACategoryIndex) const {
  // The forward step has no wrap case of its own, unlike PrevCategoryIndex.
  return StepNextIndex(ACategoryIndex);
}

bool TFoodCategories::PrevCategoryIndex(int& ACategoryIndex) const {
  // The -2 case below is reached only when the base step refuses.
  if (StepPrevIndex(ACategoryIndex))
    return true;
  // -2 wraps to the last category; an empty list has none to reach.
  if (ACategoryIndex == -2 && Count() > 0) {
    // With 4 categories, -2 becomes 3.
    ACategoryIndex = Count() - 1;
    return true;
  }
  return false;
}

namespace {

using TCategoryStep = bool (TFoodCategories::*)(int&) const;

// Name of the category one AStep away from the active one; empty when the step is not possible.
QString StepCategoryName(const TFoodCategories& ACategories, TCategoryStep AStep) {
  // Works on a copy of ActiveIndex, so asking for a name never moves the active category.
  // ValidIndex is checked again before Items() is used.
  int index = ACategories.ActiveIndex();
  if (!(ACategories.*AStep)(index) || !ACategories.ValidIndex(index))
    return {};
  return ACategories.CategoryName(ACategories.Items(index)->Code());
}

// Makes the category one AStep away the active one; the active one stays when it cannot move.
bool StepActiveCategory(TFoodCategories& ACategories, TCategoryStep AStep) {
  int index = ACategories.ActiveIndex();
  // ActiveIndex is written back only when the step succeeds.
  if (!(ACategories.*AStep)(index))
    return false;
  ACategories.SetActiveIndex(index);
  return true;
}

} // namespace

QString TFoodCategories::NextCategoryName() const {
  return StepCategoryName(*this, &TFoodCategories::NextCategoryIndex);
}

QString TFoodCategories::PrevCategoryName() const {
  return StepCategoryName(*this, &TFoodCategories::PrevCategoryIndex);
}

// ---- TFoodMenuItem -------------------------------------------------------------------------

TCurrency TFoodMenuItem::Price() const {
  // With a limit of 1 on the category, a subsidised raw value of 150 and a full raw value of 400,
  // the result is 150. With limit 0 the full price is used.
  if (Limit() > 0 && FPriceSubv.Raw() >= 0)
    return FPriceSubv;
  return FPriceFull;
}

int TFoodMenuItem::Limit() const {
  // An item outside any menu has limit 0, so Price() returns the full price for it.
  return List() ? List()->CategoryLimit(FFoodCategory) : 0;
}

void TFoodMenuItem::FoodClick(QObject* /*ASender*/) const {
  // ASender is ignored. Nothing happens when the item has no list or the list has no click
  // procedure set.
  if (List() && List()->ItemClickProc())
    List()->ItemClickProc()(FFoodCode, Index());
}

// ---- TFoodMenu -----------------------------------------------------------------------------

TFoodMenu::TFoodMenu(TConfig* AConfig) : FConfig(AConfig) {
  // Leaves the limits in the same state that Init leaves them.
  ClearLimits();
}

TFoodMenuItem* TFoodMenu::AddItem(const QString& AFoodCategory, const QString& AFoodCategoryName,
                                  const QString& AFoodNumber, const QString& AFoodCode,
                                  const QString& AFoodName, const QString& AFoodDescription,
                                  const QString& AFoodAllergens, const QString& APriceFull,
                                  const QString& APriceSubv, const QString& ARemains) {
  // The dish is added before its category is registered. Only the first dish of a category
  // supplies the name; names sent with later dishes are ignored.
  const QChar category = CategoryFromText(AFoodCategory);
  TFoodMenuItem* item = Add();
  // The first dish of a category names it.
  if (FFoodCategories->IndexOf(category) == -1) {
    TFoodCategoryItem* categoryItem = FFoodCategories->Add();
    categoryItem->SetCode(category);
    categoryItem->SetName(AFoodCategoryName);
  }
  item->SetFoodCategory(category);
  // Unparsable numbers become 0. Unparsable prices become Missing(), so Price() can tell that a
  // price is absent.
  item->SetFoodNumber(TextToInt(AFoodNumber, 0));
  item->SetFoodCode(AFoodCode);
  item->SetFoodName(AFoodName);
  item->SetFoodDescription(AFoodDescription);
  item->SetFoodAllergens(AFoodAllergens);
  item->SetPriceFull(TextToCurr(APriceFull, TCurrency::Missing()));
  item->SetPriceSubv(TextToCurr(APriceSubv, TCurrency::Missing()));
  item->SetRemains(TextToInt(ARemains, 0));
  return item;
}

void TFoodMenu::SetLimits(const QString& ALimitAmountDay, const QString& ALimitAmountMonth,
                          const QString& ALimitA, const QString& ALimitB, const QString& ALimitC,
                          const QString& ALimitD, const QString& ALimitE, const QString& ALimitF,
                          const QString& AClaimTransfer) {
  FLimitAmountDay = TextToCurr(ALimitAmountDay, TCurrency());
  FLimitAmountMonth = TextToCurr(ALimitAmountMonth, TCurrency());
  // The order A..F matches CategoryLimit, which indexes FLimits by code - 'A'.
  const QString* limits[] = {&ALimitA, &ALimitB, &ALimitC, &ALimitD, &ALimitE, &ALimitF};
  for (int i = 0; i < 6; ++i)
    FLimits[i] = TextToInt(*limits[i], 0);
  FClaimTransfer = TextToInt(AClaimTransfer, 0);
  // Visibility depends on whether the text is present, not on its value. "0" is visible, while
  // non-numeric text is visible but gives 0.
  FClaimTransferVisible = !AClaimTransfer.isEmpty();
}

void TFoodMenu::ClearLimits() {
  FLimitAmountDay = TCurrency();
  FLimitAmountMonth = TCurrency();
  for (int& limit : FLimits)
    limit = 0;
  FClaimTransfer = 0;
  FClaimTransferVisible = false;
}

int TFoodMenu::CategoryLimit(QChar AFoodCategory) const {
  const char16_t code = AFoodCategory.unicode();
  // 'C' reads FLimits[2], while lowercase 'c' gives 0.
  return code >= u'A' && code <= u'F' ? FLimits[code - u'A'] : 0;
}

int TFoodMenu::FindItem(QChar AFoodCategory, int AFoodNumber, const QString& AFoodCode) const {
  // An empty AFoodCode matches any code, so the first dish with that category and number wins.
  for (const auto& item : *this)
    if (item->FoodCategory() == AFoodCategory && item->FoodNumber() == AFoodNumber &&
        (AFoodCode.isEmpty() || item->FoodCode() == AFoodCode))
      return item->Index();
  return -1;
}

void TFoodMenu::Init() {
  // Config, ParentLayout, ShowClosedItems, ItemClickProc and CanteenOrderMandatory survive Init.
  Clear();
  ClearLimits();
  FFoodCategories->Init();
  FNotice.clear();
}

int TFoodMenu::ItemsCount(QChar AFoodCategory) const {
  int count = 0;
  // Remains != 0 is the test, so any nonzero remains, including negative ones, count as open.
  for (const auto& item : *this)
    if ((AFoodCategory.isNull() || item->FoodCategory() == AFoodCategory) &&
        (FShowClosedItems || item->Remains() != 0))
      ++count;
  return count;
}

int TFoodMenu::OrderedCount(QChar AFoodCategory) const {
  int count = 0;
  // Unlike ItemsCount, this ignores ShowClosedItems, so ordered dishes with no portions left still
  // count.
  for (const auto& item : *this)
    if (item->Ordered() && (AFoodCategory.isNull() || item->FoodCategory() == AFoodCategory))
      ++count;
  return count;
}

TCurrency TFoodMenu::OrderTotalPrice() const {
  TCurrency total;
  // Sums Price(), so limited categories add their subsidised price.
  for (const auto& item : *this)
    if (item->Ordered())
      total += item->Price();
  return total;
}

void TFoodMenu::UnselectCategory(QChar AFoodCategory, const TFoodMenuItem* AIgnoreItem) {
  // Elsewhere the null character means all categories, but here it unselects nothing.
  if (AFoodCategory.isNull())
    return;
  for (const auto& item : *this)
    if (item->FoodCategory() == AFoodCategory && item.get() != AIgnoreItem)
      item->SetOrdered(false);
}

bool TFoodMenu::NextFoodCategory() {
  // Moves the active category only when a step is possible.
  return StepActiveCategory(*FFoodCategories, &TFoodCategories::NextCategoryIndex);
}

bool TFoodMenu::PrevFoodCategory() {
  return StepActiveCategory(*FFoodCategories, &TFoodCategories::PrevCategoryIndex);
}

// ---- TFoodRemains --------------------------------------------------------------------------

TFoodRemainsItem* TFoodRemains::AddItem(const QString& AFoodCategory, const QString& AFoodNumber,
                                        const QString& AFoodName, const QString& AOrderCount,
                                        const QString& AOrderRemain, const QString& AFreeCount,
                                        const QString& AFreeRemain) {
  // Unparsable count texts become 0.
  TFoodRemainsItem* item = Add();
  item->SetFoodCategory(CategoryFromText(AFoodCategory));
  item->SetFoodNumber(TextToInt(AFoodNumber, 0));
  item->SetFoodName(AFoodName);
  item->SetOrderCount(TextToInt(AOrderCount, 0));
  item->SetOrderRemain(TextToInt(AOrderRemain, 0));
  item->SetFreeCount(TextToInt(AFreeCount, 0));
  item->SetFreeRemain(TextToInt(AFreeRemain, 0));
  return item;
}

int TFoodRemains::ItemsCount(QChar AFoodCategory) const {
  int count = 0;
  // Counts only by FreeRemain; ShowClosedItems plays no part here.
  for (const auto& item : *this)
    if ((AFoodCategory.isNull() || item->FoodCategory() == AFoodCategory) &&
        item->FreeRemain() != 0)
      ++count;
  return count;
}
