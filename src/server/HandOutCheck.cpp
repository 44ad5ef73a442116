/*
 * Judges how a hand-out or a sale ended from its answer and, when that stays unclear, looks for
 * its result among the diner's orders. HandOutOutcome splits transport failures by whether the
 * server may have acted, and counts as done only a successful XML answer whose root fits the
 * command. HandOutErrorText chooses the message shown for any other answer. HandOutFound checks a
 * later orders list for a delivered, not cancelled order that matches the kept THandOut.
 */
#include "server/HandOutCheck.h"

#include "core/FoodClasses.h"
#include "platform/HttpClient.h"

#include <algorithm>

namespace {

// The whole content type is compared, ignoring case.
bool IsXml(const QString& AContentType) {
  return AContentType.compare(QLatin1String("application/xml"), Qt::CaseInsensitive) == 0 ||
         AContentType.compare(QLatin1String("text/xml"), Qt::CaseInsensitive) == 0;
}

// The roots the service answers these commands with on success: a sale returns the order it
// created; the generic success document is accepted for both.
bool IsSuccessRoot(const QString& ACommand, const QString& ARoot) {
  if (ARoot.compare(QLatin1String("success"), Qt::CaseInsensitive) == 0)
    return true;
  return ACommand.compare(QLatin1String("order.new"), Qt::CaseInsensitive) == 0 &&
         ARoot.compare(QLatin1String("order"), Qt::CaseInsensitive) == 0;
}

} // namespace

THandOutOutcome HandOutOutcome(const TRESTResult& AResult) {
  // A request that went out, or one that timed out, may have reached the server, so it is Unknown;
  // any other transport failure never reached it and is Refused.
  if (AResult.Failure == TRESTFailure::Transport)
    return AResult.RequestSent || AResult.ErrorCode == THttpError::TimedOut
               ? THandOutOutcome::Unknown
               : THandOutOutcome::Refused;
  // A successful status with any other content type or root is Refused, not Unknown.
  if (AResult.Ok() && IsXml(AResult.ContentType) &&
      IsSuccessRoot(AResult.Command, AResult.RootElement))
    return THandOutOutcome::Done;
  return THandOutOutcome::Refused;
}

QString HandOutErrorText(const TRESTResult& AResult) {
  // A status of 0 means no HTTP answer arrived, so only the transport's message is available.
  if (AResult.StatusCode == 0)
    return AResult.ErrorMessage;
  if (AResult.Ok())
    return QStringLiteral("Neplatná odpoveď servera (") +
           (AResult.ContentType.isEmpty() ? QStringLiteral("?") : AResult.ContentType) +
           QLatin1Char(')');
  if (AResult.StatusText.isEmpty())
    return QString::number(AResult.StatusCode);
  return AResult.StatusText;
}

bool HandOutFound(const THandOut& AHandOut, const TOrders& AOrders) {
  const bool sale = AHandOut.Command.compare(QLatin1String("order.new"), Qt::CaseInsensitive) == 0;
  // Both lists are sorted so that dish order does not matter while repeats still do: wanted
  // [3,1,3] becomes [1,3,3], which matches rows 3,3,1 but not rows 1,3.
  QList<int> wanted = AHandOut.FoodNumbers;
  std::sort(wanted.begin(), wanted.end());
  for (int i = 0; i < AOrders.Count(); ++i) {
    const TOrderItem* order = AOrders.Items(i);
    // For both commands, only orders that were delivered and not cancelled count.
    if (!order->Delivered() || order->Storno())
      continue;
    if (!sale) {
      if (order->Id() == AHandOut.OrderId)
        return true;
      continue;
    }
    // A sale matches a new order of the same diner with the same meal code (ignoring case) on the
    // same day; the time of day is ignored.
    if (order->CustomerPid() != AHandOut.Pid || AHandOut.KnownIds.contains(order->Id()) ||
        order->MealCode().compare(AHandOut.MealCode, Qt::CaseInsensitive) != 0 ||
        order->Date().DatePart() != AHandOut.Date.DatePart())
      continue;
    QList<int> dishes;
    for (int r = 0; r < order->Rows().Count(); ++r)
      dishes.append(order->Rows().Items(r)->FoodNumber());
    std::sort(dishes.begin(), dishes.end());
    if (dishes == wanted)
      return true;
  }
  return false;
}
