#pragma once

#include "core/Errors.h"
#include "platform/HttpClient.h"
#include "server/RESTParams.h"

#include <QObject>
#include <QString>

#include <functional>

class QTimer;

// A request that could not be sent or got no answer; the message ends with the HTTP layer's
// code in parentheses.
class ERESTError : public EZorbenuError {
public:
  ERESTError(const QString& AMessage, int ACode) : EZorbenuError(AMessage), FCode(ACode) {}
  int Code() const { return FCode; }

private:
  int FCode;
};

// E: the failure; AText: the command that failed; AConnectError: the server could not be
// reached (the module's connection-error flag after the failure).
using TExceptionEvent =
    std::function<void(const EZorbenuError& E, const QString& AText, bool AConnectError)>;
using TRequestTimeout = std::function<void()>;
using TRestoreConnectionEvent = std::function<void()>;
// Completion of an asynchronous request.
using TRequestCompleted = std::function<void()>;

// Settings of the HTTP client shared by all requests of a module.
struct TRESTClientSettings {
  QString BaseURL;
  QString Accept;
  QString AcceptCharset;
  QString UserAgent;
  // For answers that name no character set; empty keeps such a body as raw bytes.
  QString FallbackCharset;
};

// The request being prepared or sent: the module's resource and, per request, the command
// with its query.
struct TRESTRequestSettings {
  QString Resource;
  QString ResourceSuffix;
  int TimeoutMs = 10000;
};

// The frame every conversation with the server goes through: builds the URL and the query,
// checks the required parameters, dispatches the answer by status and content type, and
// keeps the connection-error flag that the connection supervision watches.
class TRESTBase : public QObject {
public:
  // AModuleName names the module in log lines ("RESTSynchro"); AResource is the resource
  // under the base path ("food").
  TRESTBase(const QString& AModuleName, const QString& AResource, int ATimeoutMs,
            QObject* AParent = nullptr);
  ~TRESTBase() override;

  // User-Agent "ZORBENU " + version; run at creation.
  void DataModuleCreate();
  // Base URL from the configuration: scheme://ServerIP:ServerPort/velkor.
  void SetBaseURL();

  // Whether the parameters satisfy the required-parameter table for the command now held
  // as the request's resource suffix.
  bool CheckParams(const TRESTParams& AParams) const;
  // Appends the query built from AParams (and AdditionalText) to the resource suffix.
  void PrepareQuery(const TRESTParams& AParams, const QString& AdditionalText);
  // Dispatches the last answer by content type when its status is 200; shows nothing.
  void GetResponse();
  // Sets or clears the connection-error flag from the error and logs the failure.
  void CheckConnectError(const EZorbenuError& E, const QString& AText);
  void CancelConnectError();
  void RequestTimeoutProc();
  // Runs after an exchange got an answer; acts only on the UI thread.
  void RESTRequestAfterExecute();

  bool IsConnectError() const { return FConnectError; }
  const TExceptionEvent& OnException() const { return FOnException; }
  void SetOnException(TExceptionEvent AValue) { FOnException = std::move(AValue); }
  const TRequestTimeout& OnRequestTimeout() const { return FOnRequestTimeout; }
  void SetOnRequestTimeout(TRequestTimeout AValue) { FOnRequestTimeout = std::move(AValue); }
  // Called when an answer arrives while the connection-error flag is set, from inside the
  // request that got it: the handler must not send requests or show anything itself.
  const TRestoreConnectionEvent& OnRestoreConnection() const { return FOnRestoreConnection; }
  void SetOnRestoreConnection(TRestoreConnectionEvent AValue) {
    FOnRestoreConnection = std::move(AValue);
  }

  const QString& ModuleName() const { return FModuleName; }
  TRESTClientSettings& RESTClient() { return FClient; }
  const TRESTClientSettings& RESTClient() const { return FClient; }
  TRESTRequestSettings& RESTRequest() { return FRequest; }
  const TRESTRequestSettings& RESTRequest() const { return FRequest; }
  // The last answer; status 0 while none arrived.
  const THttpResponse& RESTResponse() const { return FResponse; }
  QTimer* RequestTimeoutTimer() const { return FRequestTimeoutTimer; }
  // Base URL, resource and resource suffix.
  QString RequestURL() const;
  // Time-out of each exchange and interval of the time-out timer.
  void SetTimeoutMs(int AMs);

protected:
  virtual void ProcessStreamResponse() {}
  virtual void ProcessXMLResponse() {}
  // Whether the after-execute step dispatches the answer itself (synchronous modules).
  virtual bool DispatchesAfterExecute() const { return false; }

  // The exchange as the HTTP layer needs it, from the current settings.
  THttpRequest BuildHttpRequest() const;
  // Sends the prepared request on the calling thread with the module's kept connection.
  THttpResult ExecuteSync();
  void ResetResponse() { FResponse = THttpResponse(); }
  void SetResponse(const THttpResponse& AResponse) { FResponse = AResponse; }

private:
  bool FConnectError = false;
  TRequestTimeout FOnRequestTimeout;
  TRestoreConnectionEvent FOnRestoreConnection;
  TExceptionEvent FOnException;

  QString FModuleName;
  TRESTClientSettings FClient;
  TRESTRequestSettings FRequest;
  THttpResponse FResponse;
  QTimer* FRequestTimeoutTimer; // child of this object
  THttpClient FHttp;
};
