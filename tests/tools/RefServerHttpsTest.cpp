#include "ToolProcesses.h"

#include "core/ConfigClass.h"
#include "core/CustomerClass.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"
#include "core/MessageHook.h"
#include "server/RESTSynchroModule.h"
#include "support/TestCertificate.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The terminal's canteen service, configured from a Zorbenu.ini as at a counter, talking to
// the reference server over HTTPS with a certificate of the canteen's own.
class RefServerHttps : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    ASSERT_TRUE(FCertificate.Valid());
    ASSERT_TRUE(FServer.Started()) << "the reference server did not start over HTTPS";
    Info = &FInfo;
    Customer = &FCustomer;
    ResetLogFileState();
    OpenLogFile(FDir.filePath(QStringLiteral("zorbenu.log")));
    SetMessageHook([this](const QString& AText, TMsgDlgKind) { FMessages.append(AText); });
  }
  void TearDown() override {
    FModule.reset();
    SetMessageHook(nullptr);
    ResetLogFileState();
    Config = nullptr;
    Info = nullptr;
    Customer = nullptr;
  }

  // Loads the configuration with these extra lines and points a fresh module at the server.
  void Configure(const QByteArray& ALines) {
    QFile ini(FDir.filePath(QStringLiteral("Zorbenu.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[config]\r\nServerIP=127.0.0.1\r\nServerPort=" + QByteArray::number(FServer.Port()) +
              "\r\nServerHTTPS=1\r\nTerminalCode=T01\r\nTerminalPsw=" +
              TConfig::EncryptPassword(QStringLiteral("zorbenu")).toLatin1() + "\r\n" + ALines);
    ini.close();
    FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("Zorbenu")));
    ASSERT_TRUE(FConfig->LoadFromFile());
    Config = FConfig.get();
    FModule = std::make_unique<TRESTSynchro>();
    FModule->SetBaseURL();
    FModule->SetOnException(
        [this](const EZorbenuError& E, const QString&, bool) { FErrors.append(E.Message()); });
  }
  int Send(const QString& ACommand, const QString& AName, const QString& AValue) {
    TRESTParams params;
    params.AddPair(AName, AValue);
    FLast = FModule->Request(ACommand, params);
    return FLast.StatusCode;
  }
  QString LogText() const {
    QFile file(LogFileName());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  QTemporaryDir FDir;
  TTestCertificate FCertificate{FDir.path(), QStringLiteral("canteen")};
  TRefServer FServer{{QStringLiteral("--cert"), FCertificate.CertificateFile(),
                      QStringLiteral("--key"), FCertificate.KeyFile()}};
  std::unique_ptr<TConfig> FConfig;
  TInfo FInfo;
  TCustomer FCustomer;
  std::unique_ptr<TRESTSynchro> FModule;
  TRESTResult FLast;
  QStringList FMessages;
  QStringList FErrors;
};

// A field of the diner's lunch today in canteen 01, asked the way a test asks.
std::string LunchField(TRefServer& AServer, const std::string& APid, const char* AField) {
  for (const auto& Order :
       ItemsOf(ParseXml(AServer.Food("orders.actual", {{"pid", APid}})), "order"))
    if (FieldOf(Order, "pid") == APid && FieldOf(Order, "mealCode") == "O" &&
        FieldOf(Order, "date") == TestToday)
      return FieldOf(Order, AField);
  return {};
}

} // namespace

TEST_F(RefServerHttps, HandOutOverHttpsWithTheCanteensCertificateFromServerCAFile) {
  // A bare file name is found in the program folder.
  Configure("ServerCAFile=canteen.crt.pem\r\n");
  EXPECT_EQ(Send("customer", "card", "1000000003"), 200) << FErrors.join(u'\n').toStdString();
  EXPECT_EQ(FCustomer.Pid(), "1003");

  const std::string Id = LunchField(FServer, "1003", "id");
  ASSERT_FALSE(Id.empty());
  ASSERT_EQ(LunchField(FServer, "1003", "delivered"), "false");
  EXPECT_EQ(Send("order.deliver", "id", QString::fromStdString(Id)), 200);
  EXPECT_EQ(LunchField(FServer, "1003", "delivered"), "true");

  // The refusal of a second hand-out keeps its status text over TLS.
  EXPECT_EQ(Send("order.deliver", "id", QString::fromStdString(Id)), 500);
  EXPECT_EQ(FLast.StatusText, "Internal Server Error");
  EXPECT_TRUE(FLast.Content.contains(QString::fromUtf8("už bola vydaná")))
      << FLast.Content.toStdString();
  EXPECT_TRUE(FMessages.isEmpty()); // the caller shows it, not the service
  EXPECT_TRUE(FErrors.isEmpty());
}

TEST_F(RefServerHttps, UntrustedCertificateIsRefusedWithItsReasonShownAndLogged) {
  Configure("");
  EXPECT_EQ(Send("customer", "card", "1000000003"), 0);
  const QString reason = QStringLiteral(
      "A security error occurred: SSL certificate problem: self-signed certificate (12175)");
  ASSERT_EQ(FErrors.size(), 1);
  EXPECT_EQ(FErrors[0], reason);
  EXPECT_TRUE(LogText().contains("[customer] " + reason)) << LogText().toStdString();
  EXPECT_TRUE(FCustomer.Pid().isEmpty());
}
