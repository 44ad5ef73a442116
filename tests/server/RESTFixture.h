#pragma once

#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/MessageHook.h"
#include "server/RESTSynchroModule.h"
#include "support/LoopbackServer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

struct TShownMessage {
  QString Text;
  TMsgDlgKind Kind;
};

// A canteen service module talking to a loopback server, with the program-wide records and
// lists in place, a stopped clock (10 May 2024, 14:15:09.123), debug logging into a
// temporary folder and the messages the module shows collected.
class TRESTFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Every request is answered with status 200 and this XML body.
  void ServeXml(const QByteArray& ABody) { FServer.SetReply(200, "application/xml", ABody); }
  // Credentials only, as a fresh parameter list holds them.
  TRESTParams Params(const QList<QPair<QString, QString>>& AExtra = {}) const;
  void Send(const QString& ACommand, const QList<QPair<QString, QString>>& AExtra = {});
  int Status() const { return FLast.StatusCode; }
  // Everything logged since the test began.
  QString LogText() const;
  // Points the module at AUrl ("http://127.0.0.1:<port>").
  void UseServer(const QString& AUrl);

  QTemporaryDir FDir;
  TManualClock FClock;
  std::unique_ptr<TClockOverride> FClockOverride;
  std::unique_ptr<TConfig> FConfig;
  TInfo FInfo;
  TCustomer FCustomer;
  TCanteens FCanteens;
  TMeals FMeals;
  TFoodRemains FRemains;
  TOrders FOrders;
  std::unique_ptr<TFoodMenu> FMenu;
  QList<TShownMessage> FMessages;
  TLoopbackServer FServer;
  std::unique_ptr<TRESTSynchro> FModule;
  // What the last Send got back.
  TRESTResult FLast;
};
