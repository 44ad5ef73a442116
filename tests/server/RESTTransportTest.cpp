#include "RESTFixture.h"

// The two commands that record something on the server never share a kept-alive connection,
// where the HTTP layer would resend them by itself after the connection failed.
TEST_F(TRESTFixture, HandOutsAndSalesGoOnConnectionsOfTheirOwn) {
  ServeXml("<success/>");
  Send("info");
  Send("order.deliver", {{"id", "4711"}});
  Send("customer", {{"card", "0012345678"}});
  Send("order.new", {{"date", "2024-05-10"},
                     {"pid", "P-17"},
                     {"canteen", "J1"},
                     {"meal", "OB"},
                     {"price", "3.50"}});
  Send("info");
  const QList<TLoopbackRequest> seen = FServer.Requests();
  ASSERT_EQ(seen.size(), 5);
  const int kept = seen[0].RemotePort;
  EXPECT_EQ(seen[2].RemotePort, kept);
  EXPECT_EQ(seen[4].RemotePort, kept);
  EXPECT_NE(seen[1].RemotePort, kept);
  EXPECT_NE(seen[3].RemotePort, kept);
  EXPECT_NE(seen[1].RemotePort, seen[3].RemotePort);
}

// A redirect comes from a proxy or a portal, never from the canteen service: it is the answer.
TEST_F(TRESTFixture, RedirectIsTheAnswerNotFollowed) {
  TLoopbackReply redirect;
  redirect.Status = 302;
  redirect.ContentType = "text/html";
  redirect.Headers = {{"Location", "/portal/login"}};
  redirect.Body = "<html>login</html>";
  FServer.SetReply(redirect);
  Send("order.deliver", {{"id", "4711"}});
  EXPECT_EQ(Status(), 302);
  EXPECT_EQ(FLast.StatusText, "Found");
  EXPECT_EQ(FServer.RequestCount(), 1);
}

TEST_F(TRESTFixture, OversizedAnswerFailsWithItsReasonReportedAndLogged) {
  FServer.SetReply(200, "application/xml", QByteArray(CanteenAnswerMaxBytes + 1, ' '));
  Send("info");
  EXPECT_EQ(Status(), 0);
  const QString reason =
      QStringLiteral("The server's answer is too large: more than %1 bytes (12184)")
          .arg(CanteenAnswerMaxBytes);
  // The caller shows the reason; the service itself opens nothing.
  EXPECT_TRUE(FMessages.isEmpty());
  EXPECT_EQ(FLast.ErrorMessage, reason);
  EXPECT_TRUE(LogText().contains("[info] " + reason)) << LogText().toStdString();
  EXPECT_FALSE(FModule->IsConnectError());
}
