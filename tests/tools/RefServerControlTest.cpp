/*
 * Checks the reference server's /control endpoints, which inject faults into later service
 * requests: a chosen status, a changed content type, silence, delay, and answers that are late,
 * cut, dropped, closed or replaced by an HTML page. A fault can be limited by a count or to one
 * command, and otherwise lasts until /control/reset. The endpoints also keep a request log, and
 * --no-control switches them off. RawExchange talks over a plain socket so that a cut or missing
 * answer is seen byte for byte, not turned into a client error.
 */
#include "RefServerFixture.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Everything the server sends back for one request until it closes the connection, bytes
// as they came, so that a cut or missing answer shows as it is.
std::string RawExchange(int APort, const std::string& ATarget) {
  const int Fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in Address{};
  Address.sin_family = AF_INET;
  Address.sin_port = htons(static_cast<uint16_t>(APort));
  Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The 10-second receive limit keeps a silent server from hanging the test: recv then fails and
  // the loop ends.
  const timeval Limit{10, 0};
  setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &Limit, sizeof Limit);
  std::string Received;
  if (connect(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0) {
    const std::string Request =
        "GET " + ATarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a connection already closed by the server into an error return instead of
    // a SIGPIPE that would end the test process.
    send(Fd, Request.data(), Request.size(), MSG_NOSIGNAL);
    char Buffer[4096];
    ssize_t Got = 0;
    while ((Got = recv(Fd, Buffer, sizeof Buffer, 0)) > 0)
      Received.append(Buffer, static_cast<std::size_t>(Got));
  }
  close(Fd);
  return Received;
}

} // namespace

TEST_F(RefServerTest, StatusFaultAnswersTheChosenStatusForAsManyRequests) {
  // The text parameter is percent-encoded UTF-8 and comes back as the refusal text. count=2
  // refuses exactly two requests, so the third gets 200.
  ASSERT_EQ(Server.Get("/control/status?code=500&text=%C3%9Adr%C5%BEba&count=2")->status, 200);
  EXPECT_TRUE(Refused(Server.Food("info"), "Údržba"));
  EXPECT_TRUE(Refused(Server.Food("customer", {{"card", "1000000001"}}), "Údržba"));
  EXPECT_EQ(Server.Food("info")->status, 200);

  ASSERT_EQ(Server.Get("/control/status?code=404")->status, 200);
  EXPECT_EQ(Server.Food("info")->status, 404);
  EXPECT_EQ(Server.Food("info")->status, 404); // without a count: until reset
  ASSERT_EQ(Server.Get("/control/reset")->status, 200);
  EXPECT_EQ(Server.Food("info")->status, 200);
}

TEST_F(RefServerTest, ContentTypeFaultKeepsTheBody) {
  ASSERT_EQ(Server.Get("/control/contenttype?type=text/html")->status, 200);
  const auto Answer = Server.Food("info");
  ASSERT_TRUE(Answer);
  EXPECT_EQ(Answer->status, 200);
  // Only the header changes; the body still parses as the info document.
  EXPECT_EQ(Answer->get_header_value("Content-Type"), "text/html");
  EXPECT_STREQ(ParseXml(Answer).document_element().name(), "info");
  ASSERT_EQ(Server.Get("/control/reset")->status, 200);
  EXPECT_EQ(Server.Food("info")->get_header_value("Content-Type"), "application/xml");
}

TEST_F(RefServerTest, SilentServerHoldsRequestsUntilReset) {
  ASSERT_EQ(Server.Get("/control/silence")->status, 200);
  // A separate client with a 300 ms read limit (0 s, 300000 µs) gets no answer, so Get returns an
  // empty result.
  httplib::Client Impatient("127.0.0.1", Server.Port());
  Impatient.set_read_timeout(0, 300000);
  EXPECT_FALSE(Impatient.Get(ServicePath("food", "info", {}, "T01", "zorbenu")));
  // The control endpoint itself keeps answering.
  ASSERT_EQ(Server.Get("/control/reset")->status, 200);
  EXPECT_EQ(Server.Food("info")->status, 200);
}

TEST_F(RefServerTest, DelayFaultAnswersLate) {
  ASSERT_EQ(Server.Get("/control/delay?ms=200&count=1")->status, 200);
  QElapsedTimer Timer;
  Timer.start();
  EXPECT_EQ(Server.Food("info")->status, 200);
  // The 200 ms delay applies once, and the answer still arrives whole.
  EXPECT_GE(Timer.elapsed(), 200);
}

TEST_F(RefServerTest, ControlRejectsBadValuesAndRecordsRequests) {
  // A status outside the accepted codes, a negative delay, a zero count, late without ms, a
  // non-numeric count and an unreadable clock are each rejected with 400.
  EXPECT_EQ(Server.Get("/control/status?code=42")->status, 400);
  EXPECT_EQ(Server.Get("/control/delay?ms=-5")->status, 400);
  EXPECT_EQ(Server.Get("/control/silence?count=0")->status, 400);
  EXPECT_EQ(Server.Get("/control/late")->status, 400);
  EXPECT_EQ(Server.Get("/control/drop?count=x")->status, 400);
  EXPECT_EQ(Server.Get("/control/clock?set=tomorrow")->status, 400);
  EXPECT_EQ(Server.Get("/control/nothing")->status, 404);
  EXPECT_EQ(Server.Food("info")->status, 200); // none of them took effect

  ASSERT_EQ(Server.Get("/control/requests?clear=1")->status, 200);
  Server.Food("customer", {{"card", "1000000001"}});
  const auto Log = Server.Get("/control/requests");
  ASSERT_TRUE(Log);
  // The log holds only the one service request, recorded as sent, including the _ver and _time
  // that Food adds. Neither the clearing nor the reading control request appears in it.
  EXPECT_EQ(Log->body, "GET /velkor/food/customer?client=T01&pswd=zorbenu&card=1000000001"
                       "&_ver=1.00&_time=11_30_00.000\n");
}

TEST(RefServerControl, CanBeSwitchedOff) {
  TRefServer Server({"--no-control"});
  ASSERT_TRUE(Server.Started());
  // With control off, control paths answer 403 while the service works normally.
  EXPECT_EQ(Server.Get("/control/status?code=500")->status, 403);
  EXPECT_EQ(Server.Food("info")->status, 200);
}

// What a hand-out meets on a hostile network, and whether the server recorded it: the
// terminal's side must come to agree with the last column.
TEST_F(RefServerTest, BreakingFaultsAnswerAsToldAndDoTheWorkOnlyWhenTheySaySo) {
  // Whole is a full answer, Half a body cut to half its Content-Length, Nothing an empty exchange,
  // and Portal an HTML page in place of the answer. Delivered is whether the server recorded the
  // hand-out anyway.
  enum TGot { Whole, Half, Nothing, Portal };
  struct TCase {
    const char* Control;
    const char* Pid;
    TGot Got;
    bool Delivered;
  };
  const TCase Cases[] = {
      {"/control/late?ms=300&count=1", "1001", Whole, true},
      {"/control/cut?count=1", "1002", Half, true},
      {"/control/drop?count=1", "1003", Nothing, true},
      {"/control/close?count=1", "1006", Nothing, false},
      {"/control/html?count=1", "1008", Portal, false},
  };
  // Returns the delivered flag of the diner's lunch order for today, or false when there is no
  // such order.
  auto Delivered = [this](const std::string& APid) {
    for (const auto& Order :
         ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", APid}})), "order"))
      if (FieldOf(Order, "pid") == APid && FieldOf(Order, "mealCode") == "O" &&
          FieldOf(Order, "date") == TestToday)
        return FieldOf(Order, "delivered") == "true";
    return false;
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Control);
    // Each case uses a different diner's order, so one case's hand-out cannot affect the next.
    const std::string Id = OrderId(Case.Pid, "O");
    ASSERT_FALSE(Id.empty());
    ASSERT_EQ(Server.Get(Case.Control)->status, 200);
    QElapsedTimer Timer;
    Timer.start();
    const std::string Got = RawExchange(
        Server.Port(), ServicePath("food", "order.deliver", {{"id", Id}}, "T01", "zorbenu"));
    const std::size_t BodyStart = Got.find("\r\n\r\n");
    const std::string Body = BodyStart == std::string::npos ? "" : Got.substr(BodyStart + 4);
    switch (Case.Got) {
    case Whole:
      EXPECT_GE(Timer.elapsed(), 300);
      EXPECT_EQ(Got.rfind("HTTP/1.1 200 ", 0), 0u) << Got;
      EXPECT_NE(Body.find("<success"), std::string::npos) << Got;
      break;
    case Half: {
      EXPECT_EQ(Got.rfind("HTTP/1.1 200 ", 0), 0u) << Got;
      // Reads the declared length after the header name; with 101 declared, the body must be 50
      // bytes (integer half).
      const std::size_t Length = std::stoul(Got.substr(Got.find("Content-Length: ") + 16));
      EXPECT_EQ(Body.size(), Length / 2) << Got;
      EXPECT_GT(Body.size(), 0u);
      break;
    }
    case Nothing:
      EXPECT_EQ(Got, "");
      break;
    case Portal:
      EXPECT_EQ(Got.rfind("HTTP/1.1 200 ", 0), 0u) << Got;
      EXPECT_NE(Got.find("Content-Type: text/html"), std::string::npos) << Got;
      EXPECT_NE(Body.find("<html>"), std::string::npos) << Got;
      break;
    }
    EXPECT_EQ(Delivered(Case.Pid), Case.Delivered);
    // Each fault was used up by its one request.
    EXPECT_EQ(Server.Food("info")->status, 200);
  }
}

TEST_F(RefServerTest, FaultLimitedToOneCommandLeavesTheOthersAlone) {
  ASSERT_EQ(Server.Get("/control/drop?count=1&command=order.deliver")->status, 200);
  // The command filter matches without regard to case: "Customer" catches the customer command.
  ASSERT_EQ(Server.Get("/control/status?code=503&command=Customer")->status, 200);
  EXPECT_EQ(Server.Food("info")->status, 200);
  EXPECT_EQ(Server.Food("orders.actual", {{"pid", "1001"}})->status, 200);
  EXPECT_EQ(Server.Food("customer", {{"card", "1000000001"}})->status, 503);
  const std::string Id = OrderId("1001", "O");
  // The dropped answer gives no result, yet the hand-out was made, as the repeated request's
  // refusal shows.
  EXPECT_FALSE(Server.Food("order.deliver", {{"id", Id}}));
  EXPECT_TRUE(Refused(Server.Food("order.deliver", {{"id", Id}}), "už bola vydaná"));
  EXPECT_EQ(Server.Food("customer", {{"card", "1000000001"}})->status, 503); // until reset
}
