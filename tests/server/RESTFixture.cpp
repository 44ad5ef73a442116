/*
 * Builds and tears down the request fixture. It sets a stopped clock, a configuration inside a
 * temporary folder, the program-wide record and list pointers aimed at fixture members, a fresh
 * log file and a message hook. It then creates the module and points it at the loopback server.
 * Send turns name and value pairs into a parameter list and keeps the module's result in FLast.
 */
#include "RESTFixture.h"

#include "core/LogUtils.h"

#include <QFile>
#include <QUrl>

void TRESTFixture::SetUp() {
  ASSERT_TRUE(FDir.isValid());
  // The clock stands at 14:15:09.123, which the request tests see as the query tail
  // _time=14_15_09.123.
  FClock.Set(TDateTime::FromDate(2024, 5, 10) + TDateTime::FromTime(14, 15, 9, 123).Days());
  FClockOverride = std::make_unique<TClockOverride>(FClock);
  FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("Zorbenu")));
  FConfig->SetDebugLog(true);
  FConfig->SetTerminalCode(QStringLiteral("T01"));
  FConfig->SetTerminalPsw(QStringLiteral("heslo"));
  FMenu = std::make_unique<TFoodMenu>(FConfig.get());
  // The globals point at fixture members, so each parsed document lands where the tests read it.
  Config = FConfig.get();
  Info = &FInfo;
  Customer = &FCustomer;
  Canteens = &FCanteens;
  Meals = &FMeals;
  FoodRemains = &FRemains;
  Orders = &FOrders;
  FoodMenu = FMenu.get();
  // Resetting before opening means the log holds only this test's lines, which LogText reads back.
  ResetLogFileState();
  OpenLogFile(FDir.filePath(QStringLiteral("zorbenu.log")));
  SetMessageHook([this](const QString& AText, TMsgDlgKind AKind) {
    FMessages.append({AText, AKind});
  });
  FModule = std::make_unique<TRESTSynchro>();
  // UseServer calls SetBaseURL on the module, so it can only run after the module exists.
  UseServer(FServer.BaseUrl());
}

void TRESTFixture::TearDown() {
  FModule.reset();
  SetMessageHook(nullptr);
  ResetLogFileState();
  Config = nullptr;
  Info = nullptr;
  Customer = nullptr;
  Canteens = nullptr;
  Meals = nullptr;
  FoodRemains = nullptr;
  Orders = nullptr;
  FoodMenu = nullptr;
}

void TRESTFixture::UseServer(const QString& AUrl) {
  const QUrl url(AUrl);
  FConfig->SetServerIP(url.host());
  // QUrl::port() gives -1 when the URL names no port.
  FConfig->SetServerPort(QString::number(url.port()));
  FModule->SetBaseURL();
}

TRESTParams TRESTFixture::Params(const QList<QPair<QString, QString>>& AExtra) const {
  TRESTParams params;
  for (const auto& [name, value] : AExtra)
    params.AddPair(name, value);
  return params;
}

void TRESTFixture::Send(const QString& ACommand, const QList<QPair<QString, QString>>& AExtra) {
  FLast = FModule->Request(ACommand, Params(AExtra));
}

QString TRESTFixture::LogText() const {
  QFile file(LogFileName());
  // A log that is missing or cannot be opened gives an empty text.
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QString::fromUtf8(file.readAll());
}
