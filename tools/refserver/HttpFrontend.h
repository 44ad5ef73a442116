#pragma once

#include <memory>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace refserver {

class TCanteenService;
class TFileService;
class TFaults;
class TServerClock;

// The HTTP side: routes the two services, applies the requested faults to them, and
// offers the control endpoint under /control to peers on the loopback address only.
// With a certificate and key file it speaks HTTPS only.
class THttpFrontend {
public:
  THttpFrontend(TCanteenService& ACanteen, TFileService& AFiles, TFaults& AFaults,
                TServerClock& AClock, bool AControlEnabled, const std::string& ACertFile = {},
                const std::string& AKeyFile = {});
  ~THttpFrontend();

  // False when the certificate or the key could not be used.
  bool Valid() const;

  // The port bound (a free one for APort 0), or -1.
  int Bind(const std::string& AHost, int APort);
  // Serves until Stop(); false when serving could not start.
  bool Listen();
  void Stop();

private:
  void Control(const httplib::Request& ARequest, httplib::Response& AResponse);

  std::unique_ptr<httplib::Server> FServer;
  TCanteenService& FCanteen;
  TFileService& FFiles;
  TFaults& FFaults;
  TServerClock& FClock;
  bool FControlEnabled;
};

} // namespace refserver
