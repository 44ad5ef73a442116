#pragma once

#include "core/Collection.h"
#include "core/DateTime.h"
#include "core/Money.h"

#include <QChar>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TConfig;

// A food category is one character: 'A' main dish, 'B' soup, 'C'..'F' side dishes 1..4.
// The null character (QChar()) stands for "no category" / "all categories".

// ---- Canteens ------------------------------------------------------------------------------

class TCanteens;

class TCanteenItem : public TListItem<TCanteens> {
public:
  using TListItem::TListItem;
  const QString& Code() const { return FCode; }
  void SetCode(const QString& AValue) { FCode = AValue; }
  const QString& Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; }
  bool Mandatory() const { return FMandatory; }
  void SetMandatory(bool AValue) { FMandatory = AValue; }

private:
  QString FCode;
  QString FName;
  bool FMandatory = false;
};

class TCanteens : public TOwnedList<TCanteens, TCanteenItem> {
public:
  TCanteenItem* AddItem(const QString& ACode, const QString& AName, const QString& AMandatory);
  // Empty text (or true for ActiveMandatory) when ActiveIndex is not a valid index.
  QString ActiveCode() const;
  QString ActiveName() const;
  bool ActiveMandatory() const;
  // The canteen whose code equals ACode exactly; the first one when none matches.
  void SetActiveCode(const QString& ACode);
  // Changes ActiveIndex only for a valid index.
  void SetActiveIndex(int AIndex);
  int ActiveIndex() const { return FActiveIndex; }
  // Removes all canteens; ActiveIndex stays.
  void Init() { Clear(); }

private:
  int FActiveIndex = -1;
};

// ---- Meal periods --------------------------------------------------------------------------

class TMeals;

class TMealItem : public TListItem<TMeals> {
public:
  using TListItem::TListItem;
  const QString& Code() const { return FCode; }
  void SetCode(const QString& AValue) { FCode = AValue; }
  const QString& Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; }
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime AValue) { FDate = AValue; }
  bool Actual() const { return FActual; }
  void SetActual(bool AValue) { FActual = AValue; }
  bool Closed() const { return FClosed; }
  void SetClosed(bool AValue) { FClosed = AValue; }
  bool Finished() const { return FFinished; }
  void SetFinished(bool AValue) { FFinished = AValue; }
  int MinutesStart() const { return FMinutesStart; }
  void SetMinutesStart(int AValue) { FMinutesStart = AValue; }
  int MinutesEnd() const { return FMinutesEnd; }
  void SetMinutesEnd(int AValue) { FMinutesEnd = AValue; }
  int MinutesClose() const { return FMinutesClose; }
  void SetMinutesClose(int AValue) { FMinutesClose = AValue; }

  // "31.01.2024  Streda\r\nObed"
  QString DescriptionLong() const;
  // "31.01.2024\r\nObed"
  QString DescriptionShort() const;
  // 2024-01-31
  QString DateAsRequest() const;
  // 31.01.2024
  QString DateAsText() const;

private:
  QString FCode;
  QString FName;
  TDateTime FDate;
  bool FActual = false;
  bool FClosed = false;
  bool FFinished = false;
  int FMinutesStart = -1;
  int FMinutesEnd = -1;
  int FMinutesClose = -1;
};

class TMeals : public TActiveList<TMeals, TMealItem> {
public:
  TMealItem* AddItem(const QString& ACode, const QString& AName, const QString& ADate,
                     const QString& AActual, const QString& AClosed, const QString& AFinished,
                     const QString& AMinutesStart, const QString& AMinutesEnd,
                     const QString& AMinutesClose, const QString& ADayClose);
  // First item whose Code equals AName without regard to case; -1 when none.
  int MealIndex(const QString& AName) const;
  bool MealExists(const QString& AName) const { return MealIndex(AName) >= 0; }
  // Some period with that code is of a day up to AToday and has started by ADayMinute.
  bool MealServing(const QString& AName, std::uint16_t ADayMinute, TDateTime AToday) const;

  // One step of an index value; false (and AMealIndex unchanged) when it cannot move.
  bool NextMealIndex(int& AMealIndex) const;
  bool PrevMealIndex(int& AMealIndex) const;
  bool NextOpenMealIndex(int& AMealIndex) const { return NextMealIndex(AMealIndex); }
  bool PrevOpenMealIndex(int& AMealIndex) const { return PrevMealIndex(AMealIndex); }
  // The same steps applied to ActiveIndex.
  bool NextMeal();
  bool PrevMeal();
  bool NextOpenMeal();
  bool PrevOpenMeal();
  bool HasNextOpenMeal() const;
  bool HasPrevOpenMeal() const;
};

// ---- Food categories -----------------------------------------------------------------------

class TFoodCategories;

class TFoodCategoryItem : public TListItem<TFoodCategories> {
public:
  using TListItem::TListItem;
  QChar Code() const { return FCode; }
  void SetCode(QChar AValue) { FCode = AValue; }
  const QString& Name() const { return FName; }
  void SetName(const QString& AValue) { FName = AValue; }

  QString DefaultName() const { return ItemDefaultName(FCode); }
  // "Hlavné jedlo", "Polievka", "Príloha 1".."Príloha 4" for 'A'..'F'; empty otherwise.
  static QString ItemDefaultName(QChar ACategoryValue);

private:
  QChar FCode;
  QString FName;
};

class TFoodCategories : public TActiveList<TFoodCategories, TFoodCategoryItem> {
public:
  // First item with that code; -1 when none.
  int IndexOf(QChar AValue) const;
  // The server's name for the category when it sent one, otherwise the default name.
  QString CategoryName(QChar AFoodCategory) const;
  // Null character when ActiveIndex is not a valid index.
  QChar ActiveCategoryCode() const;
  QString ActiveCategoryName() const { return CategoryName(ActiveCategoryCode()); }
  bool NextCategoryIndex(int& ACategoryIndex) const;
  // From -2 the step reaches the last category.
  bool PrevCategoryIndex(int& ACategoryIndex) const;
  // Name of the category one step from ActiveIndex; empty when the step is not possible.
  QString NextCategoryName() const;
  QString PrevCategoryName() const;
};

// ---- Menu ----------------------------------------------------------------------------------

class TFoodMenu;

using TFoodItemClickProc = std::function<void(const QString& AFoodCode, int AFoodIndex)>;

class TFoodMenuItem : public TListItem<TFoodMenu> {
public:
  using TListItem::TListItem;
  QChar FoodCategory() const { return FFoodCategory; }
  void SetFoodCategory(QChar AValue) { FFoodCategory = AValue; }
  int FoodNumber() const { return FFoodNumber; }
  void SetFoodNumber(int AValue) { FFoodNumber = AValue; }
  const QString& FoodCode() const { return FFoodCode; }
  void SetFoodCode(const QString& AValue) { FFoodCode = AValue; }
  const QString& FoodName() const { return FFoodName; }
  void SetFoodName(const QString& AValue) { FFoodName = AValue; }
  const QString& FoodDescription() const { return FFoodDescription; }
  void SetFoodDescription(const QString& AValue) { FFoodDescription = AValue; }
  const QString& FoodAllergens() const { return FFoodAllergens; }
  void SetFoodAllergens(const QString& AValue) { FFoodAllergens = AValue; }
  TCurrency PriceFull() const { return FPriceFull; }
  void SetPriceFull(TCurrency AValue) { FPriceFull = AValue; }
  TCurrency PriceSubv() const { return FPriceSubv; }
  void SetPriceSubv(TCurrency AValue) { FPriceSubv = AValue; }
  int Remains() const { return FRemains; }
  void SetRemains(int AValue) { FRemains = AValue; }
  bool Ordered() const { return FOrdered; }
  void SetOrdered(bool AValue) { FOrdered = AValue; }

  // The subsidised price when the category has a limit and a subsidised price exists,
  // otherwise the full price (Missing() when the server sent none).
  TCurrency Price() const;
  // The menu's limit for this dish's category; 0 outside a menu or for other categories.
  int Limit() const;
  // Click handler of the dish's screen element: reports FoodCode and Index() to the menu's
  // ItemClickProc.
  void FoodClick(QObject* ASender = nullptr) const;

private:
  QChar FFoodCategory;
  int FFoodNumber = 0;
  QString FFoodCode;
  QString FFoodName;
  QString FFoodDescription;
  QString FFoodAllergens;
  TCurrency FPriceFull = TCurrency::Missing();
  TCurrency FPriceSubv = TCurrency::Missing();
  int FRemains = 0;
  bool FOrdered = false;
};

class TFoodMenu : public TOwnedList<TFoodMenu, TFoodMenuItem> {
public:
  // AConfig is not owned and may be null.
  explicit TFoodMenu(TConfig* AConfig = nullptr);

  TFoodMenuItem* AddItem(const QString& AFoodCategory, const QString& AFoodCategoryName,
                         const QString& AFoodNumber, const QString& AFoodCode,
                         const QString& AFoodName, const QString& AFoodDescription,
                         const QString& AFoodAllergens, const QString& APriceFull,
                         const QString& APriceSubv, const QString& ARemains);
  void SetLimits(const QString& ALimitAmountDay, const QString& ALimitAmountMonth,
                 const QString& ALimitA, const QString& ALimitB, const QString& ALimitC,
                 const QString& ALimitD, const QString& ALimitE, const QString& ALimitF,
                 const QString& AClaimTransfer);
  void ClearLimits();
  // First dish of that category and number whose code equals AFoodCode exactly (any code
  // when AFoodCode is empty); -1 when none.
  int FindItem(QChar AFoodCategory, int AFoodNumber, const QString& AFoodCode) const;
  // Removes all dishes and categories, clears the limits and the notice.
  void Init();
  // Dishes of the category (all for the null character); without ShowClosedItems only
  // those with portions left.
  int ItemsCount(QChar AFoodCategory) const;
  int OrderedCount(QChar AFoodCategory) const;
  TCurrency OrderTotalPrice() const;
  // Unmarks every dish of the category except AIgnoreItem.
  void UnselectCategory(QChar AFoodCategory, const TFoodMenuItem* AIgnoreItem);
  bool NextFoodCategory();
  bool PrevFoodCategory();
  // Limit of 'A'..'F'; 0 for any other category.
  int CategoryLimit(QChar AFoodCategory) const;

  TFoodCategories& FoodCategories() { return *FFoodCategories; }
  const TFoodCategories& FoodCategories() const { return *FFoodCategories; }
  TConfig* Config() const { return FConfig; }
  TCurrency LimitAmountDay() const { return FLimitAmountDay; }
  TCurrency LimitAmountMonth() const { return FLimitAmountMonth; }
  int ClaimTransfer() const { return FClaimTransfer; }
  bool ClaimTransferVisible() const { return FClaimTransferVisible; }
  const QString& Notice() const { return FNotice; }
  void SetNotice(const QString& AValue) { FNotice = AValue; }
  // A view of the menu; not owned, forgotten when it is destroyed.
  QObject* ParentLayout() const { return FParentLayout; }
  void SetParentLayout(QObject* AValue) { FParentLayout = AValue; }
  bool ShowClosedItems() const { return FShowClosedItems; }
  void SetShowClosedItems(bool AValue) { FShowClosedItems = AValue; }
  const TFoodItemClickProc& ItemClickProc() const { return FItemClickProc; }
  void SetItemClickProc(TFoodItemClickProc AValue) { FItemClickProc = std::move(AValue); }
  bool CanteenOrderMandatory() const { return FCanteenOrderMandatory; }
  void SetCanteenOrderMandatory(bool AValue) { FCanteenOrderMandatory = AValue; }

private:
  std::unique_ptr<TFoodCategories> FFoodCategories = std::make_unique<TFoodCategories>();
  TConfig* FConfig;
  TCurrency FLimitAmountDay;
  TCurrency FLimitAmountMonth;
  int FLimits[6] = {};
  int FClaimTransfer = 0;
  bool FClaimTransferVisible = false;
  QString FNotice;
  QPointer<QObject> FParentLayout;
  bool FShowClosedItems = true;
  TFoodItemClickProc FItemClickProc;
  bool FCanteenOrderMandatory = false;
};

// ---- Remaining portions --------------------------------------------------------------------

class TFoodRemains;

class TFoodRemainsItem : public TListItem<TFoodRemains> {
public:
  using TListItem::TListItem;
  QChar FoodCategory() const { return FFoodCategory; }
  void SetFoodCategory(QChar AValue) { FFoodCategory = AValue; }
  int FoodNumber() const { return FFoodNumber; }
  void SetFoodNumber(int AValue) { FFoodNumber = AValue; }
  const QString& FoodName() const { return FFoodName; }
  void SetFoodName(const QString& AValue) { FFoodName = AValue; }
  int OrderCount() const { return FOrderCount; }
  void SetOrderCount(int AValue) { FOrderCount = AValue; }
  int OrderRemain() const { return FOrderRemain; }
  void SetOrderRemain(int AValue) { FOrderRemain = AValue; }
  int FreeCount() const { return FFreeCount; }
  void SetFreeCount(int AValue) { FFreeCount = AValue; }
  int FreeRemain() const { return FFreeRemain; }
  void SetFreeRemain(int AValue) { FFreeRemain = AValue; }

private:
  QChar FFoodCategory;
  int FFoodNumber = 0;
  QString FFoodName;
  int FOrderCount = 0;
  int FOrderRemain = 0;
  int FFreeCount = 0;
  int FFreeRemain = 0;
};

class TFoodRemains : public TOwnedList<TFoodRemains, TFoodRemainsItem> {
public:
  TFoodRemainsItem* AddItem(const QString& AFoodCategory, const QString& AFoodNumber,
                            const QString& AFoodName, const QString& AOrderCount,
                            const QString& AOrderRemain, const QString& AFreeCount,
                            const QString& AFreeRemain);
  // Items of the category (all for the null character) whose FreeRemain is not 0.
  int ItemsCount(QChar AFoodCategory) const;
  void Init() { Clear(); }
};

// ---- Orders --------------------------------------------------------------------------------

class TOrderRows;

class TOrderRowsItem : public TListItem<TOrderRows> {
public:
  using TListItem::TListItem;
  QChar FoodCategory() const { return FFoodCategory; }
  void SetFoodCategory(QChar AValue) { FFoodCategory = AValue; }
  int FoodNumber() const { return FFoodNumber; }
  void SetFoodNumber(int AValue) { FFoodNumber = AValue; }
  const QString& FoodCode() const { return FFoodCode; }
  void SetFoodCode(const QString& AValue) { FFoodCode = AValue; }
  const QString& FoodName() const { return FFoodName; }
  void SetFoodName(const QString& AValue) { FFoodName = AValue; }
  const QString& FoodAllergens() const { return FFoodAllergens; }
  void SetFoodAllergens(const QString& AValue) { FFoodAllergens = AValue; }

private:
  QChar FFoodCategory;
  int FFoodNumber = 0;
  QString FFoodCode;
  QString FFoodName;
  QString FFoodAllergens;
};

class TOrderRows : public TOwnedList<TOrderRows, TOrderRowsItem> {
public:
  TOrderRowsItem* AddItem(const QString& AFoodCategory, const QString& AFoodNumber,
                          const QString& AFoodCode, const QString& AFoodName,
                          const QString& AFoodAllergens);
};

class TOrders;

class TOrderItem : public TListItem<TOrders> {
public:
  using TListItem::TListItem;
  const QString& Id() const { return FId; }
  void SetId(const QString& AValue) { FId = AValue; }
  TDateTime Date() const { return FDate; }
  void SetDate(TDateTime AValue) { FDate = AValue; }
  const QString& CustomerPid() const { return FCustomerPid; }
  void SetCustomerPid(const QString& AValue) { FCustomerPid = AValue; }
  const QString& CustomerCard() const { return FCustomerCard; }
  void SetCustomerCard(const QString& AValue) { FCustomerCard = AValue; }
  const QString& CustomerName() const { return FCustomerName; }
  void SetCustomerName(const QString& AValue) { FCustomerName = AValue; }
  const QString& CanteenCode() const { return FCanteenCode; }
  void SetCanteenCode(const QString& AValue) { FCanteenCode = AValue; }
  const QString& CanteenName() const { return FCanteenName; }
  void SetCanteenName(const QString& AValue) { FCanteenName = AValue; }
  const QString& MealCode() const { return FMealCode; }
  void SetMealCode(const QString& AValue) { FMealCode = AValue; }
  const QString& MealName() const { return FMealName; }
  void SetMealName(const QString& AValue) { FMealName = AValue; }
  TCurrency Price() const { return FPrice; }
  void SetPrice(TCurrency AValue) { FPrice = AValue; }
  const QString& Transaction() const { return FTransaction; }
  void SetTransaction(const QString& AValue) { FTransaction = AValue; }
  bool Storno() const { return FStorno; }
  void SetStorno(bool AValue) { FStorno = AValue; }
  bool Exchange() const { return FExchange; }
  void SetExchange(bool AValue) { FExchange = AValue; }
  bool Delivered() const { return FDelivered; }
  void SetDelivered(bool AValue) { FDelivered = AValue; }
  bool Ordering() const { return FOrdering; }
  void SetOrdering(bool AValue) { FOrdering = AValue; }

  TOrderRows& Rows() { return *FRows; }
  const TOrderRows& Rows() const { return *FRows; }
  // CustomerName when AShowName, otherwise CustomerPid.
  QString CustomerDisplayName(bool AShowName) const;
  // First row of the category without regard to case; -1 when none.
  int RowIndexByCategory(QChar AFoodCategory) const;

private:
  QString FId;
  TDateTime FDate;
  QString FCustomerPid;
  QString FCustomerCard;
  QString FCustomerName;
  QString FCanteenCode;
  QString FCanteenName;
  QString FMealCode;
  QString FMealName;
  TCurrency FPrice;
  QString FTransaction;
  bool FStorno = false;
  bool FExchange = false;
  bool FDelivered = false;
  bool FOrdering = false;
  std::unique_ptr<TOrderRows> FRows = std::make_unique<TOrderRows>();
};

class TOrders : public TOwnedList<TOrders, TOrderItem> {
public:
  TOrderItem* AddItem(const QString& AId, const QString& ADate, const QString& ACustomerPid,
                      const QString& ACustomerCard, const QString& ACustomerName,
                      const QString& ACanteenCode, const QString& ACanteenName,
                      const QString& AMealCode, const QString& AMealName, const QString& APrice,
                      const QString& ATransaction, const QString& AStorno, const QString& AExchange,
                      const QString& ADelivered, const QString& AOrdering);
  // First order whose Id equals AId exactly; -1 when none.
  int FindItem(const QString& AId) const;
  void Init() { Clear(); }
};
