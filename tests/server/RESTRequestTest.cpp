#include "RESTFixture.h"

#include "core/LogUtils.h"

namespace {
const QString Tail = QStringLiteral("&_time=14_15_09.123");
}

TEST_F(TRESTFixture, EachCommandGoesOutWithItsParametersInOrder) {
  ServeXml("<success/>");
  const QString creds = QStringLiteral("client=T01&pswd=heslo");
  const QString ver = QStringLiteral("&_ver=") + FConfig->AppVerStr() + Tail;
  struct TCase {
    QString Command;
    QList<QPair<QString, QString>> Params;
    QString Query;
  };
  const TCase cases[] = {
      {"info", {}, creds},
      {"canteens", {}, creds},
      {"customer", {{"card", "0012345678"}}, creds + "&card=0012345678"},
      {"customer", {{"pid", "P-17"}}, creds + "&pid=P-17"},
      {"meals.menu", {{"canteen", "J1"}}, creds + "&canteen=J1"},
      {"orders.actual", {{"pid", "P-17"}}, creds + "&pid=P-17"},
      {"menu",
       {{"canteen", "J1"}, {"meal", "OB"}, {"date", "2024-05-10"}, {"pid", "P-17"}},
       creds + "&canteen=J1&meal=OB&date=2024-05-10&pid=P-17"},
      {"remains",
       {{"canteen", "J1"}, {"meal", "OB"}, {"date", "2024-05-10"}},
       creds + "&canteen=J1&meal=OB&date=2024-05-10"},
      {"order.new",
       {{"date", "2024-05-10"},
        {"pid", "P-17"},
        {"card", "0012345678"},
        {"canteen", "J1"},
        {"meal", "OB"},
        {"price", "3.50"},
        {"pa", "2"},
        {"pc", "1"},
        {"delivered", "true"}},
       creds + "&date=2024-05-10&pid=P-17&card=0012345678&canteen=J1&meal=OB&price=3.50&pa=2&pc=1"
               "&delivered=true"},
      {"order.deliver", {{"id", "4711"}}, creds + "&id=4711"},
  };
  for (const TCase& c : cases) {
    Send(c.Command, c.Params);
    EXPECT_EQ(Status(), 200) << c.Command.toStdString();
    EXPECT_EQ(FServer.LastRequest().Target, "/velkor/food/" + c.Command + "?" + c.Query + ver);
  }
  const TLoopbackRequest last = FServer.LastRequest();
  EXPECT_EQ(last.Header("User-Agent"), "ZORBENU " + FConfig->AppVerStr());
  EXPECT_EQ(last.Header("Accept"),
            "application/xml, image/png, text/html, application/json, text/plain, */*");
  EXPECT_EQ(last.Header("Accept-Charset"), "UTF-8, *;q=0.8");
}

TEST_F(TRESTFixture, VersionTextAndBaseUrlFollowTheConfiguration) {
  EXPECT_EQ(FModule->RESTClient().UserAgent, "ZORBENU " + FConfig->AppVerStr());
  if (FConfig->AppVerMajor() == 1 && FConfig->AppVerMinor() == 0) {
    EXPECT_EQ(FModule->RESTClient().UserAgent, "ZORBENU 1.00");
  }
  FConfig->SetServerIP("canteen.example");
  FConfig->SetServerPort("443");
  FConfig->SetServerHTTPS(true);
  FModule->SetBaseURL();
  EXPECT_EQ(FModule->RESTClient().BaseURL, "https://canteen.example:443/velkor");
}

// Values that would break a query apart are escaped; the log never shows the password.
TEST_F(TRESTFixture, ValuesAreEscapedAndThePasswordIsHiddenInTheLog) {
  ServeXml("<success/>");
  FConfig->SetTerminalPsw("a&b=c #+%\xc3\xa1");
  Send("customer", {{"card", "12 34"}});
  ASSERT_EQ(Status(), 200);
  EXPECT_TRUE(FServer.LastRequest().Query().startsWith(
      "client=T01&pswd=a%26b%3Dc%20%23%2B%25%C3%A1&card=12%2034&_ver="));
  const QString log = LogText();
  EXPECT_TRUE(
      log.contains("RESTRequest.PrepareQuery: food/customer?client=T01&pswd=***&card=12%2034"
                   "&_ver=" +
                   FConfig->AppVerStr() + Tail))
      << log.toStdString();
  EXPECT_FALSE(log.contains("a%26b"));
}

TEST_F(TRESTFixture, MissingOrEmptyRequiredParametersStopTheRequest) {
  ServeXml("<success/>");
  struct TCase {
    QString Command;
    QList<QPair<QString, QString>> Params;
    QString Logged;
  };
  const TCase cases[] = {
      {"orders.actual", {}, "!!Missing param pid for request RESTSynchro.food/orders.actual"},
      {"ORDERS.ACTUAL", {}, "!!Missing param pid for request RESTSynchro.food/ORDERS.ACTUAL"},
      // Only the first missing one is reported.
      {"menu", {{"canteen", "J1"}}, "!!Missing param date for request RESTSynchro.food/menu"},
      {"order.deliver",
       {{"id", ""}},
       "!!Empty param id for request RESTSynchro.food/order.deliver"},
  };
  for (const TCase& c : cases) {
    Send(c.Command, c.Params);
    EXPECT_EQ(Status(), 0) << c.Command.toStdString();
    EXPECT_TRUE(LogText().contains(c.Logged)) << c.Logged.toStdString();
  }
  EXPECT_FALSE(LogText().contains("!!Missing param meal"));
  EXPECT_EQ(FServer.RequestCount(), 0);
}

TEST_F(TRESTFixture, EmptyTerminalCodeBlocksCheckedCommandsOnly) {
  ServeXml("<success/>");
  FConfig->SetTerminalCode("");
  Send("canteens");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(LogText().contains("!!Empty param client for request RESTSynchro.food/canteens"));
  Send("info");
  EXPECT_EQ(Status(), 200);
  Send("customer", {{"card", "1"}});
  EXPECT_EQ(Status(), 200);
  EXPECT_EQ(FServer.RequestCount(), 2);
}

TEST_F(TRESTFixture, AnswersAreDispatchedByStatusAndContentType) {
  const QByteArray canteens = "<canteens><canteen><code>J1</code></canteen></canteens>";
  struct TCase {
    int Status;
    QByteArray ContentType;
    bool ShowError;
    int Canteens;
    int Messages;
  };
  const TCase cases[] = {
      {200, "application/xml; charset=utf-8", true, 1, 0},
      {200, "APPLICATION/XML", true, 1, 0},
      {200, "text/html", true, 0, 0},
      {500, "application/xml", true, 0, 1},
      {500, "application/xml", false, 0, 0},
      {404, "application/xml", true, 0, 0},
  };
  for (const TCase& c : cases) {
    FCanteens.Init();
    FMessages.clear();
    FServer.SetReply(c.Status, c.ContentType, canteens);
    FModule->Request("canteens", Params(), c.ShowError);
    EXPECT_EQ(Status(), c.Status);
    EXPECT_EQ(FCanteens.Count(), c.Canteens) << c.Status << " " << c.ContentType.constData();
    ASSERT_EQ(FMessages.size(), c.Messages) << c.Status;
    if (c.Messages) {
      EXPECT_EQ(FMessages[0].Text, QString::fromUtf8(canteens));
      EXPECT_EQ(FMessages[0].Kind, TMsgDlgKind::mkWarning);
    }
  }
  EXPECT_TRUE(LogText().contains("!!Unsupported content type (RESTSynchro): text/html"));
}

TEST_F(TRESTFixture, ServerErrorTextIsShownDecoded) {
  FServer.SetReply(500, "text/plain; charset=windows-1250", "Chyba: \x9apatn\xe9 heslo");
  Send("info");
  EXPECT_EQ(Status(), 500);
  ASSERT_EQ(FMessages.size(), 1);
  EXPECT_EQ(FMessages[0].Text, QString::fromUtf8("Chyba: špatné heslo"));
}

TEST_F(TRESTFixture, TimeOutSetsTheConnectionErrorAndTheNextAnswerRestoresIt) {
  TSilentListener silent;
  UseServer(silent.BaseUrl());
  FModule->SetTimeoutMs(150);
  QList<bool> exceptions;
  QString failedCommand, failure;
  int restored = 0;
  FModule->SetOnException([&](const EZorbenuError& E, const QString& AText, bool AConnectError) {
    exceptions.append(AConnectError);
    failedCommand = AText;
    failure = E.Message();
  });
  FModule->SetOnRestoreConnection([&] { ++restored; });

  Send("info");
  EXPECT_EQ(Status(), 0);
  EXPECT_TRUE(FModule->IsConnectError());
  EXPECT_EQ(exceptions, QList<bool>{true});
  EXPECT_EQ(failedCommand, "info");
  EXPECT_TRUE(failure.endsWith("(12002)")) << failure.toStdString();
  const QString log = LogText();
  EXPECT_TRUE(log.contains("!!RESTSynchro Execute error: " + failure));
  EXPECT_TRUE(log.contains("  [info] " + failure + "\r\n"));

  // Any answer after the outage restores the connection and is not processed.
  UseServer(FServer.BaseUrl());
  ServeXml("<canteens><canteen><code>J1</code></canteen></canteens>");
  Send("canteens");
  EXPECT_EQ(Status(), 200);
  EXPECT_FALSE(FModule->IsConnectError());
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(FCanteens.Count(), 0);

  Send("canteens");
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(FCanteens.Count(), 1);
}

TEST_F(TRESTFixture, RefusedConnectionIsAConnectionErrorOtherFailuresAreNot) {
  QList<bool> exceptions;
  FModule->SetOnException([&](const EZorbenuError&, const QString&, bool AConnectError) {
    exceptions.append(AConnectError);
  });
  UseServer(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  Send("info");
  EXPECT_TRUE(FModule->IsConnectError());
  EXPECT_TRUE(LogText().contains("[info] Connection refused (12029)"));

  // A server address that is no URL fails without being a connection error.
  FConfig->SetServerIP("bad host");
  FModule->SetBaseURL();
  Send("info");
  EXPECT_FALSE(FModule->IsConnectError());
  EXPECT_EQ(exceptions, (QList<bool>{true, false}));
}

TEST_F(TRESTFixture, WithoutAnExceptionHandlerTheFailureIsShownAsANotice) {
  UseServer(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  Send("info");
  ASSERT_EQ(FMessages.size(), 1);
  EXPECT_EQ(FMessages[0].Text, "Connection refused (12029)");
  EXPECT_EQ(FMessages[0].Kind, TMsgDlgKind::mkInfo);
}

// The supervision reloads everything from inside the restore event, through the module
// whose request is still completing.
TEST_F(TRESTFixture, RestoreHandlerMaySendRequestsThroughTheSameModule) {
  UseServer(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  FModule->SetOnException([](const EZorbenuError&, const QString&, bool) {});
  Send("info");
  ASSERT_TRUE(FModule->IsConnectError());

  UseServer(FServer.BaseUrl());
  FServer.SetHandler([](const TLoopbackRequest& ARequest) {
    TLoopbackReply reply;
    reply.Body = ARequest.Path.endsWith("/canteens")
                     ? "<canteens><canteen><code>J1</code></canteen></canteens>"
                     : "<info><version>2</version></info>";
    return reply;
  });
  FModule->SetOnRestoreConnection([&] {
    FCanteens.Init();
    Send("canteens");
  });
  Send("info");
  EXPECT_EQ(FServer.RequestCount(), 2);
  EXPECT_EQ(FCanteens.Count(), 1);
  EXPECT_EQ(Status(), 200);
  EXPECT_FALSE(FModule->IsConnectError());
  // The answer that restored the connection was not read.
  EXPECT_EQ(FInfo.ApiVersion(), "");
}

TEST_F(TRESTFixture, ConnectionFailureIsLoggedEvenWithTheLogClosedAndDebugOff) {
  FConfig->SetDebugLog(false);
  CloseLogFile();
  FModule->CheckConnectError(EZorbenuError("Connection refused (12029)"), "canteens");
  EXPECT_TRUE(FModule->IsConnectError());
  EXPECT_FALSE(LogFileOpen());
  EXPECT_TRUE(LogText().contains("[canteens] Connection refused (12029)"));
  FModule->CheckConnectError(EZorbenuError("Whatever (12030)"), "");
  EXPECT_FALSE(FModule->IsConnectError());
  EXPECT_TRUE(LogText().contains("  Whatever (12030)\r\n"));
}
