// Hand-outs and sales against the reference server under each fault of a hostile network,
// decided the way the terminal decides them: by their own answer, and when that tells
// nothing, by the diner's orders on the server. The decision must match the server's record.
#include "RefServerFixture.h"

#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "server/HandOutCheck.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// Points the terminal's global Config, Orders and Customer at objects this fixture owns, so the
// terminal's own module runs against this test's server. TearDown clears the globals again after
// the module is gone.
class RefServerHandOutTest : public RefServerTest {
protected:
  void SetUp() override {
    // The base check runs first, so a server that never started is reported before any
    // configuration is built against its port.
    RefServerTest::SetUp();
    FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("Zorbenu")));
    FConfig->SetTerminalCode(QStringLiteral("T01"));
    FConfig->SetTerminalPsw(QStringLiteral("zorbenu"));
    FConfig->SetServerIP(QStringLiteral("127.0.0.1"));
    // Server.Port() is the port the server printed at start-up, since it is launched with port 0
    // and chooses its own free port.
    FConfig->SetServerPort(QString::number(Server.Port()));
    Config = FConfig.get();
    Orders = &FOrders;
    Customer = &FCustomer;
    // The module is built only after the globals point at this fixture's objects, so SetBaseURL
    // can take this test's address and port from them.
    FModule = std::make_unique<TRESTSynchro>();
    FModule->SetBaseURL();
  }
  void TearDown() override {
    // The module is destroyed before the globals are cleared, so it never exists while they are
    // null.
    FModule.reset();
    Config = nullptr;
    Orders = nullptr;
    Customer = nullptr;
  }

  // The terminal's verdict: its own answer, or the diner's orders when that tells nothing.
  bool Decided(const TRESTResult& AResult, const THandOut& AHandOut) {
    switch (HandOutOutcome(AResult)) {
    case THandOutOutcome::Done:
      return true;
    case THandOutOutcome::Refused:
      return false;
    case THandOutOutcome::Unknown:
      break;
    }
    // The 10 s limit is well above the 700 ms used for the faulted request. Every fault is armed
    // with count=1, so by now it has been used up and this follow-up request reaches the server
    // normally.
    FModule->SetTimeoutMs(10000);
    // Orders points at FOrders, so it is emptied first and HandOutFound sees only what this
    // request loads.
    FOrders.Init();
    TRESTParams params;
    params.AddPair(QStringLiteral("pid"), AHandOut.Pid);
    EXPECT_TRUE(FModule->Request(QStringLiteral("orders.actual"), params).Ok());
    // HandOutFound compares the hand-out against the freshly loaded orders, and its result stands
    // in for the missing answer.
    return HandOutFound(AHandOut, FOrders);
  }

  // Counts requests of ACommand in the server's request log. The leading "/" and trailing "?" keep
  // one command from matching another: "/order.exchange?" does not match "/order.exchange.on?".
  // Each search restarts one character after the last hit, so each request counts once.
  int Sent(const std::string& ACommand) {
    const auto Log = Server.Get("/control/requests");
    int count = 0;
    for (std::size_t at = Log->body.find("/" + ACommand + "?"); at != std::string::npos;
         at = Log->body.find("/" + ACommand + "?", at + 1))
      ++count;
    return count;
  }

  QTemporaryDir FDir;
  std::unique_ptr<TConfig> FConfig;
  TOrders FOrders;
  TCustomer FCustomer;
  std::unique_ptr<TRESTSynchro> FModule;
};

// Control is the control path armed before the request, empty for no fault. Outcome is how the
// answer must be classified, and Delivered is what the server must record.
struct TFaultCase {
  const char* Control;
  THandOutOutcome Outcome;
  bool Delivered;
};

// Late past the time-out, cut off and dropped after the work: unknown, and found delivered.
// Closed before the work: unknown, and found not delivered. A portal page or a redirect in
// the server's place: refused, nothing delivered.
const TFaultCase Faults[] = {
    {"", THandOutOutcome::Done, true},
    {"/control/late?ms=1500&count=1", THandOutOutcome::Unknown, true},
    {"/control/cut?count=1", THandOutOutcome::Unknown, true},
    {"/control/drop?count=1", THandOutOutcome::Unknown, true},
    {"/control/close?count=1", THandOutOutcome::Unknown, false},
    {"/control/html?count=1", THandOutOutcome::Refused, false},
    {"/control/status?code=302&text=Found&count=1", THandOutOutcome::Refused, false},
};

} // namespace

TEST_F(RefServerHandOutTest, HandOutDecisionAgreesWithTheServerUnderEveryFault) {
  const char* const Pids[] = {"1001", "1002", "1003", "1006", "1008", "1009", "1010"};
  // Each fault is paired by index with a diner who has a lunch order today, so the two lists must
  // be the same length.
  ASSERT_EQ(std::size(Pids), std::size(Faults));
  int sent = 0;
  for (std::size_t i = 0; i < std::size(Faults); ++i) {
    const TFaultCase& Case = Faults[i];
    SCOPED_TRACE(Case.Control);
    // The order id is looked up before the fault is armed, so the lookup itself is never hit by
    // it.
    const std::string Id = OrderId(Pids[i], "O");
    ASSERT_FALSE(Id.empty()) << Pids[i];
    if (*Case.Control) {
      ASSERT_EQ(Server.Get(Case.Control)->status, 200);
    }
    // 700 ms is shorter than the late fault's 1500 ms delay, so that case times out on the
    // terminal while the server still finishes the hand-out.
    FModule->SetTimeoutMs(700);
    TRESTParams params;
    params.AddPair(QStringLiteral("id"), QString::fromStdString(Id));
    const TRESTResult result = FModule->Request(QStringLiteral("order.deliver"), params);
    EXPECT_EQ(HandOutOutcome(result), Case.Outcome) << result.ErrorMessage.toStdString();
    THandOut handOut;
    handOut.Command = QStringLiteral("order.deliver");
    handOut.OrderId = QString::fromStdString(Id);
    handOut.Pid = QString::fromUtf8(Pids[i]);
    const bool decided = Decided(result, handOut);
    // Any armed fault is cleared before the server's record is read. The expected request count
    // below keeps growing across cases, so the reset must leave the request log in place.
    ASSERT_EQ(Server.Get("/control/reset")->status, 200);
    const auto onServer = ParseXml(Server.Food("orders.actual", {{"pid", Pids[i]}}));
    bool delivered = false;
    for (const auto& Order : ItemsOf(onServer, "order"))
      if (FieldOf(Order, "id") == Id)
        delivered = FieldOf(Order, "delivered") == "true";
    EXPECT_EQ(delivered, Case.Delivered);
    EXPECT_EQ(decided, delivered);
    // Never sent twice by the library on its own.
    EXPECT_EQ(Sent("order.deliver"), ++sent);
  }
}

TEST_F(RefServerHandOutTest, SaleDecisionAgreesWithTheServerUnderEveryFault) {
  int sent = 0;
  int sold = 0;
  for (const TFaultCase& Case : Faults) {
    SCOPED_TRACE(Case.Control);
    // This snapshot of diner 1004's orders is taken before the sale, so any order in it cannot be
    // the one this request creates.
    const auto before = ParseXml(Server.Food("orders.actual", {{"pid", "1004"}}));
    if (*Case.Control) {
      ASSERT_EQ(Server.Get(Case.Control)->status, 200);
    }
    FModule->SetTimeoutMs(700);
    TRESTParams params;
    // The price 0.60 is water's full price for one dish of category F, number 1.
    for (const auto& [name, value] : {std::pair{"date", TestToday},
                                      {"pid", "1004"},
                                      {"card", "1000000004"},
                                      {"canteen", "01"},
                                      {"meal", "O"},
                                      {"price", "0.60"},
                                      {"pf", "1"},
                                      {"delivered", "true"}})
      params.AddPair(QString::fromUtf8(name), QString::fromUtf8(value));
    const TRESTResult result = FModule->Request(QStringLiteral("order.new"), params);
    EXPECT_EQ(HandOutOutcome(result), Case.Outcome) << result.ErrorMessage.toStdString();
    THandOut handOut;
    handOut.Command = QStringLiteral("order.new");
    handOut.Pid = QStringLiteral("1004");
    handOut.MealCode = QStringLiteral("O");
    handOut.Date = TDateTime::FromDate(2024, 5, 13);
    // Date, meal and FoodNumbers describe the sale so that HandOutFound can recognise a new order
    // like it among the diner's orders.
    handOut.FoodNumbers = {1};
    // The earlier sales of the same dishes are not this one.
    for (const auto& Order : ItemsOf(before, "order"))
      handOut.KnownIds.append(QString::fromStdString(FieldOf(Order, "id")));
    const bool decided = Decided(result, handOut);
    ASSERT_EQ(Server.Get("/control/reset")->status, 200);
    const std::size_t onServer =
        ItemsOf(ParseXml(Server.Food("orders.actual", {{"pid", "1004"}})), "order").size();
    // Diner 1004 starts with no orders, and each delivered case adds exactly one. After the cases
    // "", late, cut and drop, sold is 4, and it stays 4 for the rest.
    if (Case.Delivered)
      ++sold;
    EXPECT_EQ(onServer, static_cast<std::size_t>(sold));
    EXPECT_EQ(decided, Case.Delivered);
    EXPECT_EQ(Sent("order.new"), ++sent);
  }
}
