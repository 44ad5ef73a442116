/*
 * Holds the diner record built from the server's texts. SetValues converts the flags, the message
 * and the dates. CopyFrom and Clear handle every field except Canteen and AccountType, and
 * DisplayName chooses between the name and the Pid.
 */
#include "core/CustomerClass.h"

#include "core/General.h"

void TCustomer::SetValues(const QString& APid, const QString& AName, const QString& ACanteen,
                          const QString& AAccountType, const QString& AOrderingSelf,
                          const QString& AOrderingOthers, const QString& APublicMsg,
                          const QString& AValidFrom, const QString& AValidTo) {
  // The server's way of saying that no diner holds this card.
  if (APid.compare(QLatin1String("UNATTACHED"), Qt::CaseInsensitive) == 0)
    return;
  FPid = APid;
  FName = AName;
  FCanteen = ACanteen;
  FAccountType = AAccountType;
  FOrderingSelf = TextToBool(AOrderingSelf);
  FOrderingOthers = TextToBool(AOrderingOthers);
  // The message is shown on one line; the server writes its CR as a character reference.
  FPublicMsg = APublicMsg;
  // Only these two pairs become a single space each; a lone CR or LF stays in the text.
  FPublicMsg.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  FPublicMsg.replace(QStringLiteral("&#xD;\n"), QStringLiteral(" "));
  FValidFrom = RESTTextToDate(AValidFrom);
  FValidTo = RESTTextToDate(AValidTo);
}

QString TCustomer::DisplayName(bool AShowName) const {
  return AShowName ? FName : FPid;
}

void TCustomer::CopyFrom(const TCustomer& ACustomer) {
  FPid = ACustomer.FPid;
  FCard = ACustomer.FCard;
  FName = ACustomer.FName;
  FOrderingSelf = ACustomer.FOrderingSelf;
  FOrderingOthers = ACustomer.FOrderingOthers;
  FPublicMsg = ACustomer.FPublicMsg;
  FValidFrom = ACustomer.FValidFrom;
  FValidTo = ACustomer.FValidTo;
}

void TCustomer::Clear() {
  FPid.clear();
  FCard.clear();
  FName.clear();
  FPublicMsg.clear();
  FOrderingSelf = false;
  FOrderingOthers = false;
  FValidFrom = TDateTime();
  FValidTo = TDateTime();
}
