#pragma once

#include "server/RESTBaseModule.h"

// Why a canteen-service request has no answer to use.
enum class TRESTFailure {
  None,
  // A required parameter was missing or empty: nothing was sent.
  InvalidParams,
  // Sending failed or no answer came (ErrorMessage ends with the HTTP layer's code).
  Transport,
  // Another request of the module was still under way: nothing was sent.
  Busy,
};

// The outcome of one request, owned by its caller: nothing another request does later
// changes it.
struct TRESTResult {
  QString Command;
  // 200 success; 0 not sent or no answer.
  int StatusCode = 0;
  QString StatusText;
  QString ContentType;
  // The body as text; for a status 500 the server's reason for refusing.
  QString Content;
  TRESTFailure Failure = TRESTFailure::None;
  QString ErrorMessage;
  // The HTTP layer's code of a transport failure (THttpError), 0 otherwise.
  int ErrorCode = 0;
  // The request went out before the transport failed: the server may have acted on it.
  bool RequestSent = false;
  // Name of the root element of an XML answer, as sent; empty for anything else.
  QString RootElement;
  // The server could not be reached (the module's connection-error flag after the failure).
  bool ConnectError = false;
  // This was the first answer after an outage: the connection counts as restored.
  bool Restored = false;
  // A status 200 XML answer that could not be read whole (lists possibly partly filled).
  QString DocumentError;

  bool Ok() const { return StatusCode == 200; }
};

// The canteen service (resource "food"): one synchronous request per command, whose XML
// answer fills the program-wide records and lists before Request returns.
class TRESTSynchro : public TRESTBase {
public:
  explicit TRESTSynchro(QObject* AParent = nullptr);

  // Sends ARequestText with AParams (owned by the caller), processes the answer and returns
  // the outcome. Never shows anything: the caller decides what the user sees (a status 500
  // carries the server's text in Content). On the UI thread the exchange runs on a worker
  // thread while events keep being delivered, so what arrives meanwhile must wait for the
  // caller's operation to end. Failures never leave this call.
  TRESTResult Request(const QString& ARequestText, const TRESTParams& AParams);

  // A request is under way.
  bool InFlight() const { return FInFlight; }

protected:
  void ProcessXMLResponse() override;
  bool DispatchesAfterExecute() const override { return true; }

private:
  // Runs the prepared exchange; on the UI thread without blocking its event loop.
  THttpResult ExecuteWaiting();

  bool FInFlight = false;
  QString FDocumentError;
};

// The program's canteen service module; created and released by the program entry.
extern TRESTSynchro* RESTSynchro;
