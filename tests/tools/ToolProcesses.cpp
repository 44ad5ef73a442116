/*
 * Starts the reference server and the virtual card reader as child processes, each in its own
 * folder. Start-up waits until the process prints a ready line, and the server's line carries the
 * port it chose. TRefServer then sends requests through an HTTP client on that port, and Food and
 * Files build their paths with ServicePath. ParseXml, ItemsOf, FieldOf and RemainOf read the XML
 * answers and turn a missing answer or node into empty values instead of failing. TXmlItems and
 * TXmlNode keep their document in shared storage, so the nodes they hold stay valid.
 */
#include "ToolProcesses.h"

#include <QElapsedTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// This is the overall limit for a ready line, shared by the server and the reader.
const int StartTimeoutMs = 20000;

// Waits for the process to print a line beginning with APrefix and returns the rest of it.
QString WaitForLine(QProcess& AProcess, const QString& APrefix) {
  QElapsedTimer Timer;
  Timer.start();
  while (Timer.elapsed() < StartTimeoutMs) {
    while (AProcess.canReadLine()) {
      const QString Line = QString::fromUtf8(AProcess.readLine()).trimmed();
      if (Line.startsWith(APrefix))
        return Line.mid(APrefix.size());
    }
    if (AProcess.state() == QProcess::NotRunning)
      return {};
    AProcess.waitForReadyRead(100);
  }
  return {};
}

// Asks the process to end, and kills it only if it has not exited within 10 s.
void Terminate(QProcess& AProcess) {
  if (AProcess.state() == QProcess::NotRunning)
    return;
  AProcess.terminate();
  if (!AProcess.waitForFinished(10000)) {
    AProcess.kill();
    AProcess.waitForFinished(5000);
  }
}

} // namespace

// Parameters are appended in order with no escaping. For example, ("food", "remains", {{"meal",
// "O"}}, "T01", "zorbenu") gives
// "/velkor/food/remains?client=T01&pswd=zorbenu&meal=O&_ver=1.00&_time=11_30_00.000".
std::string ServicePath(const std::string& AResource, const std::string& ACommand,
                        const TQuery& AParams, const std::string& AClient,
                        const std::string& APassword) {
  std::string Path =
      "/velkor/" + AResource + "/" + ACommand + "?client=" + AClient + "&pswd=" + APassword;
  for (const auto& [Name, Value] : AParams)
    Path += "&" + Name + "=" + Value;
  return Path + "&_ver=1.00&_time=11_30_00.000";
}

TRefServer::TRefServer(const QStringList& AExtraArguments) {
  // Port 0 lets the server choose a free port and report it in its ready line. The database lives
  // in this instance's own folder, so each server starts fresh.
  QStringList Arguments = {"--db",    FFolder.filePath("server.db"),       "--port", "0", "--demo",
                           "--clock", QString::fromLatin1(TestServerClock)};
  Arguments += AExtraArguments;
  FProcess.setProcessChannelMode(QProcess::SeparateChannels);
  // Standard error is discarded, so only standard output is searched for the ready line.
  FProcess.setStandardErrorFile(QProcess::nullDevice());
  FProcess.start(QStringLiteral(REFSERVER_PATH), Arguments);
  FPort = WaitForLine(FProcess, QStringLiteral("listening on ")).toInt();
  // Without a server the client points at a closed port, so requests fail instead of crash.
  const bool Https = AExtraArguments.contains(QStringLiteral("--cert"));
  FClient = std::make_unique<httplib::Client>((Https ? "https://127.0.0.1:" : "http://127.0.0.1:") +
                                              std::to_string(FPort > 0 ? FPort : 1));
  // The test's own certificate; what the terminal checks is tested through the terminal.
  FClient->enable_server_certificate_verification(false);
  // The read limit is 20 s, so a request delayed by a control fault still gets its answer.
  FClient->set_read_timeout(20, 0);
}

TRefServer::~TRefServer() {
  Terminate(FProcess);
}

httplib::Result TRefServer::Food(const std::string& ACommand, const TQuery& AParams,
                                 const std::string& AClient, const std::string& APassword) {
  return FClient->Get(ServicePath("food", ACommand, AParams, AClient, APassword));
}

httplib::Result TRefServer::Files(const std::string& ACommand, const TQuery& AParams) {
  // Files always signs in as terminal T01.
  return FClient->Get(ServicePath("files", ACommand, AParams, "T01", "zorbenu"));
}

httplib::Result TRefServer::Get(const std::string& APath) {
  return FClient->Get(APath);
}

// With no answer, the empty document returned makes ItemsOf empty and FieldOf return "". A body
// that fails to parse is not reported here.
pugi::xml_document ParseXml(const httplib::Result& AResult) {
  pugi::xml_document Document;
  if (AResult)
    Document.load_buffer(AResult->body.data(), AResult->body.size());
  return Document;
}

// A missing child gives "", because pugixml's text of an empty node is "".
std::string FieldOf(const pugi::xml_node& ANode, const char* AName) {
  return ANode.child(AName).text().as_string();
}

// Only direct children of the root element with that name are taken, in document order.
std::vector<pugi::xml_node> ItemsOf(const pugi::xml_document& ADocument, const char* AName) {
  std::vector<pugi::xml_node> Items;
  for (const auto& Item : ADocument.document_element().children(AName))
    Items.push_back(Item);
  return Items;
}

// The document is moved into shared storage before its nodes are taken, so the nodes point into a
// document that lives as long as this object.
TXmlItems::TXmlItems(pugi::xml_document&& ADocument, const char* AName)
    : FDocument(std::make_shared<pugi::xml_document>(std::move(ADocument))),
      FItems(ItemsOf(*FDocument, AName)) {}

// The first remain matching both category and number is returned. A null node means none matched,
// so a following child().text().as_int() gives its default, such as the -99 in FreeRemain.
pugi::xml_node RemainOf(const pugi::xml_document& ARemains, const std::string& ACategory,
                        const std::string& ANumber) {
  for (const auto& Item : ItemsOf(ARemains, "remain"))
    if (FieldOf(Item, "pxCode") == ACategory && FieldOf(Item, "number") == ANumber)
      return Item;
  return {};
}

TVirtualReader::TVirtualReader(const QStringList& AArguments) {
  FLinkPath = FFolder.filePath(QStringLiteral("cardreader"));
  FProcess.start(QStringLiteral(VIRTUALREADER_PATH),
                 QStringList{QStringLiteral("--link"), FLinkPath} + AArguments);
  // The reader counts as started only if its ready line carries some text after the prefix.
  FStarted = !WaitForLine(FProcess, QStringLiteral("reader ready: ")).isEmpty();
}

TVirtualReader::~TVirtualReader() {
  Terminate(FProcess);
}

// Succeeds only on a normal exit with code 0 within 10 s.
bool TVirtualReader::Stop() {
  FProcess.terminate();
  return FProcess.waitForFinished(10000) && FProcess.exitStatus() == QProcess::NormalExit &&
         FProcess.exitCode() == 0;
}

// Gathers bytes until at least AExpectedSize have arrived or 5 s pass, polling 100 ms at a time.
// It may return more than expected, since each read takes up to 256 bytes. A read of zero bytes
// neither adds nor stops, EAGAIN and EINTR are retried, and any other error ends the loop with
// what has arrived so far.
std::string ReadLine(int AFd, std::size_t AExpectedSize) {
  std::string Received;
  QElapsedTimer Timer;
  Timer.start();
  while (Received.size() < AExpectedSize && Timer.elapsed() < 5000) {
    pollfd Watched{AFd, POLLIN, 0};
    if (poll(&Watched, 1, 100) <= 0)
      continue;
    char Buffer[256];
    const ssize_t Got = read(AFd, Buffer, sizeof Buffer);
    if (Got > 0)
      Received.append(Buffer, static_cast<std::size_t>(Got));
    else if (Got < 0 && errno != EAGAIN && errno != EINTR)
      break;
  }
  return Received;
}

// As with TXmlItems, the shared document keeps the found remain node valid for this object's
// lifetime.
TXmlNode::TXmlNode(pugi::xml_document&& ADocument, const std::string& ACategory,
                   const std::string& ANumber)
    : FDocument(std::make_shared<pugi::xml_document>(std::move(ADocument))),
      FNode(RemainOf(*FDocument, ACategory, ANumber)) {}
