#include "MainFormFixture.h"

#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"
#include "terminal/ImageBox.h"
#include "terminal/MealButton.h"
#include "terminal/Rectangle.h"
#include "terminal/VisualStyle.h"
#include "terminal/WrapButton.h"
#include "terminal/ZorbenuApplication.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>

namespace {
QString ReadFile(const QString& AFileName) {
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

TEST_F(MainFormTest, WindowAsCreated) {
  CreateWindow();
  TfrmMain& form = *FForm;
  EXPECT_EQ(frmMain, &form);
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form.size(), QSize(1024, 768));
  EXPECT_EQ(form.ActiveMealIndex(), -1);
  EXPECT_EQ(form.ActiveFoodCategIndex(), -1);
  EXPECT_EQ(form.ActiveView(), TMainView::FoodOrdered);

  EXPECT_EQ(form.btnFoodOrdered->Text(), QStringLiteral("Objednané jedlá"));
  EXPECT_EQ(form.btnFoodFree->Text(), QStringLiteral("Voľné\r\njedlá"));
  EXPECT_EQ(form.btnAmountReport->Text(), QStringLiteral("Rekapitulácia množstva"));
  EXPECT_EQ(form.btnCustOrders->Text(), QStringLiteral("Objednávky stravníka"));
  for (TWrapButton* button : {form.btnFoodOrderedCancel, form.btnFoodFreeCancel})
    EXPECT_EQ(button->Text(), QStringLiteral("Zrušiť"));
  for (TWrapButton* button : {form.btnFoodOrderedConfirm, form.btnFoodFreeConfirm}) {
    EXPECT_EQ(button->Text(), QStringLiteral("Potvrdiť"));
    EXPECT_EQ(button->StyleLookup(), QStringLiteral("buttonstyle32left"));
  }
  // Nothing queued and nothing selected: the page buttons wait.
  EXPECT_FALSE(form.btnFoodOrderedConfirm->isEnabled());
  EXPECT_FALSE(form.btnFoodOrderedCancel->isEnabled());
  EXPECT_FALSE(form.btnCustOrders->isEnabled());
  EXPECT_FALSE(form.btnFoodFreeConfirm->isEnabled());
  EXPECT_FALSE(form.btnFoodFreeCancel->isEnabled());

  EXPECT_EQ(form.lblPriceText->text(), QStringLiteral("Cena"));
  EXPECT_EQ(form.lblPrice->text(), QStringLiteral("0,00"));
  EXPECT_EQ(form.lblLogText->text(), QStringLiteral("Výpis vydaných jedál"));
  EXPECT_EQ(form.lblNoFoodFree->text(),
            QStringLiteral("Pre zvolený výdaj nie je v ponuke žiadne voľné jedlo."));
  EXPECT_EQ(form.lblTerminalCode->text(), QStringLiteral("T07"));
  for (QWidget* hidden : {static_cast<QWidget*>(form.ProgressBar), form.PriceLayout,
                          static_cast<QWidget*>(form.lblNoFoodFree),
                          static_cast<QWidget*>(form.Overlay), form.DebugLayout})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  EXPECT_EQ(form.imgLogin->ImageIndex(), 2);
  EXPECT_FALSE(form.imgLogin->Picture().isNull());

  // The program-wide records and lists exist while the window does.
  EXPECT_NE(Info, nullptr);
  EXPECT_NE(Customer, nullptr);
  EXPECT_NE(Canteens, nullptr);
  EXPECT_NE(Meals, nullptr);
  EXPECT_NE(Orders, nullptr);
  EXPECT_NE(FoodRemains, nullptr);
  EXPECT_EQ(form.AutoCancelTimer->interval(), FConfig.AutoCancelTimeout() * 1000);
  for (QTimer* timer : {form.ReconnectTimer, form.AutoCancelTimer, form.ProgressBarUpdateTimer,
                        form.ResumeReadCardTimer, form.AppUpgradeTimer})
    EXPECT_FALSE(timer->isActive()) << timer->objectName().toStdString();
}

TEST_F(MainFormTest, RegionsOfTheScreen) {
  CreateWindow();
  TfrmMain& form = *FForm;
  const auto in = [&](QWidget* AWidget) {
    return QRect(AWidget->mapTo(&form, QPoint()), AWidget->size());
  };
  EXPECT_EQ(in(form.TopLayout), QRect(0, 0, 1024, 65));
  EXPECT_EQ(in(form.Logo), QRect(5, 5, 150, 60));
  EXPECT_EQ(in(form.SpaceLayout), QRect(160, 0, 70, 65));
  EXPECT_EQ(in(form.TimeLayout), QRect(854, 0, 170, 65));
  EXPECT_EQ(in(form.TabControlButtonsLayout), QRect(404, 0, 450, 65));
  EXPECT_EQ(in(form.btnFoodOrdered), QRect(409, 5, 100, 55));
  EXPECT_EQ(in(form.btnCustOrders), QRect(739, 5, 100, 55));
  EXPECT_EQ(in(form.CustomerInfoLayout), QRect(230, 0, 174, 65));
  EXPECT_EQ(in(form.BottomLayout), QRect(0, 750, 1024, 18));
  EXPECT_EQ(in(form.CenterTopLayout), QRect(0, 65, 1024, 70));
  EXPECT_EQ(in(form.LogLayout), QRect(768, 135, 256, 615));
  EXPECT_EQ(in(form.TabLayout), QRect(0, 135, 768, 615));
  EXPECT_EQ(in(form.FoodOrderedButtonsLayout), QRect(0, 680, 768, 70));
  EXPECT_EQ(in(form.btnFoodOrderedCancel), QRect(150, 685, 150, 60));
  EXPECT_EQ(in(form.btnFoodOrderedConfirm), QRect(468, 685, 150, 60));
  // The notice covers the whole window and disables the top bar while it is shown.
  form.ShowNotice(QStringLiteral("CHYBA PRIPOJENIA..."));
  EXPECT_EQ(in(form.Overlay), QRect(0, 0, 1024, 768));
  EXPECT_EQ(in(form.lblNotice), QRect(0, 0, 1024, 768));
  EXPECT_FALSE(form.TopLayout->isEnabled());
  form.ShowNotice(QString());
  EXPECT_TRUE(form.Overlay->isHidden());
  EXPECT_TRUE(form.TopLayout->isEnabled());

  // A wider window gives the log column a quarter of it; the pages take the rest.
  form.resize(1280, 768);
  form.layout()->activate();
  form.CenterLayout->layout()->activate();
  EXPECT_EQ(form.LogLayout->width(), 320);
  EXPECT_EQ(form.TabLayout->width(), 960);
}

// Which regions each page shows, and where the log text sits.
TEST_F(MainFormTest, RegionsFollowThePage) {
  CreateWindow();
  TfrmMain& form = *FForm;
  const struct {
    QWidget* Page;
    bool MealStrip;
    bool LogColumn;
    QWidget* MemoIn;
  } rows[] = {{form.tabDeliveryFree, true, true, form.LogLayout},
              {form.tabAmountReport, true, false, form.LogLayout},
              {form.tabCustOrders, true, false, form.LogLayout},
              {form.tabLog, false, false, form.tabLog},
              {form.tabDeliveryOrdered, true, true, form.LogLayout}};
  for (const auto& row : rows) {
    form.TabControl->setCurrentWidget(row.Page);
    const std::string page = row.Page->objectName().toStdString();
    EXPECT_EQ(!form.CenterTopLayout->isHidden(), row.MealStrip) << page;
    EXPECT_EQ(!form.LogLayout->isHidden(), row.LogColumn) << page;
    EXPECT_EQ(form.LogMemo->parentWidget(), row.MemoIn) << page;
    EXPECT_FALSE(form.LogMemo->isHidden()) << page;
  }
  // On the log page the text fills the page below its title.
  form.TabControl->setCurrentWidget(form.tabLog);
  form.tabLog->layout()->activate();
  EXPECT_EQ(form.LogMemo->geometry().top(), form.lblLogText->geometry().bottom() + 1 + 5);
  EXPECT_EQ(form.LogMemo->geometry().bottom(), form.tabLog->height() - 1 - 5);
}

// Start-up: the notice while connecting, then info, canteens and the periods of the
// configured canteen, landing on the ordered-food view.
// Every text the main window shows in a label (diner, canteen and dish names from the server,
// notices) is plain text: markup in a name shows as typed.
TEST_F(MainFormTest, EveryLabelShowsPlainText) {
  Start();
  const QList<QLabel*> labels = FForm->findChildren<QLabel*>();
  ASSERT_FALSE(labels.isEmpty());
  for (const QLabel* label : labels)
    EXPECT_EQ(label->textFormat(), Qt::PlainText)
        << label->objectName().toStdString() << ": " << label->text().toStdString();
}

TEST_F(MainFormTest, StartupLoadsInfoCanteensAndMeals) {
  SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
  Start();
  EXPECT_EQ(Commands(), QStringList({"info", "canteens", "meals.menu"}));
  EXPECT_EQ(LastParam(QStringLiteral("meals.menu"), QStringLiteral("canteen")),
            QStringLiteral("J2"));
  EXPECT_EQ(LastParam(QStringLiteral("info"), QStringLiteral("client")), QStringLiteral("T07"));
  EXPECT_EQ(Info->ApiVersion(), QStringLiteral("3.1"));
  EXPECT_EQ(Canteens->Count(), 2);
  EXPECT_EQ(Canteens->ActiveCode(), QStringLiteral("J2"));
  ASSERT_EQ(Meals->Count(), 1);
  EXPECT_EQ(FForm->ActiveMealIndex(), 0);
  EXPECT_TRUE(FForm->Overlay->isHidden());
  EXPECT_TRUE(FForm->TopLayout->isEnabled());
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_TRUE(FForm->btnFoodOrdered->isChecked());
  EXPECT_FALSE(FForm->btnFoodFree->isChecked());
  EXPECT_EQ(FForm->lblCustomerName->text(), QStringLiteral("Priložte kartu..."));
  EXPECT_EQ(FForm->lblDate->text(), QStringLiteral("Pondelok, 06.05.2024"));
  EXPECT_TRUE(FModals.Shown().isEmpty());
}

// An unknown canteen code makes the first canteen the active one.
TEST_F(MainFormTest, UnknownCanteenFallsBackToTheFirst) {
  FConfig.SetCanteen(QStringLiteral("XX"));
  SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
  Start();
  EXPECT_EQ(Canteens->ActiveCode(), QStringLiteral("J1"));
  EXPECT_EQ(LastParam(QStringLiteral("meals.menu"), QStringLiteral("canteen")),
            QStringLiteral("J1"));
}

// Without a canteen the connecting notice stays over the screen and nothing more is asked.
TEST_F(MainFormTest, NoCanteenKeepsTheConnectingNotice) {
  SetCanteens({});
  Start();
  EXPECT_EQ(Commands(), QStringList({"info", "canteens"}));
  EXPECT_FALSE(FForm->Overlay->isHidden());
  EXPECT_EQ(FForm->lblNotice->text(), QStringLiteral("PRIPÁJANIE..."));
  EXPECT_FALSE(FForm->TopLayout->isEnabled());
}

// No period to serve: the warning, and no active period.
TEST_F(MainFormTest, NoMealPeriodWarns) {
  SetMeals({});
  Start();
  EXPECT_EQ(FForm->ActiveMealIndex(), -1);
  EXPECT_TRUE(FForm->MealButtons().isEmpty());
  ASSERT_EQ(FModals.Shown().size(), 1);
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Nie je dostupný žiaden výdaj.")));
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("UPOZORNENIE")));
}

// The clock label every second; the minute duties once a minute, on its first tick, so a
// late tick that misses second 0 still runs them.
TEST_F(MainFormTest, ClockShowsTimeAndRunsMinuteDutiesOncePerMinute) {
  SetMeals({{QStringLiteral("RAN"), Monday, 420, 540}, {QStringLiteral("OBED"), Monday, 660, 870}});
  Start();
  FForm->SetActiveMeal(1);
  const int requests = FServer.RequestCount();

  FClock.Set(At(2024, 5, 6, 11, 50, 30));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(FForm->lblTime->text(), QStringLiteral("11:50:30"));
  EXPECT_EQ(ActiveButtonNumber(), 1) << "the start-up's minute has had its duties";

  FClock.Set(At(2024, 5, 6, 11, 52, 0));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(ActiveButtonNumber(), 2);

  FForm->SetActiveMeal(1);
  FClock.Set(At(2024, 5, 6, 11, 52, 1));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(ActiveButtonNumber(), 1) << "once per minute";

  FClock.Set(At(2024, 5, 6, 11, 53, 2));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(FForm->lblTime->text(), QStringLiteral("11:53:02"));
  EXPECT_EQ(ActiveButtonNumber(), 2) << "a late tick still runs the minute's duties";
  EXPECT_EQ(FServer.RequestCount(), requests) << "no server time outside the fifth minute";
}

// Every fifth minute the computer's clock is set from the server's time.
TEST_F(MainFormTest, ServerTimeSyncEveryFifthMinute) {
  SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
  Start();
  SetServerTime(QStringLiteral("2024-05-06 11:55:30"));
  FClock.Set(At(2024, 5, 6, 11, 55, 0));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(Commands().last(), QStringLiteral("info"));
  ASSERT_EQ(FClockSetter.Requested.size(), 1);
  EXPECT_EQ(FClockSetter.Requested[0], QDateTime(Monday, QTime(11, 55, 30)));

  // Refused by the system, or a server time that is no time: the clock stays as it is.
  FClockSetter.Accept = false;
  EXPECT_FALSE(FForm->SyncServerTime());
  SetServerTime(QStringLiteral("soon"));
  EXPECT_FALSE(FForm->SyncServerTime());
  EXPECT_EQ(FClockSetter.Requested.size(), 2);
  FClockSetter.Accept = true;
  SetServerTime(QStringLiteral("2024-05-06 12:00:00"));
  EXPECT_TRUE(FForm->SyncServerTime());

  // No answer from the server: false, nothing set.
  FConfig.SetServerPort(QString::number(UnusedLoopbackPort()));
  FSynchro.SetBaseURL();
  EXPECT_FALSE(FForm->SyncServerTime());
  EXPECT_EQ(FClockSetter.Requested.size(), 3);
}

// At midnight the date changes and the serving day starts again from the ordered-food view,
// whichever view was open.
TEST_F(MainFormTest, MidnightRestartsTheServingDay) {
  const QDate tuesday = Monday.addDays(1);
  SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
  FClock.Set(At(2024, 5, 6, 23, 59, 59));
  Start();
  FForm->btnAmountReportClick();
  ASSERT_EQ(FForm->ActiveView(), TMainView::AmountReport);

  SetMeals(
      {{QStringLiteral("RAN"), tuesday, 420, 540}, {QStringLiteral("OBED"), tuesday, 660, 870}});
  FClock.Set(At(2024, 5, 7, 0, 0, 0));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(FForm->lblDate->text(), QStringLiteral("Utorok, 07.05.2024"));
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_TRUE(FForm->btnFoodOrdered->isChecked());
  EXPECT_FALSE(FForm->btnAmountReport->isChecked());
  ASSERT_EQ(FForm->MealButtons().size(), 2);
  EXPECT_EQ(FForm->MealButtons()[0]->TextInfo(), QStringLiteral("utorok"));
  EXPECT_EQ(ActiveButtonNumber(), 1);
  // Midnight is also a fifth minute: the server's time was asked for.
  EXPECT_EQ(Commands().mid(Commands().size() - 2), QStringList({"meals.menu", "info"}));

  // A tick that comes late into the next day still starts it.
  FClock.Set(At(2024, 5, 8, 0, 0, 2));
  FForm->TimeDisplayTimerTimer();
  EXPECT_EQ(FForm->lblDate->text(), QStringLiteral("Streda, 08.05.2024"));
  EXPECT_EQ(Commands().mid(Commands().size() - 2), QStringList({"meals.menu", "info"}));
}

// Keys reach the window as key releases: digits select meal buttons, view keys switch views.
TEST_F(MainFormTest, KeysDriveTheWindow) {
  SetMeals({{QStringLiteral("RAN"), Monday, 420, 540},
            {QStringLiteral("OBED"), Monday, 660, 870},
            {QStringLiteral("VEC"), Monday, 1020, 1140}});
  Start();
  auto release = [&](int AKey, const QString& AText,
                     Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyRelease, AKey, AModifiers, AText);
    QApplication::sendEvent(FForm.get(), &event);
  };
  EXPECT_EQ(ActiveButtonNumber(), 2);
  release(Qt::Key_3, QStringLiteral("3"));
  EXPECT_EQ(ActiveButtonNumber(), 3);
  EXPECT_EQ(FForm->ActiveMealIndex(), 2);
  release(Qt::Key_7, QStringLiteral("7"));
  EXPECT_EQ(ActiveButtonNumber(), 3) << "no seventh button";
  release(Qt::Key_1, QStringLiteral("!"), Qt::ShiftModifier);
  EXPECT_EQ(ActiveButtonNumber(), 3) << "Shift held";

  release(Qt::Key_0, QStringLiteral("0"), Qt::KeypadModifier);
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodFree);
  EXPECT_TRUE(FForm->btnFoodFree->isChecked());
  release(Qt::Key_Asterisk, QStringLiteral("*"), Qt::KeypadModifier);
  EXPECT_EQ(FForm->ActiveView(), TMainView::AmountReport);
  EXPECT_TRUE(FForm->LogLayout->isHidden());
  release(Qt::Key_Enter, QStringLiteral("\r"), Qt::KeypadModifier);
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
  EXPECT_FALSE(FForm->LogLayout->isHidden());
  release(Qt::Key_Slash, QStringLiteral("/"), Qt::KeypadModifier);
  EXPECT_EQ(FForm->ActiveView(), TMainView::FoodFree);
}

// The built-in dark style, replaced by "Zorbenu.style" beside the program; "logo.png" beside
// the program fills the logo.
TEST_F(MainFormTest, StyleAndLogoFilesBesideTheProgram) {
  CreateWindow();
  EXPECT_EQ(qApp->styleSheet(), BuiltInStyleSheet());
  EXPECT_TRUE(FForm->Logo->Picture().isNull());

  const QString sheet = QStringLiteral("TfrmMain { background-color: #102030; }");
  QFile style(FDir.filePath(QStringLiteral("Zorbenu.style")));
  ASSERT_TRUE(style.open(QIODevice::WriteOnly));
  style.write(sheet.toUtf8());
  style.close();
  QImage logo(300, 120, QImage::Format_ARGB32);
  logo.fill(Qt::red);
  ASSERT_TRUE(logo.save(FDir.filePath(QStringLiteral("logo.png"))));
  FForm.reset();

  CreateWindow();
  EXPECT_EQ(qApp->styleSheet(), sheet);
  EXPECT_EQ(FForm->Logo->Picture().size(), QSize(300, 120));

  // A file that is no picture leaves the logo empty and the window working.
  QFile broken(FDir.filePath(QStringLiteral("logo.png")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("not a picture");
  broken.close();
  FForm.reset();
  CreateWindow();
  EXPECT_TRUE(FForm->Logo->Picture().isNull());
  qApp->setStyleSheet(QString());
}

// An error that escapes an event handler is logged and the terminal goes on.
TEST_F(MainFormTest, EscapedErrorsAreLogged) {
  FConfig.SetDebugLog(true);
  OpenLogFile(FDir.filePath(QStringLiteral("terminal")));
  CreateWindow();
  QWidget receiver;
  const bool delivered = TZorbenuApplication::DeliverGuarded(
      &receiver, []() -> bool { throw std::runtime_error("boom"); },
      [this](QObject* ASender, const std::exception& E) { FForm->AppException(ASender, E); });
  EXPECT_FALSE(delivered);
  FForm->AppException(FForm.get(), EZorbenuError(QStringLiteral("Invalid configuration: 'x'")));
  const QString log = ReadFile(LogFileName());
  EXPECT_TRUE(log.contains(QStringLiteral("!!AppException (QWidget): boom"))) << log.toStdString();
  EXPECT_TRUE(
      log.contains(QStringLiteral("!!AppException (TfrmMain): Invalid configuration: 'x'")));

  EXPECT_TRUE(TZorbenuApplication::DeliverGuarded(&receiver, [] { return true; }, {}));
}

// Closing releases the lists, logs the end and releases a configuration handed over to it.
TEST_F(MainFormTest, CloseReleasesTheProgramWideObjects) {
  auto owned = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("Zorbenu")));
  owned->SetDebugLog(true);
  Config = owned.get();
  OpenLogFile(FDir.filePath(QStringLiteral("terminal")));
  CreateWindow();
  FForm->TakeConfigOwnership(std::move(owned));
  FForm->close();
  EXPECT_EQ(Info, nullptr);
  EXPECT_EQ(Customer, nullptr);
  EXPECT_EQ(Canteens, nullptr);
  EXPECT_EQ(Meals, nullptr);
  EXPECT_EQ(Orders, nullptr);
  EXPECT_EQ(FoodRemains, nullptr);
  EXPECT_EQ(Config, nullptr);
  EXPECT_TRUE(ReadFile(LogFileName()).contains(QStringLiteral("frmMain.CloseApp")));
  FForm.reset();
  EXPECT_EQ(frmMain, nullptr);
}
