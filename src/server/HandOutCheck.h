#pragma once

#include "core/DateTime.h"
#include "server/RESTSynchroModule.h"

#include <QList>
#include <QString>
#include <QStringList>

class TOrders;

// How a hand-out ("order.deliver") or a sale ("order.new") ended, as far as its own answer
// tells.
enum class THandOutOutcome {
  // The service's own success document came back.
  Done,
  // Nothing happened on the server, or the answer says no (the panel stays with a message).
  Refused,
  // The request went out and no usable answer came: the server may have done it.
  Unknown,
};

THandOutOutcome HandOutOutcome(const TRESTResult& AResult);

// The message for an answer that is no success: the transport's error when no answer came,
// the status text otherwise, and what arrived in place of the service's document for a 200.
QString HandOutErrorText(const TRESTResult& AResult);

// A hand-out whose outcome is unknown, kept to recognise it among the diner's orders.
struct THandOut {
  QString Command;
  // "order.deliver": the order handed out.
  QString OrderId;
  // "order.new": the diner, period and dishes sold.
  QString Pid;
  QString MealCode;
  TDateTime Date;
  QList<int> FoodNumbers;
  // Orders of the diner that existed before the sale, never taken for it.
  QStringList KnownIds;
};

// AOrders (the diner's orders, "orders.actual") show the hand-out as done.
bool HandOutFound(const THandOut& AHandOut, const TOrders& AOrders);
