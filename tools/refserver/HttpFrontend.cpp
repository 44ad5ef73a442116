#include "HttpFrontend.h"

#include "CanteenService.h"
#include "Faults.h"
#include "FileService.h"
#include "ServerClock.h"
#include "Values.h"

#include <httplib.h>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace refserver {

namespace {

// A silent server holds a request at most this long; terminals give up far earlier.
const int MaxSilenceMs = 10 * 60 * 1000;

bool FromLoopback(const httplib::Request& ARequest) {
  const std::string& Address = ARequest.remote_addr;
  return Address.rfind("127.", 0) == 0 || Address == "::1" || Address.rfind("::ffff:127.", 0) == 0;
}

TServiceRequest ToServiceRequest(const httplib::Request& ARequest) {
  TServiceRequest Result;
  Result.Command = LowerAscii(ARequest.matches[1]);
  Result.Params = ARequest.params;
  return Result;
}

void Send(httplib::Response& AResponse, const TAnswer& AAnswer) {
  AResponse.status = AAnswer.Status;
  AResponse.set_content(AAnswer.Body, AAnswer.ContentType.c_str());
}

void SendText(httplib::Response& AResponse, int AStatus, const std::string& AText) {
  Send(AResponse, TAnswer::Message(AStatus, AText));
}

// What a captive portal or a proxy's error page answers in the server's place.
const char* const PortalPage =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Prihlásenie do siete</title>"
    "</head>\n<body><h1>Prihlásenie do siete</h1><p>Pre pokračovanie sa prihláste.</p>"
    "</body></html>\n";

int PortOf(const sockaddr_storage& AAddress) {
  if (AAddress.ss_family == AF_INET)
    return ntohs(reinterpret_cast<const sockaddr_in&>(AAddress).sin_port);
  if (AAddress.ss_family == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6&>(AAddress).sin6_port);
  return -1;
}

// The socket of the connection a request came on; -1 when not found. cpp-httplib does not
// hand it to handlers, so the process's descriptors are searched for the connection's two
// ports.
int SocketOf(const httplib::Request& ARequest) {
  if (ARequest.ssl)
    return SSL_get_fd(ARequest.ssl);
  DIR* Folder = opendir("/proc/self/fd");
  if (!Folder)
    return -1;
  int Found = -1;
  while (const dirent* Entry = readdir(Folder)) {
    const int Fd = std::atoi(Entry->d_name);
    sockaddr_storage Local{}, Peer{};
    socklen_t LocalSize = sizeof Local, PeerSize = sizeof Peer;
    if (Fd <= 2 || getsockname(Fd, reinterpret_cast<sockaddr*>(&Local), &LocalSize) != 0 ||
        getpeername(Fd, reinterpret_cast<sockaddr*>(&Peer), &PeerSize) != 0)
      continue;
    if (PortOf(Local) == ARequest.local_port && PortOf(Peer) == ARequest.remote_port) {
      Found = Fd;
      break;
    }
  }
  closedir(Folder);
  return Found;
}

// Ends the connection without a byte of answer, as a crashed server or a proxy that gave up
// does. Only shut down: cpp-httplib still owns and closes the descriptor; the answer it then
// tries to write goes nowhere.
void Disconnect(const httplib::Request& ARequest) {
  const int Fd = SocketOf(ARequest);
  if (Fd >= 0)
    shutdown(Fd, SHUT_RDWR);
}

// Announces the whole answer but sends only its first half, then closes.
void SendCut(httplib::Response& AResponse, const TAnswer& AAnswer) {
  AResponse.status = AAnswer.Status;
  AResponse.set_content_provider(
      AAnswer.Body.size(), AAnswer.ContentType,
      [Body = AAnswer.Body](std::size_t, std::size_t, httplib::DataSink& ASink) {
        ASink.write(Body.data(), Body.size() / 2);
        return false; // the transfer fails: cpp-httplib closes the connection
      });
}

// A count parameter: how many requests a fault lasts; absent means until reset.
bool ReadCount(const httplib::Request& ARequest, int& ACount) {
  ACount = -1;
  if (!ARequest.has_param("count"))
    return true;
  const auto Count = TextToInt(ARequest.get_param_value("count"));
  if (!Count || *Count < 1 || *Count > 1000000)
    return false;
  ACount = static_cast<int>(*Count);
  return true;
}

} // namespace

THttpFrontend::THttpFrontend(TCanteenService& ACanteen, TFileService& AFiles, TFaults& AFaults,
                             TServerClock& AClock, bool AControlEnabled,
                             const std::string& ACertFile, const std::string& AKeyFile)
    : FServer(ACertFile.empty()
                  ? std::make_unique<httplib::Server>()
                  : std::make_unique<httplib::SSLServer>(ACertFile.c_str(), AKeyFile.c_str())),
      FCanteen(ACanteen), FFiles(AFiles), FFaults(AFaults), FClock(AClock),
      FControlEnabled(AControlEnabled) {
  // Held (silent) requests each keep a worker, so the pool must outlast a retrying terminal.
  FServer->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Header and body leave in two writes; without this each answer on a kept-alive
  // connection waits for the peer's delayed acknowledgement (some 40 ms).
  FServer->set_tcp_nodelay(true);

  auto Service = [this](auto& AService) {
    return [this, &AService](const httplib::Request& ARequest, httplib::Response& AResponse) {
      using TSwitch = TFaults::TSwitch;
      FFaults.Record(ARequest.method + " " + ARequest.target);
      const TServiceRequest Request = ToServiceRequest(ARequest);
      const TFaults::TPlan Plan = FFaults.Take(Request.Command);
      if (Plan.Has(TSwitch::Close))
        return Disconnect(ARequest);
      if (Plan.Has(TSwitch::Html))
        return Send(AResponse, {200, "text/html; charset=UTF-8", PortalPage});
      if (Plan.Has(TSwitch::Silence))
        FFaults.HoldWhileSilent(MaxSilenceMs);
      if (Plan.DelayMs > 0)
        FFaults.Delay(Plan.DelayMs);
      if (Plan.Status != 0) {
        SendText(AResponse, Plan.Status,
                 Plan.StatusText.empty() ? "Server je dočasne nedostupný." : Plan.StatusText);
        return;
      }
      TAnswer Answer = AService.Handle(Request);
      // From here on the work is done, whatever the terminal learns of it.
      if (Plan.Has(TSwitch::Drop))
        return Disconnect(ARequest);
      if (!Plan.ContentType.empty())
        Answer.ContentType = Plan.ContentType;
      if (Plan.LateMs > 0)
        FFaults.Delay(Plan.LateMs);
      if (Plan.Has(TSwitch::Cut))
        return SendCut(AResponse, Answer);
      Send(AResponse, Answer);
    };
  };
  FServer->Get(R"(/velkor/food/([^/]+))", Service(FCanteen));
  FServer->Get(R"(/velkor/files/([^/]+))", Service(FFiles));
  FServer->Get(R"(/control/([a-z]+))",
               [this](const httplib::Request& ARequest, httplib::Response& AResponse) {
                 Control(ARequest, AResponse);
               });
  FServer->Get(".*", [](const httplib::Request&, httplib::Response& AResponse) {
    SendText(AResponse, 404, "Neznáma adresa.");
  });
  FServer->set_logger([](const httplib::Request& ARequest, const httplib::Response& AResponse) {
    std::fprintf(stderr, "%s %s -> %d\n", ARequest.method.c_str(), ARequest.path.c_str(),
                 AResponse.status);
  });
}

THttpFrontend::~THttpFrontend() = default;

bool THttpFrontend::Valid() const {
  return FServer->is_valid();
}

int THttpFrontend::Bind(const std::string& AHost, int APort) {
  if (APort == 0)
    return FServer->bind_to_any_port(AHost);
  return FServer->bind_to_port(AHost, APort) ? APort : -1;
}

bool THttpFrontend::Listen() {
  return FServer->listen_after_bind();
}

void THttpFrontend::Stop() {
  FServer->stop();
}

void THttpFrontend::Control(const httplib::Request& ARequest, httplib::Response& AResponse) {
  if (!FControlEnabled || !FromLoopback(ARequest)) {
    SendText(AResponse, 403, "control is not available");
    return;
  }
  const std::string What = ARequest.matches[1];
  int Count = -1;
  if (!ReadCount(ARequest, Count)) {
    SendText(AResponse, 400, "count must be a positive number");
    return;
  }
  // Limits the fault to one command of either service.
  const std::string Command = LowerAscii(ARequest.get_param_value("command"));
  using TSwitch = TFaults::TSwitch;
  static const std::map<std::string, TSwitch> Switches = {
      {"silence", TSwitch::Silence}, {"cut", TSwitch::Cut},   {"drop", TSwitch::Drop},
      {"close", TSwitch::Close},     {"html", TSwitch::Html},
  };
  if (What == "delay" || What == "late") {
    const auto Ms = TextToInt(ARequest.get_param_value("ms"));
    if (!Ms || *Ms < 0 || *Ms > MaxSilenceMs)
      return SendText(AResponse, 400, "ms must be 0.." + std::to_string(MaxSilenceMs));
    if (What == "delay")
      FFaults.SetDelay(static_cast<int>(*Ms), Count, Command);
    else
      FFaults.SetLate(static_cast<int>(*Ms), Count, Command);
  } else if (What == "status") {
    const auto Code = TextToInt(ARequest.get_param_value("code"));
    if (!Code || *Code < 100 || *Code > 599)
      return SendText(AResponse, 400, "code must be an HTTP status");
    FFaults.SetStatus(static_cast<int>(*Code), ARequest.get_param_value("text"), Count, Command);
  } else if (What == "contenttype") {
    const std::string Type = ARequest.get_param_value("type");
    if (Type.empty())
      return SendText(AResponse, 400, "type is missing");
    FFaults.SetContentType(Type, Count, Command);
  } else if (const auto Switch = Switches.find(What); Switch != Switches.end()) {
    FFaults.SetSwitch(Switch->second, Count, Command);
  } else if (What == "reset") {
    FFaults.Reset();
  } else if (What == "clock") {
    if (!ARequest.has_param("set")) {
      FClock.Release();
    } else {
      std::string Text = ARequest.get_param_value("set");
      for (char& C : Text)
        if (C == '+')
          C = ' '; // a query's plus is a blank to a shell user
      const auto Moment = TServerClock::Parse(Text);
      if (!Moment)
        return SendText(AResponse, 400, "set must be yyyy-mm-dd hh:mm[:ss]");
      FClock.Fix(*Moment);
    }
  } else if (What == "requests") {
    std::string Lines;
    for (const auto& Line : FFaults.Requests())
      Lines += Line + "\n";
    if (ARequest.has_param("clear"))
      FFaults.ClearRequests();
    return SendText(AResponse, 200, Lines);
  } else {
    return SendText(AResponse, 404, "unknown control " + What);
  }
  SendText(AResponse, 200, "ok");
}

} // namespace refserver
