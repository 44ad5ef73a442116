#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <httplib.h>
#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The moment every server test starts at: Monday 13 May 2024, 11:30, lunch has begun.
inline const char* const TestServerClock = "2024-05-13 11:30:00";
inline const char* const TestToday = "2024-05-13";
inline const char* const TestTomorrow = "2024-05-14";

using TQuery = std::vector<std::pair<std::string, std::string>>;

// The reference server as its own process: a fresh demo database in a temporary folder, a
// free loopback port and the fixed test clock. With "--cert" among the arguments the client
// speaks HTTPS.
class TRefServer {
public:
  explicit TRefServer(const QStringList& AExtraArguments = {});
  ~TRefServer();

  bool Started() const { return FPort > 0; }
  int Port() const { return FPort; }
  QString Folder() const { return FFolder.path(); }

  // A command of the canteen service as a terminal sends it: credentials first, then the
  // parameters unencoded in the given order, then "_ver" and "_time".
  httplib::Result Food(const std::string& ACommand, const TQuery& AParams = {},
                       const std::string& AClient = "T01",
                       const std::string& APassword = "zorbenu");
  httplib::Result Files(const std::string& ACommand, const TQuery& AParams = {});
  // Any path, e.g. the control endpoint.
  httplib::Result Get(const std::string& APath);
  httplib::Client& Client() { return *FClient; }

private:
  QTemporaryDir FFolder;
  QProcess FProcess;
  int FPort = 0;
  std::unique_ptr<httplib::Client> FClient;
};

// Target of a service command with the terminal's query layout.
std::string ServicePath(const std::string& AResource, const std::string& ACommand,
                        const TQuery& AParams, const std::string& AClient,
                        const std::string& APassword);

// The answer parsed; an empty document when it is no XML.
pugi::xml_document ParseXml(const httplib::Result& AResult);
// Text of the first child element of that name ("" when absent).
std::string FieldOf(const pugi::xml_node& ANode, const char* AName);
// The item elements of a list document, e.g. every "order" of "orders".
std::vector<pugi::xml_node> ItemsOf(const pugi::xml_document& ADocument, const char* AName);
// The same for a document parsed in the same expression: the items keep it alive, since
// nodes of a document that is gone point into freed memory.
class TXmlItems {
public:
  TXmlItems(pugi::xml_document&& ADocument, const char* AName);
  std::size_t size() const { return FItems.size(); }
  bool empty() const { return FItems.empty(); }
  const pugi::xml_node& operator[](std::size_t AIndex) const { return FItems[AIndex]; }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

private:
  std::shared_ptr<pugi::xml_document> FDocument;
  std::vector<pugi::xml_node> FItems;
};
inline TXmlItems ItemsOf(pugi::xml_document&& ADocument, const char* AName) {
  return TXmlItems(std::move(ADocument), AName);
}
// The "remain" item of one dish in a "remains" answer (empty node when none).
pugi::xml_node RemainOf(const pugi::xml_document& ARemains, const std::string& ACategory,
                        const std::string& ANumber);
// The same for a "remains" answer parsed in the same expression; the node keeps it alive.
class TXmlNode {
public:
  TXmlNode(pugi::xml_document&& ADocument, const std::string& ACategory,
           const std::string& ANumber);
  operator const pugi::xml_node&() const { return FNode; }
  pugi::xml_node child(const char* AName) const { return FNode.child(AName); }
  bool empty() const { return FNode.empty(); }

private:
  std::shared_ptr<pugi::xml_document> FDocument;
  pugi::xml_node FNode;
};
inline TXmlNode RemainOf(pugi::xml_document&& ARemains, const std::string& ACategory,
                         const std::string& ANumber) {
  return TXmlNode(std::move(ARemains), ACategory, ANumber);
}

// The virtual card reader as its own process; its device is reachable under LinkPath().
class TVirtualReader {
public:
  explicit TVirtualReader(const QStringList& AArguments);
  ~TVirtualReader();

  bool Started() const { return FStarted; }
  QString LinkPath() const { return FLinkPath; }
  QProcess& Process() { return FProcess; }
  // Stops the reader (SIGTERM) and waits for its end; true when it ended by itself cleanly.
  bool Stop();

private:
  QTemporaryDir FFolder;
  QString FLinkPath;
  QProcess FProcess;
  bool FStarted = false;
};

// Reads from a serial-like device until AExpectedSize bytes arrived or about five seconds
// passed (the bound only matters when a test is about to fail).
std::string ReadLine(int AFd, std::size_t AExpectedSize);
