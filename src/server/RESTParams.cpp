/*
 * Keeps a request's parameters as ordered name/value pairs, seeded with the terminal's credentials
 * from the configuration. It also holds the table of commands and their required parameters that
 * CheckParams reads, and the test for commands that record something on the server. Name lookups
 * ignore case and take the first match.
 */
#include "server/RESTParams.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"

TRESTParams::TRESTParams() {
  Init();
}

void TRESTParams::Init() {
  FLines.clear();
  // Without Config both credentials are empty, so CheckParams fails at "client" for every listed
  // command.
  AddPair(QStringLiteral("client"), Config ? Config->TerminalCode() : QString());
  AddPair(QStringLiteral("pswd"), Config ? Config->TerminalPsw() : QString());
}

void TRESTParams::AddPair(const QString& AName, const QString& AValue) {
  // Existing names are not replaced; a duplicate is appended after them, and every lookup returns
  // the first.
  FLines.append({AName, AValue});
}

int TRESTParams::IndexOfName(const QString& AName) const {
  for (int i = 0; i < Count(); ++i)
    if (FLines[i].first.compare(AName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TRESTParams::Values(const QString& AName) const {
  const int index = IndexOfName(AName);
  return index < 0 ? QString() : FLines[index].second;
}

const QList<TRequiredParamsRow>& RequiredParams() {
  // Built once on first call. Rows are matched whole, so "order.exchange" and "order.exchange.on"
  // are separate rows. "canteens" has no own parameters, so only the credentials are checked for
  // it.
  static const QList<TRequiredParamsRow> rows = {
      {QStringLiteral("canteens"), {}},
      {QStringLiteral("meals.delivery"), {QStringLiteral("canteen")}},
      {QStringLiteral("meals.exchange"), {QStringLiteral("canteen")}},
      {QStringLiteral("meals.menu"), {QStringLiteral("canteen")}},
      {QStringLiteral("menu"),
       {QStringLiteral("date"), QStringLiteral("canteen"), QStringLiteral("meal")}},
      {QStringLiteral("orders.actual"), {QStringLiteral("pid")}},
      {QStringLiteral("orders.exchange"), {QStringLiteral("canteen")}},
      {QStringLiteral("order.new"),
       {QStringLiteral("date"), QStringLiteral("pid"), QStringLiteral("canteen"),
        QStringLiteral("meal"), QStringLiteral("price")}},
      {QStringLiteral("order.storno"), {QStringLiteral("id")}},
      {QStringLiteral("order.exchange.on"), {QStringLiteral("id")}},
      {QStringLiteral("order.exchange.off"), {QStringLiteral("id")}},
      {QStringLiteral("order.exchange"),
       {QStringLiteral("id"), QStringLiteral("pid"), QStringLiteral("price")}},
      {QStringLiteral("order.deliver"), {QStringLiteral("id")}},
      {QStringLiteral("account"),
       {QStringLiteral("pid"), QStringLiteral("year"), QStringLiteral("month")}},
      {QStringLiteral("remains"),
       {QStringLiteral("date"), QStringLiteral("canteen"), QStringLiteral("meal")}},
  };
  return rows;
}

bool ChangesServerState(const QString& ACommand) {
  // Takes the text before the first '?': "order.new?client=A" gives "order.new", and a command
  // without '?' is kept whole.
  const QString command = ACommand.section(u'?', 0, 0);
  return command.compare(QLatin1String("order.deliver"), Qt::CaseInsensitive) == 0 ||
         command.compare(QLatin1String("order.new"), Qt::CaseInsensitive) == 0;
}
