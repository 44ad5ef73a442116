/*
 * Drives the main form's way into the administration screen and back. The tests cover opening it
 * by a double click or a tap on the logo, also through the notice overlay; the automatic cancel
 * and its countdown bar; saving a configuration; ending the program; and holding all serving work
 * during an outage. Each test expects the screen through the modal helper. Its OnAdmin action
 * records the main form's state while the screen is up, then runs the test's steps inside the
 * screen's modal loop. The call that opens the screen returns only after those steps have closed
 * it, so the checks that follow see the state after the reload.
 */
#include "MainFormFixture.h"

#include "admin/AdminForm.h"
#include "admin/MsgDlgForm.h"
#include "core/Globals.h"
#include "server/RESTAppUpgradeModule.h"
#include "terminal/ImageBox.h"
#include "terminal/Rectangle.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <mutex>

namespace {

// What the administration screen looked like while it was open.
struct TAdminSeen {
  // The defaults are the opposite of what an open screen shows, so a screen that was never reached
  // fails the checks.
  bool Open = false;
  bool BarVisible = false;
  int BarMax = -1;
  bool ReconnectTimerActive = true;
};

} // namespace

class AdminAccessTest : public MainFormTest {
protected:
  AdminAccessTest() {
    SetMeals({{QStringLiteral("OBED"), Monday, 660, 870}});
    // Message dialogs get a 2000 ms time limit for this test; the destructor puts the value back
    // to 0 for the tests that follow.
    SetMsgDlgAutoCloseMs(2000);
  }
  ~AdminAccessTest() override { SetMsgDlgAutoCloseMs(0); }

  // An action for the administration screen: notes what it shows, then runs ASteps on it.
  TModalAction OnAdmin(std::function<void(TfrmAdmin*)> ASteps) {
    return [this, ASteps = std::move(ASteps)](QWidget* AModal) {
      auto* admin = qobject_cast<TfrmAdmin*>(AModal);
      // A failed ASSERT_NE returns only from this lambda, skipping the snapshot and the steps.
      ASSERT_NE(admin, nullptr) << AModal->metaObject()->className();
      // Open holds only when the global frmAdmin points at this very window while it is up.
      FSeen.Open = frmAdmin == admin;
      FSeen.BarVisible = FForm->ProgressBar->isVisibleTo(FForm.get());
      FSeen.BarMax = FForm->ProgressBar->maximum();
      FSeen.ReconnectTimerActive = FForm->ReconnectTimer->isActive();
      if (ASteps)
        ASteps(admin);
    };
  }
  static void Login(TfrmAdmin* AAdmin) {
    // The password comes from the configuration, so the test always enters the current one.
    AAdmin->edtPsw->setText(Config->AdminPsw());
    AAdmin->btnLogin->click();
  }
  QPoint LogoCentre() const {
    // Maps the logo's centre into form coordinates, the system used for overlay taps.
    return FForm->Logo->mapTo(FForm.get(), FForm->Logo->rect().center());
  }

  TAdminSeen FSeen;
};

TEST_F(AdminAccessTest, DoubleClickOnTheLogoOpensAdministrationAndReloadsAfterwards) {
  Start();
  const qsizetype before = Commands().size();
  FModals.Expect(OnAdmin([](TfrmAdmin* AAdmin) { AAdmin->btnClose->click(); }));
  // The screen is modal: this call returns only after OnAdmin's steps have closed it.
  QTest::mouseDClick(FForm->Logo, Qt::LeftButton, {}, FForm->Logo->rect().center());

  ASSERT_EQ(FModals.Shown().size(), 1);
  EXPECT_EQ(FModals.Shown()[0].ClassName, QStringLiteral("TfrmAdmin"));
  EXPECT_TRUE(FSeen.Open);
  // The countdown of the default 20 s: a bar from 19 down, instead of the terminal code.
  EXPECT_TRUE(FSeen.BarVisible);
  // A countdown of 20 s gives a maximum of 19; CountdownBar traces the rule.
  EXPECT_EQ(FSeen.BarMax, 19);
  EXPECT_FALSE(FSeen.ReconnectTimerActive);

  EXPECT_EQ(frmAdmin, nullptr);
  EXPECT_FALSE(FForm->AutoCancelTimer->isActive());
  EXPECT_FALSE(FForm->ProgressBar->isVisibleTo(FForm.get()));
  EXPECT_TRUE(FForm->lblTerminalCode->isVisibleTo(FForm.get()));
  // Closed without a change, the terminal still loads everything again.
  EXPECT_EQ(Commands().mid(before), (QStringList{"info", "canteens", "meals.menu"}));
  EXPECT_TRUE(FForm->isVisible());
}

TEST_F(AdminAccessTest, SavedConfigurationTakesEffect) {
  {
    QFile ini(FDir.filePath(QStringLiteral("Zorbenu.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[config]\r\n");
  }
  // The value 7 set here must show up as an auto-cancel interval of 7000 ms after saving.
  FConfig.SetAutoCancelTimeout(7);
  TRESTAppUpgrade upgrade;
  RESTAppUpgrade = &upgrade;
  upgrade.SetBaseURL();
  // The server moves to another port; the reload after saving must go there.
  TLoopbackServer moved;
  std::mutex lock;
  QStringList movedTargets;
  // The handler runs on the server's threads, so its list has a mutex of its own.
  moved.SetHandler([&lock, &movedTargets](const TLoopbackRequest& ARequest) {
    const std::lock_guard guard(lock);
    movedTargets.append(ARequest.Target);
    TLoopbackReply reply;
    // A connection the terminal kept open would hold this server up when it stops.
    reply.Headers.append({QByteArray("Connection"), QByteArray("close")});
    return reply;
  });
  Start();
  // Only the terminal code and the port change; the reload after saving must reach the moved
  // server with the new code in its query.
  FModals.Expect(OnAdmin([&moved](TfrmAdmin* AAdmin) {
    Login(AAdmin);
    AAdmin->btnConfig->click();
    AAdmin->edtTerminalCode->setText(QStringLiteral("T09"));
    AAdmin->edtServerPort->setText(QString::number(moved.Port()));
    AAdmin->btnSave->click(); // its message closes by the helper's default answer
    AAdmin->btnClose->click();
  }));
  FForm->LogoDblClick();

  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Konfigurácia bola uložená.")));
  EXPECT_EQ(FForm->AutoCancelTimer->interval(), 7000);
  EXPECT_EQ(FForm->lblTerminalCode->text(), QStringLiteral("T09"));
  const QString movedBase = QStringLiteral("127.0.0.1:%1/").arg(moved.Port());
  // Both the synchronisation client and the upgrade client must pick up the new base URL.
  EXPECT_TRUE(FSynchro.RESTClient().BaseURL.contains(movedBase));
  EXPECT_TRUE(upgrade.RESTClient().BaseURL.contains(movedBase));
  {
    const std::lock_guard guard(lock);
    ASSERT_FALSE(movedTargets.isEmpty());
    // The first request the moved server sees is the reload's info command.
    EXPECT_TRUE(movedTargets[0].contains(QStringLiteral("/info?")));
    EXPECT_TRUE(movedTargets[0].contains(QStringLiteral("client=T09")));
  }
  FForm.reset(); // nothing may be sent to the servers of this test any more
  // upgrade lives on this stack, so the global pointer must not outlive it.
  RESTAppUpgrade = nullptr;
}

TEST_F(AdminAccessTest, EndingTheProgramClosesTheWindowWithoutReloading) {
  Start();
  const qsizetype before = Commands().size();
  FModals.Expect(OnAdmin([](TfrmAdmin* AAdmin) {
    Login(AAdmin);
    AAdmin->btnCloseApp->click();
  }));
  FForm->LogoDblClick();
  // Closed from the event loop, once the double click's handling has returned.
  EXPECT_TRUE(ProcessEventsUntil([this] { return !FForm->isVisible(); }));
  // Ending the program skips the reload, so no command follows.
  EXPECT_EQ(Commands().size(), before);
}

TEST_F(AdminAccessTest, AutoCancelClosesTheScreenAfterItsInterval) {
  Start();
  // With 30 ms, the auto-cancel closes the screen while its modal loop runs with no steps.
  FForm->AutoCancelTimer->setInterval(30);
  FModals.Expect(OnAdmin(nullptr)); // nobody logs in
  FForm->LogoDblClick();
  EXPECT_TRUE(FSeen.Open);
  // The auto-cancel both closed the screen and cleared frmAdmin, and stopped both timers.
  EXPECT_EQ(frmAdmin, nullptr);
  EXPECT_EQ(FModals.Shown().size(), 1);
  EXPECT_FALSE(FForm->AutoCancelTimer->isActive());
  EXPECT_FALSE(FForm->ProgressBarUpdateTimer->isActive());
  EXPECT_TRUE(FForm->lblTerminalCode->isVisibleTo(FForm.get()));
}

TEST_F(AdminAccessTest, AutoCancelTimeOfZeroNeverClosesTheScreenAndShowsNoBar) {
  Start();
  // An interval of zero means no auto-cancel: the screen must survive 50 ms and show no bar.
  FForm->AutoCancelTimer->setInterval(0 * 1000); // AutoCloseTimeout=0
  bool stillOpen = false;
  FModals.Expect(OnAdmin([&stillOpen](TfrmAdmin* AAdmin) {
    QPointer<TfrmAdmin> admin(AAdmin);
    // qWait keeps the screen's event loop turning, so a running auto-cancel would fire during this
    // wait.
    QTest::qWait(50);
    // The QPointer becomes null if the screen was deleted during the wait.
    stillOpen = admin && admin->isVisible();
    if (admin)
      admin->btnClose->click();
  }));
  FForm->LogoDblClick();
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(FSeen.BarVisible);
  EXPECT_FALSE(FForm->AutoCancelTimer->isActive());
  EXPECT_TRUE(FForm->lblTerminalCode->isVisibleTo(FForm.get()));
}

TEST_F(AdminAccessTest, LoginStopsTheAutoCancel) {
  Start();
  FForm->AutoCancelTimer->setInterval(30);
  bool cancelledAfterLogin = false;
  FModals.Expect(OnAdmin([&cancelledAfterLogin](TfrmAdmin* AAdmin) {
    Login(AAdmin);
    QPointer<TfrmAdmin> admin(AAdmin);
    QTest::qWait(80); // well past the interval
    // A screen that is null or hidden after the wait means the auto-cancel still ran after login.
    cancelledAfterLogin = admin.isNull() || !admin->isVisible();
    if (admin)
      admin->btnClose->click();
  }));
  FForm->LogoDblClick();
  EXPECT_FALSE(cancelledAfterLogin);
}

TEST_F(AdminAccessTest, CountdownBar) {
  Start();
  const struct {
    int Max;
    bool Shown;
    int BarMax;
  } cases[] = {{20, true, 19}, {1, true, 0}, {0, false, -1}, {-3, false, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Max);
    FForm->StartTimeoutProgress(c.Max);
    EXPECT_EQ(FForm->ProgressBar->isVisibleTo(FForm.get()), c.Shown);
    EXPECT_EQ(FForm->lblTerminalCode->isVisibleTo(FForm.get()), !c.Shown);
    EXPECT_EQ(FForm->ProgressBarUpdateTimer->isActive(), c.Shown);
    if (c.Shown) {
      EXPECT_EQ(FForm->ProgressBar->maximum(), c.BarMax);
      EXPECT_EQ(FForm->ProgressBar->value(), c.BarMax);
    }
  }
  // The tick is 1020 ms, a little over one second.
  EXPECT_EQ(FForm->ProgressBarUpdateTimer->interval(), 1020);
  // A countdown of 1 s (maximum 0) is a still, empty bar, drawn as a bar of 1 run down to 0,
  // never a moving busy indicator.
  FForm->StartTimeoutProgress(1);
  const QImage maxZero = FForm->ProgressBar->grab().toImage();
  QTest::qWait(60);
  EXPECT_EQ(FForm->ProgressBar->grab().toImage(), maxZero);
  // Started at 2, the bar shows 1; one tick brings it to 0, which must draw exactly like the
  // maximum-0 bar.
  FForm->StartTimeoutProgress(2);
  FForm->UpdateProgressBarTimerTimer();
  ASSERT_EQ(FForm->ProgressBar->value(), 0);
  EXPECT_EQ(FForm->ProgressBar->grab().toImage(), maxZero);
  FForm->StartTimeoutProgress(3);
  // Started at 3, the bar shows 2, then ticks to 1 and 0, and stays at 0 on a further tick.
  for (int expected : {1, 0, 0}) {
    FForm->UpdateProgressBarTimerTimer();
    EXPECT_EQ(FForm->ProgressBar->value(), expected);
  }
  // Losing the server takes the bar away.
  FForm->StartConnectErrorTimer();
  EXPECT_FALSE(FForm->ProgressBar->isVisibleTo(FForm.get()));
  EXPECT_FALSE(FForm->ProgressBarUpdateTimer->isActive());
  EXPECT_TRUE(FForm->lblTerminalCode->isVisibleTo(FForm.get()));
}

TEST_F(AdminAccessTest, DoubleClickThroughTheNoticeOpensOnlyOnTheLogo) {
  Start();
  // The notice overlay covers the form, so clicks and taps reach the overlay instead of the logo.
  FForm->ShowNotice(QStringLiteral("CHYBA PRIPOJENIA..."));
  ASSERT_TRUE(FForm->Overlay->isVisible());

  // Outside the logo nothing opens.
  QTest::mouseDClick(FForm->Overlay, Qt::LeftButton, {},
                     FForm->Overlay->mapFrom(FForm.get(), QPoint(FForm->width() - 20, 300)));
  // Neither the double click near the right edge nor a tap in the middle hits the logo.
  FForm->OverlayTap(QPoint(FForm->width() / 2, FForm->height() / 2));
  EXPECT_TRUE(FModals.Shown().isEmpty());

  FModals.Expect(OnAdmin([](TfrmAdmin* AAdmin) { AAdmin->btnClose->click(); }));
  // Overlay coordinates are mapped from the form's, in which LogoCentre is given.
  QTest::mouseDClick(FForm->Overlay, Qt::LeftButton, {},
                     FForm->Overlay->mapFrom(FForm.get(), LogoCentre()));
  ASSERT_EQ(FModals.Shown().size(), 1);
  EXPECT_TRUE(FSeen.Open);

  // The logo's edges count as the logo.
  const QPoint corner = FForm->Logo->mapTo(FForm.get(), QPoint(0, 0));
  FModals.Expect(OnAdmin([](TfrmAdmin* AAdmin) { AAdmin->btnClose->click(); }));
  // The point at width and height from the logo's top-left is one past its last pixel in QRect
  // terms, and it still opens the screen.
  FForm->OverlayTap(corner + QPoint(FForm->Logo->width(), FForm->Logo->height()));
  EXPECT_EQ(FModals.Shown().size(), 2);
}

// Leaving the administration screen during an outage reloads once; nothing of the serving
// screen (minute duties, reconnection attempts, cards) runs while the screen is open.
TEST_F(AdminAccessTest, AdministrationDuringAnOutageHoldsEverythingAndReloadsOnce) {
  Start();
  // An unused port makes the time sync fail, which starts the reconnection timer.
  FConfig.SetServerPort(QString::number(UnusedLoopbackPort()));
  FSynchro.SetBaseURL();
  FForm->SyncServerTime();
  ASSERT_TRUE(FForm->ReconnectTimer->isActive());
  // The server is reachable again before the screen opens, so the reload after it succeeds.
  FConfig.SetServerPort(QString::number(FServer.Port()));
  FSynchro.SetBaseURL();
  const qsizetype before = Commands().size();
  qsizetype underAdmin = -1;
  FModals.Expect(OnAdmin([&](TfrmAdmin* AAdmin) {
    // While the screen is up, the clock moves and the minute, reconnection and card handlers are
    // called directly; every one must wait, so no command goes out.
    FClock.Set(At(2024, 5, 6, 11, 55));
    FForm->TimeDisplayTimerTimer();
    FForm->ReconnectTimerTimer();
    FForm->CardNumberReady(QStringLiteral("1000000001"));
    underAdmin = Commands().size() - before;
    AAdmin->btnClose->click();
  }));
  FForm->LogoDblClick();
  EXPECT_EQ(underAdmin, 0);
  // The card and the minute's duties follow, once each and after the reload.
  ASSERT_TRUE(ProcessEventsUntil([&] { return Commands().contains("customer"); }));
  // A short wait lets any duplicate command arrive before the counts are taken.
  QTest::qWait(50);
  const QStringList after = Commands().mid(before);
  EXPECT_EQ(after.mid(0, 3), (QStringList{"info", "canteens", "meals.menu"}));
  // A single canteens means the reconnection did not reload a second time.
  EXPECT_EQ(after.count("canteens"), 1);
  EXPECT_EQ(after.count("customer"), 1);
  EXPECT_FALSE(FForm->ConnectionLost());
}

TEST_F(AdminAccessTest, SingleTapOnTheNoticeOpensOnlyOnTheLogo) {
  Start();
  FForm->ShowNotice(QStringLiteral("CHYBA PRIPOJENIA..."));
  ASSERT_TRUE(FForm->Overlay->isVisible());
  const auto tap = [this](QPoint AInForm) {
    QTest::mouseClick(FForm->Overlay, Qt::LeftButton, {},
                      FForm->Overlay->mapFrom(FForm.get(), AInForm));
  };
  tap(QPoint(FForm->width() - 20, 300));
  // Waiting two double-click intervals keeps the next tap from pairing with this one into a double
  // click.
  QTest::qWait(2 * QApplication::doubleClickInterval());
  EXPECT_TRUE(FModals.Shown().isEmpty());

  FModals.Expect(OnAdmin([](TfrmAdmin* AAdmin) { AAdmin->btnClose->click(); }));
  tap(LogoCentre());
  // The single tap opens the screen from the event loop, so the test waits for it.
  EXPECT_TRUE(ProcessEventsUntil([this] { return !FModals.Shown().isEmpty(); }));
  EXPECT_TRUE(FSeen.Open);
  // Nothing more follows the one tap.
  QTest::qWait(2 * QApplication::doubleClickInterval());
  EXPECT_EQ(FModals.Shown().size(), 1);
}
