// The free-food sale: leftover dishes of the active meal period offered as buttons grouped by
// category, at most one dish per category for the identified diner at his own prices, sold
// as a delivered order.
#include "terminal/MainForm.h"

#include "admin/MsgDlgForm.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "server/RESTSynchroModule.h"
#include "terminal/FlowLayout.h"
#include "terminal/FoodFreeButton.h"
#include "terminal/FoodFreeCateg.h"
#include "terminal/LayoutSupport.h"

#include <QLabel>

#include <algorithm>
#include <memory>

namespace {
constexpr int MaxFoodFreeButtonWidth = 160;
constexpr int FoodFreeButtonSpacing = 10;
const QString CategoryLetters = QStringLiteral("ABCDEF");

bool IsFoodFreeCategory(QChar ACategory) {
  return !ACategory.isNull() && CategoryLetters.contains(ACategory);
}

// The query every request about the dishes of one meal period starts with.
TRESTParams MealParams(const TMealItem& AMeal) {
  TRESTParams params;
  params.AddPair(QStringLiteral("canteen"), Canteens ? Canteens->ActiveCode() : QString());
  params.AddPair(QStringLiteral("meal"), AMeal.Code());
  params.AddPair(QStringLiteral("date"), AMeal.DateAsRequest());
  return params;
}

QList<TFoodFreeCateg*> CategoryTiles(const QWidget* ALayout) {
  QList<TFoodFreeCateg*> tiles;
  for (QWidget* child : LayoutChildren(ALayout))
    if (auto* tile = qobject_cast<TFoodFreeCateg*>(child))
      tiles.append(tile);
  return tiles;
}

// FoodMenu exists only while one "menu" request is answered and read.
class TFoodMenuScope {
public:
  TFoodMenuScope() : FMenu(std::make_unique<TFoodMenu>(Config)) { FoodMenu = FMenu.get(); }
  ~TFoodMenuScope() { FoodMenu = nullptr; }
  TFoodMenuScope(const TFoodMenuScope&) = delete;
  TFoodMenuScope& operator=(const TFoodMenuScope&) = delete;
  TFoodMenu& Menu() const { return *FMenu; }

private:
  std::unique_ptr<TFoodMenu> FMenu;
};
} // namespace

QList<TFoodFreeButton*> TfrmMain::FoodFreeButtons() const {
  QList<TFoodFreeButton*> buttons;
  for (QWidget* child : LayoutChildren(FoodFreeLayout))
    if (auto* button = qobject_cast<TFoodFreeButton*>(child))
      buttons.append(button);
  return buttons;
}

void TfrmMain::CreateFoodFreeButtons() {
  WriteDebugLog(QStringLiteral("frmMain.CreateFoodFreeButtons"));
  FActiveFoodCategIndex = -1;
  lblNoFoodFree->hide();
  qDeleteAll(LayoutChildren(FoodFreeLayout));
  qDeleteAll(LayoutChildren(FoodFreeCategsLayout));
  // The selection went with the old buttons; the total and the confirm and cancel buttons
  // must not speak of it any more.
  ShowFoodFreePrice(TCurrency());
  EnableFoodFreeButtons(false);
  FoodRemains->Init();
  FFoodFreeMealIndex = FActiveMealIndex;
  FFoodFreeSalePid.clear();
  if (!Meals->ValidIndex(FActiveMealIndex))
    return;
  const TMealItem* meal = Meals->Items(FActiveMealIndex);
  const QString mealCode = meal->Code();
  SendRequest(QStringLiteral("remains"), MealParams(*meal));

  int counts[6] = {};
  for (int c = 0; c < CategoryLetters.size(); ++c) {
    const QChar letter = CategoryLetters[c];
    counts[c] = FoodRemains->ItemsCount(letter);
    if (counts[c] <= 0)
      continue;
    auto* tile = new TFoodFreeCateg(FoodFreeCategsLayout);
    tile->SetCategCode(letter);
    tile->SetCategName(TFoodCategoryItem::ItemDefaultName(letter));
    if (FActiveFoodCategIndex < 0) {
      tile->SetActive(true);
      FActiveFoodCategIndex = 0;
    }
  }

  QChar current;
  for (int i = 0; i < FoodRemains->Count(); ++i) {
    const TFoodRemainsItem* item = FoodRemains->Items(i);
    if (item->FreeRemain() <= 0)
      continue;
    if (!current.isNull() && item->FoodCategory() != current)
      new TFlowBreak(FoodFreeLayout);
    current = item->FoodCategory();
    if (!IsFoodFreeCategory(current))
      continue;
    const int count = counts[CategoryLetters.indexOf(current)];
    if (count <= 0)
      continue;
    const int width = std::clamp(FoodFreeLayout->width() / count - FoodFreeButtonSpacing, 0,
                                 MaxFoodFreeButtonWidth);
    auto* button = new TFoodFreeButton(FoodFreeLayout, width);
    button->SetMeal(mealCode);
    button->SetFoodCategory(current);
    button->SetFoodNumber(item->FoodNumber());
    button->SetFoodName(item->FoodName());
    button->SetFoodRemains(item->FreeRemain());
    // Only the diner's menu tells what a dish costs him; until then it cannot be sold.
    button->SetFoodPrice(TCurrency::Missing());
    connect(button, &QPushButton::clicked, this,
            [this, button] { RunInput([this, button] { FoodFreeButtonClick(button); }); });
  }
  lblNoFoodFree->setVisible(LayoutChildren(FoodFreeLayout).isEmpty());
}

void TfrmMain::LoadFoodFreePrices() {
  if (LayoutChildren(FoodFreeLayout).isEmpty())
    return;
  WriteDebugLog(QStringLiteral("frmMain.LoadFoodFreePrices"));
  const TFoodMenuScope scope;
  // Prices shown before belong to whoever was served before; a dish this diner's menu does
  // not price stays unknown and cannot be sold to him.
  for (TFoodFreeButton* button : FoodFreeButtons())
    button->SetFoodPrice(TCurrency::Missing());
  if (Meals->ValidIndex(FActiveMealIndex)) {
    TRESTParams params = MealParams(*Meals->Items(FActiveMealIndex));
    params.AddPair(QStringLiteral("pid"), Customer ? Customer->Pid() : QString());
    SendRequest(QStringLiteral("menu"), params);
  }
  // Taken after the request: its warning is a window of its own, and only the buttons on the
  // screen now may be touched.
  const QList<TFoodFreeButton*> buttons = FoodFreeButtons();
  const TFoodMenu& menu = scope.Menu();
  bool selectionChanged = false;
  for (TFoodFreeButton* button : buttons) {
    const int index = menu.FindItem(button->FoodCategory(), button->FoodNumber(), QString());
    if (index >= 0)
      button->SetFoodPrice(menu.Items(index)->Price());
    button->SetFoodAllergens(index >= 0 ? menu.Items(index)->FoodAllergens() : QString());
    button->ShowPrice();
    if (button->Selected() && button->FoodPrice().Raw() < 0) {
      button->SetSelected(false);
      selectionChanged = true;
    }
  }
  if (selectionChanged) {
    TCurrency price;
    int selected = 0;
    GetFoodFreeInfo(price, selected);
    ShowFoodFreePrice(price);
    EnableFoodFreeButtons(selected > 0);
  }
}

void TfrmMain::FoodFreeButtonClick(TFoodFreeButton* ASender) {
  WriteDebugLog(QStringLiteral("frmMain.FoodFreeButtonClick (Category=") +
                QString(ASender->FoodCategory()) + QStringLiteral(", Number=") +
                QString::number(ASender->FoodNumber()) + QStringLiteral(", Meal=") +
                ASender->Meal() + QLatin1Char(')'));
  if (!Customer || Customer->Pid().isEmpty())
    return;
  ActivateFoodFreeCategory(ASender->FoodCategory());
  if (ASender->Selected()) {
    ASender->SetSelected(false);
  } else {
    for (TFoodFreeButton* button : FoodFreeButtons())
      if (button != ASender && button->FoodCategory() == ASender->FoodCategory())
        button->SetSelected(false);
    if (ASender->FoodPrice().Raw() >= 0) {
      // The sale belongs to this diner from its first dish on.
      if (SelectedFoodFreeCount() == 0)
        FFoodFreeSalePid = Customer->Pid();
      ASender->SetSelected(true);
    } else {
      // The dialog runs its own event loop, in which the buttons may be rebuilt; ASender is
      // not touched after it.
      ShowMsgDlg(GetText(TTextId::rsUnknownPrice), TMsgDlgKind::mkWarning, {TMsgDlgButton::dbOK},
                 TMsgDlgButton::dbNone);
    }
  }
  TCurrency price;
  int selected = 0;
  GetFoodFreeInfo(price, selected);
  ShowFoodFreePrice(price);
  EnableFoodFreeButtons(selected > 0);
}

void TfrmMain::GetFoodFreeInfo(TCurrency& APrice, int& ASelected) {
  WriteDebugLog(QStringLiteral("frmMain.GetFoodFreeInfo"));
  APrice = TCurrency();
  ASelected = 0;
  for (const TFoodFreeButton* button : FoodFreeButtons()) {
    if (!button->Selected())
      continue;
    APrice += button->FoodPrice();
    ++ASelected;
  }
}

int TfrmMain::SelectedFoodFreeCount() const {
  const QList<TFoodFreeButton*> buttons = FoodFreeButtons();
  return static_cast<int>(std::count_if(buttons.begin(), buttons.end(),
                                        [](const TFoodFreeButton* b) { return b->Selected(); }));
}

bool TfrmMain::FoodFreeSaleStillValid() const {
  return Customer && !Customer->Pid().isEmpty() && Customer->Pid() == FFoodFreeSalePid &&
         FFoodFreeMealIndex == FActiveMealIndex;
}

bool TfrmMain::FoodFreeSaleInProgress() const {
  return ActiveView() == TMainView::FoodFree && SelectedFoodFreeCount() > 0;
}

void TfrmMain::ShowFoodFreePrice(TCurrency APrice) {
  lblPrice->setText(CurrToText(APrice));
}

void TfrmMain::ActivateFoodFreeCategory(QChar ACategory) {
  WriteDebugLog(QStringLiteral("frmMain.ActivateFoodFreeCategory (Category=") + QString(ACategory) +
                QLatin1Char(')'));
  const QList<TFoodFreeCateg*> tiles = CategoryTiles(FoodFreeCategsLayout);
  FActiveFoodCategIndex = -1;
  for (int i = 0; i < tiles.size(); ++i) {
    const bool active = tiles[i]->CategCode() == ACategory;
    tiles[i]->SetActive(active);
    if (active)
      FActiveFoodCategIndex = i;
  }
}

void TfrmMain::ActivateFoodFreeCategory(int AIndex) {
  WriteDebugLog(QStringLiteral("frmMain.ActivateFoodFreeCategory (Index=") +
                QString::number(AIndex) + QLatin1Char(')'));
  const QList<TFoodFreeCateg*> tiles = CategoryTiles(FoodFreeCategsLayout);
  const auto valid = [&tiles](int AValue) { return AValue >= 0 && AValue < tiles.size(); };
  if (!valid(FActiveFoodCategIndex) || !valid(AIndex))
    return;
  tiles[FActiveFoodCategIndex]->SetActive(false);
  FActiveFoodCategIndex = AIndex;
  tiles[AIndex]->SetActive(true);
}

void TfrmMain::CancelFoodFreeDelivery(bool AHidePrices) {
  WriteDebugLog(QStringLiteral("frmMain.CancelFoodFreeDelivery"));
  for (TFoodFreeButton* button : FoodFreeButtons()) {
    button->SetSelected(false);
    if (AHidePrices)
      button->HidePrice();
  }
  FFoodFreeSalePid.clear();
  ShowFoodFreePrice(TCurrency());
  ActivateFoodFreeCategory(0);
  EnableFoodFreeButtons(false);
}

void TfrmMain::btnFoodFreeCancelClick() {
  WriteDebugLog(QStringLiteral("frmMain.btnFoodFreeCancelClick"));
  CancelFoodFreeDelivery(false);
}

void TfrmMain::btnFoodFreeConfirmClick() {
  WriteDebugLog(QStringLiteral("frmMain.FoodFreeConfirmClick"));
  ConfirmFoodFreeDelivery();
}

void TfrmMain::ConfirmFoodFreeDelivery() {
  WriteDebugLog(QStringLiteral("frmMain.ConfirmFoodFreeDelivery (ActiveMealIndex=") +
                QString::number(FActiveMealIndex) + QLatin1Char(')'));
  if (!Meals->ValidIndex(FActiveMealIndex))
    return;
  // The last sale may have gone through: never sell it again before the server tells.
  if (FUnsettled) {
    SettleHandOut();
    return;
  }
  TCurrency price;
  int selected = 0;
  GetFoodFreeInfo(price, selected);
  // Nobody to charge: the selection cannot outlive the diner, but a sale without one must
  // never reach the server.
  if (selected == 0 || !Customer || Customer->Pid().isEmpty())
    return;
  if (!FoodFreeSaleStillValid()) {
    // The diner or the period changed under the selection: selling it now would charge the
    // wrong diner or sell another period's dishes. The sale ends where everybody sees it.
    WriteDebugLog(QStringLiteral("!!frmMain.ConfirmFoodFreeDelivery: diner or meal changed, "
                                 "sale cancelled"));
    CancelFoodFreeDelivery(true);
    if (FFoodFreeMealIndex != FActiveMealIndex) {
      CreateFoodFreeButtons();
      if (!Customer->Pid().isEmpty())
        LoadFoodFreePrices();
    }
    return;
  }
  const TMealItem* meal = Meals->Items(FActiveMealIndex);
  const QString mealCode = meal->Code();
  TRESTParams params;
  params.AddPair(QStringLiteral("date"), meal->DateAsRequest());
  params.AddPair(QStringLiteral("pid"), Customer->Pid());
  params.AddPair(QStringLiteral("card"), Customer->Card());
  params.AddPair(QStringLiteral("canteen"), Canteens ? Canteens->ActiveCode() : QString());
  params.AddPair(QStringLiteral("meal"), mealCode);
  params.AddPair(QStringLiteral("price"), CurrToRESTText(price));
  int firstNumber = 0;
  bool first = true;
  QString names;
  for (const TFoodFreeButton* button : FoodFreeButtons()) {
    if (!button->Selected())
      continue;
    params.AddPair(QStringLiteral("p") + QString(button->FoodCategory().toLower()),
                   QString::number(button->FoodNumber()));
    if (first)
      firstNumber = button->FoodNumber();
    first = false;
    names = JoinTexts(names, QStringLiteral("\r\n"), button->FoodName());
  }
  params.AddPair(QStringLiteral("delivered"), QStringLiteral("true"));

  QList<int> foodNumbers;
  for (const TFoodFreeButton* button : FoodFreeButtons())
    if (button->Selected())
      foodNumbers.append(button->FoodNumber());
  const QString logText = mealCode + QLatin1Char(' ') +
                          Customer->DisplayName(Config ? Config->ShowCustomerName() : true) +
                          QStringLiteral(" - ") + GetText(TTextId::rsDelivered) +
                          QStringLiteral("\r\n") + QString::number(firstNumber) +
                          QStringLiteral(". ") + names;

  const TRESTResult result = SendRequest(QStringLiteral("order.new"), params);
  switch (HandOutOutcome(result)) {
  case THandOutOutcome::Done:
    AddDeliveryLog(logText);
    FinishFoodFreeSale();
    break;
  case THandOutOutcome::Refused:
    if (result.StatusCode != 500)
      ShowHandOutError(QStringLiteral("frmMain.ConfirmDeliveryFree response="),
                       HandOutErrorText(result));
    break;
  case THandOutOutcome::Unknown: {
    TUnsettledHandOut unsettled;
    unsettled.HandOut.Command = QStringLiteral("order.new");
    unsettled.HandOut.Pid = Customer->Pid();
    unsettled.HandOut.MealCode = mealCode;
    unsettled.HandOut.Date = meal->Date();
    unsettled.HandOut.FoodNumbers = foodNumbers;
    unsettled.LogText = logText;
    unsettled.ErrorText = HandOutErrorText(result);
    FUnsettled = unsettled;
    SettleHandOut();
    break;
  }
  }
}

void TfrmMain::FinishFoodFreeSale() {
  CancelFoodFreeDelivery(true);
  HideCustomerInfo();
  CreateFoodFreeButtons();
  if (FReturnToFoodOrdered) {
    FReturnToFoodOrdered = false;
    btnFoodOrderedClick();
  }
}

void TfrmMain::FoodFreeMealSelected(int APreviousMealIndex) {
  const bool diner = Customer && !Customer->Pid().isEmpty();
  const QList<TFoodFreeButton*> buttons = FoodFreeButtons();
  // The same period chosen again (every minute, after every card): a sale being put together
  // stays as it is, only the free portions shown are brought up to date.
  // The buttons' own period counts: the active one may have changed in another view.
  Q_UNUSED(APreviousMealIndex);
  if (FFoodFreeMealIndex == FActiveMealIndex && Meals->ValidIndex(FActiveMealIndex) &&
      !buttons.isEmpty() && (diner || SelectedFoodFreeCount() > 0)) {
    WriteDebugLog(QStringLiteral("frmMain.FoodFreeMealSelected: remains"));
    FoodRemains->Init();
    if (!SendRequest(QStringLiteral("remains"), MealParams(*Meals->Items(FActiveMealIndex))).Ok())
      return;
    for (TFoodFreeButton* button : FoodFreeButtons()) {
      for (int i = 0; i < FoodRemains->Count(); ++i) {
        const TFoodRemainsItem* item = FoodRemains->Items(i);
        if (item->FoodCategory() == button->FoodCategory() &&
            item->FoodNumber() == button->FoodNumber()) {
          button->SetFoodRemains(item->FreeRemain());
          break;
        }
      }
    }
    return;
  }
  CreateFoodFreeButtons();
  if (diner)
    LoadFoodFreePrices();
}
