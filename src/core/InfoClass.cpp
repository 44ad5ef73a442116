#include "core/InfoClass.h"

#include "core/ConfigClass.h"
#include "core/General.h"
#include "core/Globals.h"

void TInfo::SetValues(const QString& AApiVersion, const QString& AServerDateTime,
                      const QString& AExchangeEnabled) {
  FApiVersion = AApiVersion;
  FServerDateTime = RESTTextToDateTime(AServerDateTime);
  // The setting belongs to the configuration, where the rest of the terminal looks for it.
  if (Config)
    Config->SetExchangeEnabled(TextToBool(AExchangeEnabled));
}
