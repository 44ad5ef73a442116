#pragma once

#include "core/DateTime.h"

#include <QString>

// What the server says about itself.
class TInfo {
public:
  TInfo() = default;

  // Also passes the exchange setting on to the program-wide Config (when it exists).
  void SetValues(const QString& AApiVersion, const QString& AServerDateTime,
                 const QString& AExchangeEnabled);

  const QString& ApiVersion() const { return FApiVersion; }
  void SetApiVersion(const QString& AValue) { FApiVersion = AValue; }
  // 0 when the server's text was not a date and time.
  TDateTime ServerDateTime() const { return FServerDateTime; }
  void SetServerDateTime(TDateTime AValue) { FServerDateTime = AValue; }

private:
  QString FApiVersion;
  TDateTime FServerDateTime;
};
