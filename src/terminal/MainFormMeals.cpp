// Meal periods: loading the server info, the canteens and the periods of the active canteen,
// the meal strip, and which period is active by the clock or by hand.
#include "terminal/MainForm.h"

#include "admin/MsgDlgForm.h"
#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/LogUtils.h"
#include "core/Texts.h"
#include "server/RESTSynchroModule.h"
#include "terminal/CellGridLayout.h"
#include "terminal/LayoutSupport.h"
#include "terminal/MealButton.h"
#include "terminal/ScrollBox.h"
#include "terminal/WrapButton.h"

#include <algorithm>

namespace {
// Width of each meal button while the strip holds no more than MaxFullWidthMealButtons of them.
constexpr int MealButtonWidth = 160;
constexpr int MinSharedMealButtonWidth = 130;
constexpr int MaxFullWidthMealButtons = 6;
// A period that begins within this many minutes already counts as the current one.
constexpr int MealLeadMinutes = 15;

// Seconds are dropped, so 11:45:30 gives 11 * 60 + 45 = 705.
int MinutesSinceMidnight(TDateTime ATime) {
  const QTime time = ATime.ToQTime();
  return time.hour() * 60 + time.minute();
}
} // namespace

// Only whether the request succeeded comes back; what the answer fills in happens inside the
// request layer.
bool TfrmMain::LoadInfo() {
  WriteDebugLog(QStringLiteral("frmMain.LoadInfo"));
  return SendRequest(QStringLiteral("info"), TRESTParams()).Ok();
}

// The list is emptied first, so a failed request leaves no canteens. The active code is set from
// the configuration even then, and is empty without a configuration.
bool TfrmMain::LoadCanteens() {
  WriteDebugLog(QStringLiteral("frmMain.LoadCanteens"));
  Canteens->Init();
  const bool loaded = SendRequest(QStringLiteral("canteens"), TRESTParams()).Ok();
  const QString canteen = Config ? Config->Canteen() : QString();
  WriteDebugLog(QStringLiteral("frmMain.LoadCanteens: Canteens.SetActiveCode (") + canteen +
                QLatin1Char(')'));
  Canteens->SetActiveCode(canteen);
  return loaded;
}

// The periods are emptied before the request. Without AResetActiveMealIndex the old index stays,
// though it now points into the new list.
bool TfrmMain::LoadMeals(const QString& ACanteenCode, bool AResetActiveMealIndex) {
  WriteDebugLog(QStringLiteral("frmMain.LoadMeals (CanteenCode=") + ACanteenCode +
                QLatin1Char(')'));
  Meals->Init();
  if (AResetActiveMealIndex)
    FActiveMealIndex = -1;
  TRESTParams params;
  params.AddPair(QStringLiteral("canteen"), ACanteenCode);
  return SendRequest(QStringLiteral("meals.menu"), params).Ok();
}

bool TfrmMain::StartFoodDelivery() {
  WriteDebugLog(QStringLiteral("frmMain.StartFoodDelivery"));
  // A pending upgrade is installed once the terminal idles (InstallPendingUpgrade), never in
  // the middle of this operation.
  const bool loaded = LoadMeals(Canteens->ActiveCode(), true);
  // Building the buttons sets FActiveMealIndex from the period marked current, so the check below
  // sees whether one was found. The warning does not change what is returned.
  CreateMealsButtons();
  PressTabButton(btnFoodOrdered);
  SetDeliveryType(1);
  if (FActiveMealIndex < 0) {
    const QString text = GetText(TTextId::rsNoMealAvailable);
    WriteDebugLog(QStringLiteral("frmMain.StartFoodDelivery: ") + text);
    ShowMsgDlg(text, TMsgDlgKind::mkWarning, {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
  }
  return loaded;
}

// Buttons come back in layout order; other widgets in the strip are skipped.
QList<TMealButton*> TfrmMain::MealButtons() const {
  QList<TMealButton*> buttons;
  for (QWidget* child : LayoutChildren(MealsLayout))
    if (auto* button = qobject_cast<TMealButton*>(child))
      buttons.append(button);
  return buttons;
}

void TfrmMain::CreateMealsButtons() {
  WriteDebugLog(QStringLiteral("frmMain.CreateMealsButtons"));
  qDeleteAll(MealButtons());
  auto* grid = static_cast<TCellGridLayout*>(MealsLayout->layout());
  try {
    int width = MealButtonWidth;
    int count = 0;
    const TDateTime today = Date();
    QList<TDateTime> days;
    // Past-dated unfinished periods get buttons but add no day. With maxDays 2, today's and
    // tomorrow's periods get buttons, while the third distinct day reaches 3 and is skipped, as is
    // everything after it, because the day list only grows.
    const int maxDays = Config ? Config->AmountReportDays() : 2;
    for (int i = 0; i < Meals->Count(); ++i) {
      const TMealItem* meal = Meals->Items(i);
      if (meal->Finished())
        continue;
      const TDateTime day = meal->Date().DatePart();
      if (day >= today && !days.contains(day))
        days.append(day);
      if (days.size() >= maxDays + 1)
        continue;
      auto* button = new TMealButton(MealsLayout);
      ++count;
      button->SetCode(meal->Code());
      // Number counts the buttons from 1, while SetMealIndex keeps the position in Meals, which
      // skipped periods make differ.
      button->SetNumber(count);
      button->SetTextInfo(LongDayName(day).toLower());
      button->SetMealIndex(i);
      button->SetTime(meal->MinutesStart(), meal->MinutesEnd());
      // If several periods are marked current, the last one decides FActiveMealIndex.
      if (meal->Actual()) {
        button->SetActive(true);
        FActiveMealIndex = i;
      }
      // Clicks go through RunInput, so they are dropped while the connection is lost and wait for
      // a running operation.
      connect(button, &QPushButton::clicked, this,
              [this, button] { RunInput([this, button] { MealButtonClick(button); }); });
      // Tag 1 marks periods of a later day; ShowMealsButtons(false) hides them.
      if (day > today)
        button->SetTag(1);
    }
    // For example, 8 buttons in an 800-pixel viewport give 100, raised to 130, so the strip is
    // 1040 wide and scrolls.
    if (count > MaxFullWidthMealButtons) {
      // The buttons share what the strip shows; the strip's content may be wider already.
      width = std::max(MealsScrollBox->viewport()->width() / count, MinSharedMealButtonWidth);
    }
    grid->SetItemWidth(width);
    MealsLayout->resize(count * width, MealsLayout->height());
  } catch (...) {
    // What was built stays; the strip is shown below in any case.
  }
  // Runs after a failure too, hiding the later-day buttons.
  ShowMealsButtons(false);
}

void TfrmMain::ShowMealsButtons(bool AShowAll) {
  const QList<TMealButton*> buttons = MealButtons();
  // Position just after the last visible button, so hidden buttons before it still take their
  // share of the width.
  int lastVisible = 0;
  for (int i = 0; i < buttons.size(); ++i) {
    const bool visible = AShowAll || buttons[i]->Tag() == 0;
    buttons[i]->setVisible(visible);
    if (visible)
      lastVisible = i + 1;
  }
  if (buttons.isEmpty())
    return;
  // The buttons' size comes from their cells; place them before measuring.
  MealsLayout->layout()->activate();
  // Each counted button adds 12 pixels to its width: 3 buttons of 160 give 516.
  MealsLayout->resize((buttons.first()->width() + 12) * lastVisible, MealsLayout->height());
}

// The recap view keeps its chosen period and is not moved by the clock.
void TfrmMain::ActivateActualMeal() {
  if (ActiveView() == TMainView::AmountReport)
    return;
  WriteDebugLog(QStringLiteral("frmMain.ActivateActualMeal"));
  const TDateTime now = Now();
  const int minutes = MinutesSinceMidnight(now);
  const TDateTime today = now.DatePart();
  // Without a qualifying button the first button is chosen.
  int chosen = 1;
  const QList<TMealButton*> buttons = MealButtons();
  // Walks in strip order and keeps the last period already reached. Hidden buttons are skipped
  // without ending the walk. The first later day ends it, and so does a period today that starts
  // more than 15 minutes ahead: at 11:50 (710), a noon start (720 ≤ 725) is taken.
  for (int p = 1; p <= buttons.size(); ++p) {
    const TMealButton* button = buttons[p - 1];
    if (button->isHidden() || !Meals->ValidIndex(button->MealIndex()))
      continue;
    const TMealItem* meal = Meals->Items(button->MealIndex());
    const TDateTime day = meal->Date().DatePart();
    if (day > today)
      break;
    if (day == today && meal->MinutesStart() > minutes + MealLeadMinutes)
      break;
    chosen = p;
  }
  SetActiveMeal(chosen);
}

// A number with no button changes nothing.
void TfrmMain::SetActiveMeal(int ANumber) {
  WriteDebugLog(QStringLiteral("frmMain.SetActiveMeal (Meal=") + QString::number(ANumber) +
                QLatin1Char(')'));
  for (TMealButton* button : MealButtons()) {
    if (button->Number() == ANumber) {
      MealSelect(button, false);
      return;
    }
  }
}

void TfrmMain::MealButtonClick(TMealButton* ASender) {
  WriteDebugLog(QStringLiteral("frmMain.MealButtonClick (Number=") +
                QString::number(ASender->Number()) + QStringLiteral(", Code=") + ASender->Code() +
                QLatin1Char(')'));
  MealSelect(ASender, true);
}

void TfrmMain::MealSelect(TMealButton* AMealButton, bool AIsButtonClick) {
  WriteDebugLog(QStringLiteral("frmMain.MealSelect (Number=") +
                QString::number(AMealButton->Number()) + QStringLiteral(", Code=") +
                AMealButton->Code() + QLatin1Char(')'));
  for (TMealButton* button : MealButtons())
    button->SetActive(false);
  AMealButton->SetActive(true);
  // In the recap view the active index stays as it was. A recap loads only on a real click, so a
  // clock-driven choice there reloads nothing. The free-sale view is told which period was active
  // before.
  const TMainView view = ActiveView();
  if (view != TMainView::AmountReport) {
    const int previousMealIndex = FActiveMealIndex;
    FActiveMealIndex = AMealButton->MealIndex();
    if (view == TMainView::FoodFree)
      FoodFreeMealSelected(previousMealIndex);
  } else if (AIsButtonClick && Meals->ValidIndex(AMealButton->MealIndex())) {
    LoadAmountReportData(Meals->Items(AMealButton->MealIndex()));
  }
}
