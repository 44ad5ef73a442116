/*
 * Checks TCustomer, which SetValues fills from nine server texts, plus SetCard, CopyFrom and
 * Clear. It also checks TInfo, which SetValues fills from the server's version, time and exchange
 * setting, passing the setting on to the global Config when one is set. The TInfo test points
 * Config at a local object and must reset it to nullptr afterwards.
 */
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/Globals.h"
#include "core/InfoClass.h"

#include <gtest/gtest.h>

namespace {

// Fills a diner with pid P1, name Jana, canteen K1, account type S and flags "True" and "1".
// ValidFrom is 2024-01-01 and ValidTo is empty, and the card is set separately.
void FillDiner(TCustomer& ACustomer) {
  ACustomer.SetValues(QStringLiteral("P1"), QStringLiteral("Jana"), QStringLiteral("K1"),
                      QStringLiteral("S"), QStringLiteral("True"), QStringLiteral("1"),
                      QStringLiteral("msg"), QStringLiteral("2024-01-01"), QString());
  ACustomer.SetCard(QStringLiteral("0001"));
}

TEST(Customer, SetValuesConvertsTheServerTexts) {
  TCustomer customer;
  FillDiner(customer);
  EXPECT_EQ(customer.Pid(), QStringLiteral("P1"));
  EXPECT_EQ(customer.Name(), QStringLiteral("Jana"));
  EXPECT_EQ(customer.Canteen(), QStringLiteral("K1"));
  EXPECT_EQ(customer.AccountType(), QStringLiteral("S"));
  EXPECT_TRUE(customer.OrderingSelf());
  // Only the word true counts, so "1" leaves OrderingOthers false.
  EXPECT_FALSE(customer.OrderingOthers()); // "1" is not true
  EXPECT_EQ(customer.ValidFrom(), TDateTime::FromDate(2024, 1, 1));
  EXPECT_TRUE(customer.ValidTo().IsNull());
  EXPECT_EQ(customer.DisplayName(true), QStringLiteral("Jana"));
  EXPECT_EQ(customer.DisplayName(false), QStringLiteral("P1"));
}

TEST(Customer, PublicMessageBecomesOneLine) {
  const struct {
    const char* Server;
    const char* Shown;
  } cases[] = {{"A\r\nB", "A B"}, {"A&#xD;\nB", "A B"},   {"A\nB", "A\nB"},
               {"A\rB", "A\rB"},  {"A&#xD;B", "A&#xD;B"}, {"1\r\n2&#xD;\n3", "1 2 3"}};
  for (const auto& c : cases) {
    TCustomer customer;
    customer.SetValues(QStringLiteral("P"), {}, {}, {}, {}, {}, QString::fromLatin1(c.Server), {},
                       {});
    EXPECT_EQ(customer.PublicMsg(), QString::fromLatin1(c.Shown)) << c.Server;
  }
}

// A pid of "unattached" in any letter case makes SetValues change nothing. An empty customer stays
// empty, and a filled one keeps its pid, name, canteen and flags.
TEST(Customer, UnattachedMeansNoDinerAndChangesNothing) {
  TCustomer empty;
  empty.Clear();
  empty.SetValues(QStringLiteral("unattached"), QStringLiteral("X"), {}, {}, QStringLiteral("true"),
                  {}, {}, QStringLiteral("2024-01-01"), {});
  EXPECT_TRUE(empty.Pid().isEmpty());
  EXPECT_TRUE(empty.Name().isEmpty());
  EXPECT_FALSE(empty.OrderingSelf());

  TCustomer diner;
  FillDiner(diner);
  diner.SetValues(QStringLiteral("UNATTACHED"), QStringLiteral("X"), QStringLiteral("K9"), {}, {},
                  {}, {}, {}, {});
  EXPECT_EQ(diner.Pid(), QStringLiteral("P1"));
  EXPECT_EQ(diner.Name(), QStringLiteral("Jana"));
  EXPECT_EQ(diner.Canteen(), QStringLiteral("K1"));
  EXPECT_TRUE(diner.OrderingSelf());
}

// CopyFrom takes the person's fields, including an empty card and both flags, but keeps the
// target's own canteen and account type; Clear resets the same person fields and likewise keeps
// those two.
TEST(Customer, CopyFromAndClearLeaveCanteenAndAccountType) {
  TCustomer source;
  FillDiner(source);
  source.SetCard(QString());
  TCustomer target;
  target.SetValues(QStringLiteral("P2"), QStringLiteral("Peter"), QStringLiteral("K2"),
                   QStringLiteral("T"), {}, QStringLiteral("true"), {}, {}, {});
  target.SetCard(QStringLiteral("9999"));
  target.CopyFrom(source);
  EXPECT_EQ(target.Pid(), QStringLiteral("P1"));
  EXPECT_EQ(target.Name(), QStringLiteral("Jana"));
  EXPECT_TRUE(target.Card().isEmpty());
  EXPECT_TRUE(target.OrderingSelf());
  EXPECT_FALSE(target.OrderingOthers());
  EXPECT_EQ(target.PublicMsg(), QStringLiteral("msg"));
  EXPECT_EQ(target.ValidFrom(), source.ValidFrom());
  EXPECT_EQ(target.Canteen(), QStringLiteral("K2"));
  EXPECT_EQ(target.AccountType(), QStringLiteral("T"));

  target.Clear();
  EXPECT_TRUE(target.Pid().isEmpty());
  EXPECT_TRUE(target.Name().isEmpty());
  EXPECT_TRUE(target.PublicMsg().isEmpty());
  EXPECT_FALSE(target.OrderingSelf());
  EXPECT_TRUE(target.ValidFrom().IsNull());
  EXPECT_EQ(target.Canteen(), QStringLiteral("K2"));
  EXPECT_EQ(target.AccountType(), QStringLiteral("T"));
}

// The server time is read as a REST date and time, and the third text sets ExchangeEnabled: "TRUE"
// turns it on and empty text turns it off. An unreadable time such as "noon" gives a null value.
TEST(Info, SetValuesPassesTheExchangeSettingToTheConfiguration) {
  TConfig config(QStringLiteral("/nonexistent/Zorbenu"));
  Config = &config;
  TInfo info;
  info.SetValues(QStringLiteral("2.1"), QStringLiteral("2024-01-31 11:45:07"),
                 QStringLiteral("TRUE"));
  EXPECT_EQ(info.ApiVersion(), QStringLiteral("2.1"));
  EXPECT_EQ(info.ServerDateTime(), TDateTime(TDateTime::FromDate(2024, 1, 31).Days() +
                                             TDateTime::FromTime(11, 45, 7).Days()));
  EXPECT_TRUE(config.ExchangeEnabled());

  info.SetValues(QStringLiteral("2.2"), QStringLiteral("noon"), QString());
  EXPECT_TRUE(info.ServerDateTime().IsNull());
  EXPECT_FALSE(config.ExchangeEnabled());
  Config = nullptr;
  // Without a configuration the record is still filled.
  info.SetValues(QStringLiteral("3"), {}, QStringLiteral("true"));
  EXPECT_EQ(info.ApiVersion(), QStringLiteral("3"));
}

} // namespace
