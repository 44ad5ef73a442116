// Allergens on the serving screen (ShowAllergens=1): each queued panel lists the allergens
// of its dishes as the server sent them with the order.
#include "terminal/MainForm.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "terminal/AllergenLine.h"
#include "terminal/CustomerPanel.h"

void TfrmMain::ShowDeliveryAllergens(const QString& AOrderId,
                                     const QList<TDishAllergens>& ADishes) {
  if (!Config || !Config->ShowAllergens())
    return;
  const QList<TCustomerPanel*> queue = DeliveryPanels();
  if (queue.isEmpty())
    return;
  TCustomerPanel* panel = AOrderId.isEmpty() ? queue.last() : nullptr;
  for (TCustomerPanel* queued : queue)
    if (!panel && queued->OrderId() == AOrderId)
      panel = queued;
  if (!panel || panel->FoodAllergens() == AllergenLineText(ADishes))
    return;
  panel->SetFoodAllergens(ADishes);
  UpdateFoodOrderedLayoutHeight();
}
