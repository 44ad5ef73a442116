/*
 * Builds the test bed for the main window. The constructor points the program-wide Config and
 * RESTSynchro at the fixture's own objects and sets the configuration to reach the loopback
 * server. It then installs a handler that answers each request with XML built from the canteens,
 * meals and server time the test has set. The setters and Answer share FLock, so the handler never
 * reads that data while a test is writing it. Tests set their data before CreateWindow or Start,
 * and Commands and LastParam read back what the server received.
 */
#include "MainFormFixture.h"

#include "core/Globals.h"
#include "core/LogUtils.h"
#include "terminal/MealButton.h"

#include <QLayout>
#include <QTimer>
#include <QUrlQuery>

const QDate MainFormTest::Monday(2024, 5, 6);

// Adds the time of day, as a fraction of a day, to the date. At(2024, 5, 6, 11, 50) is that date
// plus 11:50 expressed in days.
TDateTime MainFormTest::At(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond) {
  return TDateTime::FromDate(AYear, AMonth, ADay) +
         TDateTime::FromTime(AHour, AMinute, ASecond).Days();
}

// Relies on declaration order: FDir comes before FConfig, so the path exists, and each override is
// built after the clock or setter it wraps.
MainFormTest::MainFormTest()
    : FConfig(FDir.filePath(QStringLiteral("Zorbenu"))), FClock(At(2024, 5, 6, 11, 50)),
      FClockOverride(FClock), FClockSetterOverride(FClockSetter) {
  Config = &FConfig;
  FConfig.SetServerIP(QStringLiteral("127.0.0.1"));
  // Uses the running FServer's port so every request reaches the handler below.
  FConfig.SetServerPort(QString::number(FServer.Port()));
  FConfig.SetTerminalCode(QStringLiteral("T07"));
  FConfig.SetTerminalPsw(QStringLiteral("heslo"));
  FConfig.SetCanteen(QStringLiteral("J2"));
  FConfig.SetAmountReportDays(2);
  RESTSynchro = &FSynchro;
  FCanteens = {{QStringLiteral("J1"), QStringLiteral("Jedáleň 1")},
               {QStringLiteral("J2"), QStringLiteral("Jedáleň 2")}};
  FServerTime = QStringLiteral("2024-05-06 11:50:00");
  // The last path segment names the command, so a path ending in "/meals.menu" gets the meal list.
  FServer.SetHandler([this](const TLoopbackRequest& ARequest) {
    TLoopbackReply reply;
    reply.Body = Answer(ARequest.Path.section(QLatin1Char('/'), -1));
    return reply;
  });
}

MainFormTest::~MainFormTest() {
  // Destroys the window while Config and RESTSynchro still point at live fixture objects.
  FForm.reset();
  RESTSynchro = nullptr;
  Config = nullptr;
  ResetLogFileState();
}

void MainFormTest::CreateWindow() {
  FForm = std::make_unique<TfrmMain>();
  FForm->SetWindowed(true);
  // The tests tick the clock themselves.
  FForm->TimeDisplayTimer->stop();
  FForm->show();
  // Stopped after show, so the start-up runs only when a test calls it, as Start does.
  FForm->AutoStartTimer->stop();
  // Activating the layout settles the geometry before tests measure it.
  FForm->layout()->activate();
}

void MainFormTest::Start() {
  CreateWindow();
  FForm->AutoStartTimerTimer();
}

void MainFormTest::SetCanteens(const QList<QPair<QString, QString>>& ACanteens) {
  const std::lock_guard lock(FLock);
  FCanteens = ACanteens;
}

void MainFormTest::SetMeals(const QList<TServedMeal>& AMeals) {
  const std::lock_guard lock(FLock);
  FMeals = AMeals;
}

void MainFormTest::SetServerTime(const QString& AText) {
  const std::lock_guard lock(FLock);
  FServerTime = AText;
}

QByteArray MainFormTest::Answer(const QString& ACommand) const {
  const std::lock_guard lock(FLock);
  // Wraps a value in a tag of its name: field("code", "J1") gives <code>J1</code>.
  auto field = [](const char* AName, const QString& AValue) {
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(AName), AValue);
  };
  auto flag = [](bool AValue) { return AValue ? QStringLiteral("true") : QStringLiteral("false"); };
  QString body;
  if (ACommand == QLatin1String("info")) {
    body = QStringLiteral("<info>") + field("version", QStringLiteral("3.1")) +
           field("time", FServerTime) + field("exchangeEnabled", QStringLiteral("false")) +
           QStringLiteral("</info>");
  } else if (ACommand == QLatin1String("canteens")) {
    body = QStringLiteral("<canteens>");
    for (const auto& canteen : FCanteens)
      body += QStringLiteral("<canteen>") + field("code", canteen.first) +
              field("name", canteen.second) + field("mandatory", QStringLiteral("false")) +
              QStringLiteral("</canteen>");
    body += QStringLiteral("</canteens>");
  } else if (ACommand == QLatin1String("meals.menu")) {
    body = QStringLiteral("<meals>");
    for (const TServedMeal& meal : FMeals)
      body += QStringLiteral("<meal>") + field("code", meal.Code) + field("name", meal.Code) +
              field("date", meal.Date.toString(Qt::ISODate)) + field("actual", flag(meal.Actual)) +
              field("closed", QStringLiteral("false")) + field("finished", flag(meal.Finished)) +
              field("minutesStart", QString::number(meal.Start)) +
              field("minutesEnd", QString::number(meal.End)) +
              field("minutesClose", QString::number(meal.End)) + QStringLiteral("</meal>");
    body += QStringLiteral("</meals>");
  } else {
    // Any other command gets a bare success element.
    body = QStringLiteral("<success/>");
  }
  // Prepends the XML declaration and encodes the whole reply as UTF-8, matching the declaration.
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>%1").arg(body).toUtf8();
}

QStringList MainFormTest::Commands() const {
  QStringList commands;
  for (const TLoopbackRequest& request : FServer.Requests())
    commands.append(request.Path.section(QLatin1Char('/'), -1));
  return commands;
}

QString MainFormTest::LastParam(const QString& ACommand, const QString& AName) const {
  const QList<TLoopbackRequest> requests = FServer.Requests();
  // Walks backwards from the newest request so the last match wins. It returns an empty string
  // when no request has that command or the parameter is absent.
  for (auto it = requests.rbegin(); it != requests.rend(); ++it)
    if (it->Path.section(QLatin1Char('/'), -1) == ACommand)
      return QUrlQuery(it->Query()).queryItemValue(AName, QUrl::FullyDecoded);
  return {};
}

int MainFormTest::ActiveButtonNumber() const {
  // Reports the first active button in strip order.
  for (const TMealButton* button : FForm->MealButtons())
    if (button->Active())
      return button->Number();
  return 0;
}
