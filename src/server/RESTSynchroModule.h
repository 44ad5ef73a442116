#pragma once

#include "server/RESTBaseModule.h"

// The canteen service (resource "food"): one synchronous request per command, whose XML
// answer fills the program-wide records and lists before Request returns.
class TRESTSynchro : public TRESTBase {
public:
  explicit TRESTSynchro(QObject* AParent = nullptr);

  // Sends ARequestText with AParams (owned by the caller) and processes the answer. The
  // outcome is RESTResponse().StatusCode: 200 success, 0 not sent or no answer. AShowError:
  // a status 500 shows the server's text. Failures never leave this call.
  void Request(const QString& ARequestText, const TRESTParams& AParams, bool AShowError);

protected:
  void ProcessXMLResponse() override;
  bool DispatchesAfterExecute() const override { return true; }
};

// The program's canteen service module; created and released by the program entry.
extern TRESTSynchro* RESTSynchro;
