#include "MainFormFixture.h"

#include <atomic>

#include "core/LogUtils.h"
#include "platform/HttpClient.h"
#include "terminal/MealButton.h"
#include "terminal/Rectangle.h"

#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <memory>
#include <mutex>
#include <ostream>

static void PrintTo(const QString& AText, std::ostream* AStream) {
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

QString ReadFile(const QString& AFileName) {
  QFile file(AFileName);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Stands between the terminal and the test server and notes, for every request, which
// notice covered the screen while the terminal waited for the answer. The window is read
// from the server's thread while the UI thread is blocked in that very request.
class TNoticeWitness {
public:
  TNoticeWitness(const TfrmMain& AForm, int ATargetPort) {
    FFront.SetHandler([&AForm, ATargetPort, this](const TLoopbackRequest& ARequest) {
      const QString notice = AForm.Overlay->isHidden() ? QString() : AForm.lblNotice->text();
      {
        const std::lock_guard lock(FLock);
        FSeen.append(ARequest.Path.section(QLatin1Char('/'), -1) + QStringLiteral(": ") + notice);
      }
      THttpRequest forward;
      forward.Url = QStringLiteral("http://127.0.0.1:%1").arg(ATargetPort) + ARequest.Target;
      forward.FallbackCharset.clear();
      const THttpResult answer = THttpClient().Get(forward);
      TLoopbackReply reply;
      reply.Status = answer.Ok ? answer.Response.StatusCode : 502;
      reply.ContentType = answer.Response.ContentType.toUtf8();
      reply.Body = answer.Response.RawBytes;
      // A connection the terminal kept open would hold this server up when it stops.
      reply.Headers.append({QByteArray("Connection"), QByteArray("close")});
      return reply;
    });
  }
  int Port() const { return FFront.Port(); }
  // "command: notice" per request, oldest first; an empty notice means none was shown.
  QStringList Seen() const {
    const std::lock_guard lock(FLock);
    return FSeen;
  }

private:
  mutable std::mutex FLock;
  QStringList FSeen;
  TLoopbackServer FFront;
};

const QString ConnectionError = QStringLiteral("CHYBA PRIPOJENIA...");
const QString WaitingForConnection = QStringLiteral("ČAKÁ SA NA OBNOVENIE PRIPOJENIA...");
const QString Card = QStringLiteral("1000000001");
// After the server came back: the attempt under the waiting notice, then one full reload
// with the notice gone.
const QStringList ProbeAndReload = {QStringLiteral("info: ") + WaitingForConnection,
                                    "info: ", "canteens: ", "meals.menu: "};

} // namespace

class ConnectionTest : public MainFormTest {
protected:
  ConnectionTest() {
    SetMeals(
        {{QStringLiteral("RAN"), Monday, 420, 540}, {QStringLiteral("OBED"), Monday, 660, 870}});
  }

  void UsePort(const QString& APort) {
    FConfig.SetServerPort(APort);
    FSynchro.SetBaseURL();
  }
  void UsePort(int APort) { UsePort(QString::number(APort)); }
  void ServerDown() { UsePort(UnusedLoopbackPort()); }
  // The server answers again; what the terminal sends from now on is witnessed.
  void ServerUp() {
    FWitness = std::make_unique<TNoticeWitness>(*FForm, FServer.Port());
    UsePort(FWitness->Port());
  }
  QStringList Witnessed() const { return FWitness ? FWitness->Seen() : QStringList(); }

  bool NoticeShown() const { return !FForm->Overlay->isHidden(); }

  // Connected and serving: no notice, nothing waiting to retry, the meal strip loaded.
  void ExpectServing() const {
    EXPECT_FALSE(NoticeShown());
    EXPECT_TRUE(FForm->TopLayout->isEnabled());
    EXPECT_FALSE(FForm->ReconnectTimer->isActive());
    EXPECT_FALSE(FSynchro.IsConnectError());
    EXPECT_EQ(FForm->MealButtons().size(), 2);
    EXPECT_EQ(FForm->ActiveView(), TMainView::FoodOrdered);
    EXPECT_EQ(ActiveButtonNumber(), 2);
  }

  void ExpectConnectionLost() const {
    EXPECT_TRUE(NoticeShown());
    EXPECT_EQ(FForm->lblNotice->text(), ConnectionError);
    EXPECT_FALSE(FForm->TopLayout->isEnabled());
    EXPECT_TRUE(FForm->ReconnectTimer->isActive());
    EXPECT_EQ(FForm->ReconnectTimer->interval(), 2000);
  }

  std::unique_ptr<TNoticeWitness> FWitness;
};

// A terminal started while the server is down (refusing, or accepting and never answering)
// shows the connection notice, keeps trying every two seconds, and starts serving by itself
// once the server answers.
TEST_F(ConnectionTest, StartedWithoutServerRecoversWhenItAnswers) {
  struct TDeadServer {
    const char* Name;
    const char* ErrorCode;
  };
  for (const TDeadServer& dead : {TDeadServer{"refused", "(12029)"}, {"silent", "(12002)"}}) {
    SCOPED_TRACE(dead.Name);
    FForm.reset();
    FWitness.reset();
    ResetLogFileState();
    FConfig.SetDebugLog(true);
    OpenLogFile(FDir.filePath(QStringLiteral("terminal_") + QLatin1String(dead.Name)));
    const bool silent = QLatin1String(dead.Name) == QLatin1String("silent");
    TSilentListener listener;
    FSynchro.SetTimeoutMs(150);
    FConfig.SetServerPort(QString::number(silent ? listener.Port() : UnusedLoopbackPort()));

    Start();
    ExpectConnectionLost();
    EXPECT_TRUE(FForm->MealButtons().isEmpty());

    // Still down: another attempt, and the error notice again.
    FForm->ReconnectTimerTimer();
    ExpectConnectionLost();

    // The server comes up; the next tick of the real timer finds it.
    ServerUp();
    FForm->ReconnectTimer->setInterval(1);
    ASSERT_TRUE(ProcessEventsUntil([this] { return !NoticeShown(); }));
    FForm->ReconnectTimer->setInterval(2000);
    EXPECT_EQ(Witnessed(), ProbeAndReload);
    ExpectServing();

    const QString log = ReadFile(LogFileName());
    EXPECT_TRUE(log.contains(QStringLiteral("!!REST exception: ")));
    EXPECT_TRUE(log.contains(QLatin1String(dead.ErrorCode) + QStringLiteral(" \"info\"")))
        << log.toStdString();
    for (const char* line : {"BeginConnectError", "frmMain.ReconnectTimer event",
                             "frmMain.RESTRestoreConnection", "EndConnectError"})
      EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    FSynchro.SetTimeoutMs(10000);
  }
}

// The server goes away while serving: the notice comes up, cards are ignored while the
// connection is marked lost, and the attempt after the server is back reloads everything and
// returns to the ordered-food view.
TEST_F(ConnectionTest, LostDuringWorkIgnoresCardsUntilReconnected) {
  Start();
  ExpectServing();
  FForm->btnAmountReportClick();
  // A countdown running for another screen gives way to the notice.
  FForm->ProgressBar->show();
  FForm->lblTerminalCode->hide();
  FForm->ProgressBarUpdateTimer->start();

  ServerDown();
  FForm->CardNumberReady(Card);
  ExpectConnectionLost();
  EXPECT_TRUE(FSynchro.IsConnectError());
  EXPECT_TRUE(FForm->ProgressBar->isHidden());
  EXPECT_FALSE(FForm->lblTerminalCode->isHidden());
  EXPECT_FALSE(FForm->ProgressBarUpdateTimer->isActive());

  // Back on the network, but nothing has told the terminal yet: the card goes nowhere.
  ServerUp();
  FForm->CardNumberReady(Card);
  EXPECT_TRUE(Witnessed().isEmpty());
  ExpectConnectionLost();

  FForm->ReconnectTimerTimer();
  EXPECT_EQ(Witnessed(), ProbeAndReload);
  ExpectServing();

  FForm->CardNumberReady(Card);
  EXPECT_EQ(Witnessed().value(ProbeAndReload.size()), QStringLiteral("customer: "));
  EXPECT_EQ(LastParam(QStringLiteral("customer"), QStringLiteral("card")), Card);
}

// Any request that gets an answer while the connection is marked lost (here the clock's
// five-minute server time) restores it and reloads everything, without waiting for the
// reconnection timer: after that request's caller is done, never inside the request.
TEST_F(ConnectionTest, AnsweredRequestRestoresTheConnection) {
  Start();
  ServerDown();
  EXPECT_FALSE(FForm->SyncServerTime());
  ExpectConnectionLost();

  ServerUp();
  EXPECT_TRUE(FForm->SyncServerTime());
  EXPECT_EQ(Witnessed().size(), 1);
  ASSERT_TRUE(ProcessEventsUntil([this] { return Witnessed().size() == 4; }));
  QStringList expected = ProbeAndReload;
  expected[0] = QStringLiteral("info: ") + ConnectionError;
  EXPECT_EQ(Witnessed(), expected);
  ExpectServing();
}

// A failed attempt that is no connection error (here a server address the HTTP layer
// refuses) clears the connection-error flag and arms nothing by itself; the terminal keeps
// trying instead of leaving the waiting notice up for good.
TEST_F(ConnectionTest, AttemptFailingOtherwiseKeepsTrying) {
  ServerDown();
  Start();
  ExpectConnectionLost();

  UsePort(QStringLiteral("x"));
  FForm->ReconnectTimerTimer();
  EXPECT_FALSE(FSynchro.IsConnectError());
  ExpectConnectionLost();

  // No connection error is pending, so only an answered attempt ends the outage.
  ServerUp();
  FForm->ReconnectTimerTimer();
  EXPECT_EQ(Witnessed(), ProbeAndReload);
  ExpectServing();
}

// An asynchronous request that ran out of time makes the terminal check the server at once:
// it shows the waiting notice, asks, and reloads when the server answers.
TEST_F(ConnectionTest, AsyncTimeoutChecksTheServerAtOnce) {
  Start();
  ServerUp();
  FForm->RESTAsyncTimeout();
  EXPECT_EQ(Witnessed(), ProbeAndReload);
  ExpectServing();
}

// A failure that is no connection error during the start-up (a 503, a 500 with a page, an
// unreadable answer) must not leave the terminal on its connecting notice for good: it tries
// again every two seconds until the load succeeds.
TEST_F(ConnectionTest, FailedStartupLoadIsRetriedUntilItSucceeds) {
  for (const int status : {503, 500}) {
    SCOPED_TRACE(status);
    FForm.reset();
    std::atomic<int> refusals{2};
    FServer.SetHandler([this, status, &refusals](const TLoopbackRequest& ARequest) {
      TLoopbackReply reply;
      if (ARequest.Path.endsWith(QStringLiteral("/canteens")) && refusals.fetch_sub(1) > 0) {
        reply.Status = status;
        reply.ContentType = "text/html";
        reply.Body = "<html>Service Unavailable</html>";
        return reply;
      }
      reply.Body = Answer(ARequest.Path.section(QLatin1Char('/'), -1));
      return reply;
    });
    Start();
    EXPECT_TRUE(NoticeShown());
    EXPECT_TRUE(FForm->ReconnectTimer->isActive());
    EXPECT_TRUE(FForm->MealButtons().isEmpty());
    FForm->ReconnectTimerTimer();
    EXPECT_TRUE(FForm->ReconnectTimer->isActive());
    FForm->ReconnectTimerTimer();
    ExpectServing();
  }
}
