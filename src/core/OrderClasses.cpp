// Orders and their rows of FoodClasses.h.
#include "core/FoodClasses.h"

#include "core/CategoryText.h"
#include "core/General.h"

TOrderRowsItem* TOrderRows::AddItem(const QString& AFoodCategory, const QString& AFoodNumber,
                                    const QString& AFoodCode, const QString& AFoodName,
                                    const QString& AFoodAllergens) {
  TOrderRowsItem* row = Add();
  row->SetFoodCategory(CategoryFromText(AFoodCategory));
  // A food number that is not a whole number becomes 0.
  row->SetFoodNumber(TextToInt(AFoodNumber, 0));
  row->SetFoodCode(AFoodCode);
  row->SetFoodName(AFoodName);
  row->SetFoodAllergens(AFoodAllergens);
  return row;
}

QString TOrderItem::CustomerDisplayName(bool AShowName) const {
  // Gives FCustomerName when AShowName is set, otherwise FCustomerPid.
  return AShowName ? FCustomerName : FCustomerPid;
}

int TOrderItem::RowIndexByCategory(QChar AFoodCategory) const {
  // Categories compare after upper-casing, so 'a' finds an 'A' row; the first match wins, -1 when
  // none.
  for (const auto& row : *FRows)
    if (row->FoodCategory().toUpper() == AFoodCategory.toUpper())
      return row->Index();
  return -1;
}

TOrderItem* TOrders::AddItem(const QString& AId, const QString& ADate, const QString& ACustomerPid,
                             const QString& ACustomerCard, const QString& ACustomerName,
                             const QString& ACanteenCode, const QString& ACanteenName,
                             const QString& AMealCode, const QString& AMealName,
                             const QString& APrice, const QString& ATransaction,
                             const QString& AStorno, const QString& AExchange,
                             const QString& ADelivered, const QString& AOrdering) {
  TOrderItem* order = Add();
  order->SetId(AId);
  // A date that is not year-month-day becomes 0, the null date.
  order->SetDate(RESTTextToDate(ADate));
  order->SetCustomerPid(ACustomerPid);
  order->SetCustomerCard(ACustomerCard);
  order->SetCustomerName(ACustomerName);
  order->SetCanteenCode(ACanteenCode);
  order->SetCanteenName(ACanteenName);
  order->SetMealCode(AMealCode);
  order->SetMealName(AMealName);
  // A price that is not a '.' decimal becomes zero, not TCurrency::Missing(), so it cannot be told
  // apart from a real 0.00 price.
  order->SetPrice(TextToCurr(APrice, TCurrency()));
  order->SetTransaction(ATransaction);
  // Each flag is true only for "true" in any case; "1" reads as false.
  order->SetStorno(TextToBool(AStorno));
  order->SetExchange(TextToBool(AExchange));
  order->SetDelivered(TextToBool(ADelivered));
  order->SetOrdering(TextToBool(AOrdering));
  return order;
}

int TOrders::FindItem(const QString& AId) const {
  // Ids compare exactly and case-sensitively; the first match gives its index, -1 when none.
  for (const auto& order : *this)
    if (order->Id() == AId)
      return order->Index();
  return -1;
}
