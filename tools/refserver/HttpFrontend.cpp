#include "HttpFrontend.h"

#include "CanteenService.h"
#include "Faults.h"
#include "FileService.h"
#include "ServerClock.h"
#include "Values.h"

#include <httplib.h>

#include <cstdio>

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
                             TServerClock& AClock, bool AControlEnabled)
    : FServer(std::make_unique<httplib::Server>()), FCanteen(ACanteen), FFiles(AFiles),
      FFaults(AFaults), FClock(AClock), FControlEnabled(AControlEnabled) {
  // Held (silent) requests each keep a worker, so the pool must outlast a retrying terminal.
  FServer->new_task_queue = [] { return new httplib::ThreadPool(64); };

  auto Service = [this](auto& AService) {
    return [this, &AService](const httplib::Request& ARequest, httplib::Response& AResponse) {
      FFaults.Record(ARequest.method + " " + ARequest.target);
      const TFaults::TPlan Plan = FFaults.Take();
      if (Plan.Silent)
        FFaults.HoldWhileSilent(MaxSilenceMs);
      if (Plan.DelayMs > 0)
        FFaults.Delay(Plan.DelayMs);
      if (Plan.Status != 0) {
        SendText(AResponse, Plan.Status,
                 Plan.StatusText.empty() ? "Server je dočasne nedostupný." : Plan.StatusText);
        return;
      }
      TAnswer Answer = AService.Handle(ToServiceRequest(ARequest));
      if (!Plan.ContentType.empty())
        Answer.ContentType = Plan.ContentType;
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
  if (What == "delay") {
    const auto Ms = TextToInt(ARequest.get_param_value("ms"));
    if (!Ms || *Ms < 0 || *Ms > MaxSilenceMs)
      return SendText(AResponse, 400, "ms must be 0.." + std::to_string(MaxSilenceMs));
    FFaults.SetDelay(static_cast<int>(*Ms), Count);
  } else if (What == "status") {
    const auto Code = TextToInt(ARequest.get_param_value("code"));
    if (!Code || *Code < 100 || *Code > 599)
      return SendText(AResponse, 400, "code must be an HTTP status");
    FFaults.SetStatus(static_cast<int>(*Code), ARequest.get_param_value("text"), Count);
  } else if (What == "contenttype") {
    const std::string Type = ARequest.get_param_value("type");
    if (Type.empty())
      return SendText(AResponse, 400, "type is missing");
    FFaults.SetContentType(Type, Count);
  } else if (What == "silence") {
    FFaults.SetSilence(Count);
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
