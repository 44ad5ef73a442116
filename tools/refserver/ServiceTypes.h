#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace refserver {

// One request of a terminal: the command of the URL path and the query parameters.
struct TServiceRequest {
  std::string Command; // lower case
  std::multimap<std::string, std::string> Params;

  bool Has(const std::string& AName) const { return Params.count(AName) > 0; }
  // The first value of the parameter, or empty text.
  std::string Param(const std::string& AName) const {
    const auto Found = Params.find(AName);
    return Found == Params.end() ? std::string() : Found->second;
  }
};

// What goes back over HTTP.
struct TAnswer {
  int Status = 200;
  std::string ContentType;
  std::string Body;

  static TAnswer Xml(std::string ABody) { return {200, "application/xml", std::move(ABody)}; }
  static TAnswer Bytes(std::string ABody) {
    return {200, "application/octet-stream", std::move(ABody)};
  }
  static TAnswer Message(int AStatus, std::string AText) {
    return {AStatus, "text/plain; charset=UTF-8", std::move(AText)};
  }
};

// A refused command. The text is Slovak: the terminal shows it to the serving staff as it is.
class TServiceError : public std::runtime_error {
public:
  explicit TServiceError(const std::string& AText, int AStatus = 500)
      : std::runtime_error(AText), FStatus(AStatus) {}
  int Status() const { return FStatus; }

private:
  int FStatus;
};

} // namespace refserver
