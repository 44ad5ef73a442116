#pragma once

#include "core/DateTime.h"

#include <QString>

// The diner identified by the last card or personal number; an empty Pid means nobody.
class TCustomer {
public:
  TCustomer() = default;

  // Fills the record from the server's texts. A Pid of "UNATTACHED" (any case) means no
  // diner was found and leaves the record untouched. Card is never set here.
  void SetValues(const QString& APid, const QString& AName, const QString& ACanteen,
                 const QString& AAccountType, const QString& AOrderingSelf,
                 const QString& AOrderingOthers, const QString& APublicMsg,
                 const QString& AValidFrom, const QString& AValidTo);
  // Name when AShowName, otherwise Pid.
  QString DisplayName(bool AShowName) const;
  // Everything but Canteen and AccountType.
  void CopyFrom(const TCustomer& ACustomer);
  // Empties everything but Canteen and AccountType.
  void Clear();

  const QString& Pid() const { return FPid; }
  const QString& Card() const { return FCard; }
  void SetCard(const QString& AValue) { FCard = AValue; }
  const QString& Name() const { return FName; }
  const QString& Canteen() const { return FCanteen; }
  const QString& AccountType() const { return FAccountType; }
  bool OrderingSelf() const { return FOrderingSelf; }
  bool OrderingOthers() const { return FOrderingOthers; }
  const QString& PublicMsg() const { return FPublicMsg; }
  TDateTime ValidFrom() const { return FValidFrom; }
  TDateTime ValidTo() const { return FValidTo; }

private:
  QString FPid;
  QString FCard;
  QString FName;
  QString FCanteen;
  QString FAccountType;
  bool FOrderingSelf = false;
  bool FOrderingOthers = false;
  QString FPublicMsg;
  TDateTime FValidFrom;
  TDateTime FValidTo;
};
