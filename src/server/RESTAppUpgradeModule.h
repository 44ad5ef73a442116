#pragma once

#include "server/RESTBaseModule.h"

class THttpAsyncClient;

// The upgrade file service (resource "files"): lists the upgrade folder ("files") and
// fetches one file ("download"). Requests run on a worker thread; the completion of a
// request runs later on the UI thread. One request at a time: RequestTimeoutTimer running
// means one is in flight, and the completion is expected to stop it before GetResponse.
// The time-out is one of inactivity: an exchange ends only after the time-out passed
// without a byte, so a long download that keeps moving finishes. A time-out or a failed
// exchange ends the upgrade attempt quietly; it never touches the serving screen.
class TRESTAppUpgrade : public TRESTBase {
public:
  explicit TRESTAppUpgrade(QObject* AParent = nullptr);
  ~TRESTAppUpgrade() override;

  // Returns at once. While a request is in flight the new one is dropped and its completion
  // never runs. A failed or timed-out exchange calls nothing; it is logged.
  void Request(const QString& ARequestText, TRequestCompleted AOnRequestCompletedProc,
               const TRESTParams& AParams);
  // Empties FolderFiles and asks for the program's upgrade zips.
  void RequestFileList(TRequestCompleted AOnRequestCompletedProc);
  void RequestTimeoutTimerTimer();
  // An exchange is running (its answer or failure has not arrived yet).
  bool InFlight() const { return FInFlight; }

  // Where a "download" body is written; nothing is written while empty.
  const QString& UpgradeFileName() const { return FUpgradeFileName; }
  void SetUpgradeFileName(const QString& AValue) { FUpgradeFileName = AValue; }

  // The upgrade folder on the server, for "download".
  static QString DownloadFolder();

  // Largest answer the next requests accept: a download is capped at the size the listing
  // gave plus DownloadSizeMargin, so a server sending more ends the exchange early instead
  // of filling the disk. Past it the exchange fails like any other.
  void SetMaxBodyBytes(qint64 AValue) { FMaxBodyBytes = AValue; }
  static constexpr qint64 DownloadSizeMargin = 64 * 1024;

protected:
  // Fills FolderFiles from a "folderFiles" document.
  void ProcessXMLResponse() override;
  // Writes the body to UpgradeFileName; raises EZorbenuError when it cannot.
  void ProcessStreamResponse() override;

private:
  QString FUpgradeFileName;
  qint64 FMaxBodyBytes = CanteenAnswerMaxBytes;
  THttpAsyncClient* FAsync; // child of this object
  // Tells the answer of the request in flight from a late one of a request given up before.
  quint64 FRequestNumber = 0;
  bool FInFlight = false;
};

// The program's upgrade module; created and released by the program entry.
extern TRESTAppUpgrade* RESTAppUpgrade;
