/*
 * Checks how the module builds and sends each request and what it hands back. It covers parameter
 * order and escaping, the password hidden in the log, the required-parameter checks, dispatch by
 * status and content type, and the connection-error state with its exception and restore
 * callbacks. Tests talk to the fixture's loopback server, or force failures through a silent
 * listener or an unused port. They then read the outgoing target, the log and the returned
 * TRESTResult.
 */
#include "RESTFixture.h"

#include "core/LogUtils.h"

namespace {
// Every query ends with this tail: the fixture clock's time of day, with underscores for colons
// and the milliseconds after a dot.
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
    // Each target is the service path, then food/ and the command, then client and pswd from the
    // configuration, then the caller's pairs in the order given, with _ver and _time last.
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
  // The fixed text check runs only when the configuration reports version 1.0.
  if (FConfig->AppVerMajor() == 1 && FConfig->AppVerMinor() == 0) {
    EXPECT_EQ(FModule->RESTClient().UserAgent, "ZORBENU 1.00");
  }
  FConfig->SetServerIP("canteen.example");
  FConfig->SetServerPort("443");
  FConfig->SetServerHTTPS(true);
  FModule->SetBaseURL();
  // With HTTPS on, the base URL uses https and keeps the port as given, even 443.
  EXPECT_EQ(FModule->RESTClient().BaseURL, "https://canteen.example:443/velkor");
}

// Values that would break a query apart are escaped; the log never shows the password.
TEST_F(TRESTFixture, ValuesAreEscapedAndThePasswordIsHiddenInTheLog) {
  ServeXml("<success/>");
  FConfig->SetTerminalPsw("a&b=c #+%\xc3\xa1");
  Send("customer", {{"card", "12 34"}});
  ASSERT_EQ(Status(), 200);
  // Each reserved character is percent-escaped, a space as %20 rather than +, and the two UTF-8
  // bytes become %C3%A1.
  EXPECT_TRUE(FServer.LastRequest().Query().startsWith(
      "client=T01&pswd=a%26b%3Dc%20%23%2B%25%C3%A1&card=12%2034&_ver="));
  const QString log = LogText();
  // The logged query shows *** in place of the password, while other values keep their escaped
  // form.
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
  // A required parameter that is absent or empty stops the request before sending: status stays 0
  // and the first such parameter is logged. The command name matches in any letter case.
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
  // The menu case also lacks meal, but only the first missing parameter is reported.
  EXPECT_FALSE(LogText().contains("!!Missing param meal"));
  EXPECT_EQ(FServer.RequestCount(), 0);
}

TEST_F(TRESTFixture, EmptyTerminalCodeBlocksCheckedCommandsOnly) {
  ServeXml("<success/>");
  // An empty terminal code fails the client check for canteens, while info and customer still go
  // out, so two requests reach the server.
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

// The module reads only what it can use and shows nothing: the caller gets the status and
// the server's text with the result.
TEST_F(TRESTFixture, AnswersAreDispatchedByStatusAndContentType) {
  const QByteArray canteens = "<canteens><canteen><code>J1</code></canteen></canteens>";
  struct TCase {
    int Status;
    QByteArray ContentType;
    int Canteens;
  };
  // Only a 200 with an XML content type fills the list, in any letter case and with or without a
  // charset. text/html and error statuses leave it empty, yet Content holds the body in every
  // case.
  const TCase cases[] = {
      {200, "application/xml; charset=utf-8", 1},
      {200, "APPLICATION/XML", 1},
      {200, "text/html", 0},
      {500, "application/xml", 0},
      {404, "application/xml", 0},
  };
  for (const TCase& c : cases) {
    // Parsed items add to what the list already holds, so it is emptied before each case.
    FCanteens.Init();
    FServer.SetReply(c.Status, c.ContentType, canteens);
    const TRESTResult result = FModule->Request("canteens", Params());
    EXPECT_EQ(result.StatusCode, c.Status);
    EXPECT_EQ(result.Content, QString::fromUtf8(canteens)) << c.Status;
    EXPECT_EQ(FCanteens.Count(), c.Canteens) << c.Status << " " << c.ContentType.constData();
  }
  EXPECT_TRUE(FMessages.isEmpty());
  EXPECT_TRUE(LogText().contains("!!Unsupported content type (RESTSynchro): text/html"));
}

TEST_F(TRESTFixture, ServerErrorTextIsHandedBackDecoded) {
  // The charset in the Content-Type decides how the error text in Content is decoded.
  FServer.SetReply(500, "text/plain; charset=windows-1250", "Chyba: \x9apatn\xe9 heslo");
  Send("info");
  EXPECT_EQ(Status(), 500);
  EXPECT_EQ(FLast.Content, QString::fromUtf8("Chyba: špatné heslo"));
  EXPECT_TRUE(FMessages.isEmpty());
}

// Each result is a value of its own: a later request does not change an earlier one.
TEST_F(TRESTFixture, ResultsAreValuesOfTheirOwnRequest) {
  FServer.SetReply(500, "text/plain", "Objednávka už bola vydaná.");
  const TRESTResult refused = FModule->Request("info", Params());
  FServer.SetReply(200, "application/xml", "<info><version>2</version></info>");
  const TRESTResult answered = FModule->Request("info", Params());
  // The refused result keeps its own status, text and command after the later request.
  EXPECT_EQ(refused.StatusCode, 500);
  EXPECT_EQ(refused.Content, QString::fromUtf8("Objednávka už bola vydaná."));
  EXPECT_EQ(refused.Command, "info");
  EXPECT_EQ(answered.StatusCode, 200);
  EXPECT_EQ(FInfo.ApiVersion(), "2");
}

TEST_F(TRESTFixture, TimeOutSetsTheConnectionErrorAndTheNextAnswerRestoresIt) {
  TSilentListener silent;
  UseServer(silent.BaseUrl());
  // A listener that never answers, together with a 150 ms timeout, makes the send fail with status
  // 0. The exception callback runs once with AConnectError true, the command as its text and a
  // message ending in 12002.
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
  // The failure is logged twice: once as an execute error, and once indented with the command in
  // brackets.
  EXPECT_TRUE(log.contains("  [info] " + failure + "\r\n"));

  EXPECT_TRUE(FLast.ConnectError);
  EXPECT_EQ(FLast.Failure, TRESTFailure::Transport);

  // Any answer after the outage restores the connection; it is still its request's answer.
  UseServer(FServer.BaseUrl());
  ServeXml("<canteens><canteen><code>J1</code></canteen></canteens>");
  Send("canteens");
  EXPECT_EQ(Status(), 200);
  EXPECT_TRUE(FLast.Restored);
  EXPECT_FALSE(FModule->IsConnectError());
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(FCanteens.Count(), 1);

  // A later answer does not restore again, and the list grows to 2 because items add up.
  Send("canteens");
  EXPECT_FALSE(FLast.Restored);
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(FCanteens.Count(), 2);
}

TEST_F(TRESTFixture, RefusedConnectionIsAConnectionErrorOtherFailuresAreNot) {
  QList<bool> exceptions;
  FModule->SetOnException([&](const EZorbenuError&, const QString&, bool AConnectError) {
    exceptions.append(AConnectError);
  });
  // A refused port (12029) is a connection error. A host with a space fails without being one, so
  // the callback sees true, then false.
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

TEST_F(TRESTFixture, WithoutAnExceptionHandlerTheFailureIsOnlyReported) {
  UseServer(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  // With no exception callback set, the failure shows only in the result: status 0, the error text
  // and the connect flag, with no message shown.
  Send("info");
  EXPECT_TRUE(FMessages.isEmpty());
  EXPECT_EQ(FLast.StatusCode, 0);
  EXPECT_EQ(FLast.ErrorMessage, "Connection refused (12029)");
  EXPECT_TRUE(FLast.ConnectError);
}

// The restore event only announces the restored connection; the answer that restored it is
// read and handed to the request that got it.
TEST_F(TRESTFixture, AnswerThatRestoresTheConnectionBelongsToItsRequest) {
  UseServer(QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
  FModule->SetOnException([](const EZorbenuError&, const QString&, bool) {});
  Send("info");
  ASSERT_TRUE(FModule->IsConnectError());

  UseServer(FServer.BaseUrl());
  FServer.SetReply(500, "text/plain", "Objednávka už bola vydaná.");
  int restored = 0;
  FModule->SetOnRestoreConnection([&] { ++restored; });
  // The restoring request is sent once, and its 500 answer with its text is what Send gets.
  Send("order.deliver", {{"id", "O1"}});
  EXPECT_EQ(restored, 1);
  EXPECT_EQ(FServer.RequestCount(), 1);
  EXPECT_EQ(Status(), 500);
  EXPECT_TRUE(FLast.Restored);
  EXPECT_EQ(FLast.Content, QString::fromUtf8("Objednávka už bola vydaná."));
  EXPECT_FALSE(FModule->IsConnectError());
}

TEST_F(TRESTFixture, ConnectionFailureIsLoggedEvenWithTheLogClosedAndDebugOff) {
  FConfig->SetDebugLog(false);
  CloseLogFile();
  // CheckConnectError writes to the log file even while it is closed and debug logging is off, and
  // it leaves the log closed. Here 12029 sets the state, while 12030 clears it.
  FModule->CheckConnectError(EZorbenuError("Connection refused (12029)"), "canteens");
  EXPECT_TRUE(FModule->IsConnectError());
  EXPECT_FALSE(LogFileOpen());
  EXPECT_TRUE(LogText().contains("[canteens] Connection refused (12029)"));
  FModule->CheckConnectError(EZorbenuError("Whatever (12030)"), "");
  EXPECT_FALSE(FModule->IsConnectError());
  // With an empty command, the text is logged indented and without brackets.
  EXPECT_TRUE(LogText().contains("  Whatever (12030)\r\n"));
}
