#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace refserver {

struct TServerOptions {
  std::string DbPath;
  std::string Host = "127.0.0.1";
  int Port = 8080;
  bool Demo = false;
  bool ControlEnabled = true;
  std::string Clock; // fixed server time, empty: the machine's clock
  int DelayMs = 0;
  std::vector<std::pair<std::string, std::string>> Terminals; // code, password
  std::vector<std::pair<std::string, std::string>> Publish;   // folder, file path
  std::string SignKey; // PEM Ed25519 private key: published files get a "<name>.sig"
  // HTTPS with this certificate chain and private key (PEM files); both empty: plain HTTP.
  std::string CertFile;
  std::string KeyFile;
  bool Help = false;
};

// Reads the command line; returns the reason when it cannot.
std::optional<std::string> ParseOptions(int AArgc, char* AArgv[], TServerOptions& AOptions);
std::string Usage();

} // namespace refserver
