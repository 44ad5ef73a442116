#include "RefServerFixture.h"

#include <QElapsedTimer>

TEST_F(RefServerTest, StatusFaultAnswersTheChosenStatusForAsManyRequests) {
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
  EXPECT_EQ(Answer->get_header_value("Content-Type"), "text/html");
  EXPECT_STREQ(ParseXml(Answer).document_element().name(), "info");
  ASSERT_EQ(Server.Get("/control/reset")->status, 200);
  EXPECT_EQ(Server.Food("info")->get_header_value("Content-Type"), "application/xml");
}

TEST_F(RefServerTest, SilentServerHoldsRequestsUntilReset) {
  ASSERT_EQ(Server.Get("/control/silence")->status, 200);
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
  EXPECT_GE(Timer.elapsed(), 200);
}

TEST_F(RefServerTest, ControlRejectsBadValuesAndRecordsRequests) {
  EXPECT_EQ(Server.Get("/control/status?code=42")->status, 400);
  EXPECT_EQ(Server.Get("/control/delay?ms=-5")->status, 400);
  EXPECT_EQ(Server.Get("/control/silence?count=0")->status, 400);
  EXPECT_EQ(Server.Get("/control/clock?set=tomorrow")->status, 400);
  EXPECT_EQ(Server.Get("/control/nothing")->status, 404);
  EXPECT_EQ(Server.Food("info")->status, 200); // none of them took effect

  ASSERT_EQ(Server.Get("/control/requests?clear=1")->status, 200);
  Server.Food("customer", {{"card", "1000000001"}});
  const auto Log = Server.Get("/control/requests");
  ASSERT_TRUE(Log);
  EXPECT_EQ(Log->body, "GET /velkor/food/customer?client=T01&pswd=zorbenu&card=1000000001"
                       "&_ver=1.00&_time=11_30_00.000\n");
}

TEST(RefServerControl, CanBeSwitchedOff) {
  TRefServer Server({"--no-control"});
  ASSERT_TRUE(Server.Started());
  EXPECT_EQ(Server.Get("/control/status?code=500")->status, 403);
  EXPECT_EQ(Server.Food("info")->status, 200);
}
