/*
 * Runs the upgrade REST module against loopback servers. A listing request fills the shared file
 * list, and a download writes the raw response body to the upgrade file name. Refused, silent,
 * stalled or oversized exchanges end without calling the completion. The fixture points the global
 * file list and upgrade record at its own members and builds a fresh module for each test. A
 * completion that stops the request time-out and then calls GetResponse both processes the reply
 * and, as the in-flight test shows, lets the next request be sent.
 */
#include "RESTFixture.h"

#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Sends a download in APieces pieces of 100 bytes, AGapMs apart.
class TStreamingServer {
public:
  // The body is APieces * 100 bytes, with piece i filled with the letter 'a' + i % 26, so each
  // piece differs from its neighbours.
  TStreamingServer(int APieces, int AGapMs) {
    for (int i = 0; i < APieces; ++i)
      FBody += QByteArray(100, static_cast<char>('a' + i % 26));
    // Matches every path. The count is atomic because the handler runs on the server's thread
    // while the test reads it from its own.
    FServer.Get(R"(/.*)", [this, AGapMs](const httplib::Request&, httplib::Response& AResponse) {
      ++FRequests;
      AResponse.set_content_provider(
          static_cast<size_t>(FBody.size()), "application/octet-stream",
          [this, AGapMs](size_t AOffset, size_t, httplib::DataSink& ASink) {
            // The provider is asked for the body at growing offsets, and only pieces after the
            // first wait AGapMs. Each call writes exactly 100 bytes, which stays in bounds because
            // the body is a whole number of pieces. Returning true keeps the stream going.
            if (AOffset > 0)
              std::this_thread::sleep_for(std::chrono::milliseconds(AGapMs));
            ASink.write(FBody.constData() + AOffset, 100);
            return true;
          });
    });
    // Binding before listening fixes the free port, so BaseUrl is correct before the thread
    // starts.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    // Waits until the server listens, so a request sent right after construction is not refused.
    while (!FServer.is_running())
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ~TStreamingServer() {
    // Stopping first makes listen_after_bind return; joining without it would block for good.
    FServer.stop();
    FThread.join();
  }
  QString BaseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(FPort); }
  const QByteArray& Body() const { return FBody; }
  int Requests() const { return FRequests; }

private:
  QByteArray FBody;
  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<int> FRequests{0};
};

// The upgrade module beside the canteen fixture, with its own listing and record.
class AppUpgradeModuleTest : public TRESTFixture {
protected:
  void SetUp() override {
    TRESTFixture::SetUp();
    FolderFiles = &FFiles;
    AppUpgrade = &FRecord;
    FUpgrade = std::make_unique<TRESTAppUpgrade>();
    // Reads the base URL of the fixture's server. Tests that switch servers call UseServer and
    // then SetBaseURL again.
    FUpgrade->SetBaseURL();
  }
  void TearDown() override {
    FUpgrade.reset();
    FolderFiles = nullptr;
    AppUpgrade = nullptr;
    TRESTFixture::TearDown();
  }

  // Lets queued events run for a moment without expecting anything.
  static void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 200)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  // The folder and file parameters name the file on the server. SetUpgradeFileName names where the
  // body is written locally.
  void Download(const QString& AFileName) {
    FUpgrade->SetUpgradeFileName(AFileName);
    TRESTParams params;
    params.AddPair(QStringLiteral("folder"), TRESTAppUpgrade::DownloadFolder());
    params.AddPair(QStringLiteral("file"), QStringLiteral("ZORBENU_01_06.zip"));
    bool done = false;
    FUpgrade->Request(
        QStringLiteral("download"),
        [&] {
          // Stopping the time-out before GetResponse ends the in-flight state, so later requests
          // in the same test are sent.
          FUpgrade->RequestTimeoutTimer()->stop();
          FUpgrade->GetResponse();
          done = true;
        },
        params);
    ASSERT_TRUE(WaitFor([&] { return done; }));
  }

  TFolderFiles FFiles;
  TAppUpgrade FRecord;
  std::unique_ptr<TRESTAppUpgrade> FUpgrade;
};

// Three entries are expected from this listing. The capitalised File entry still counts, but its
// capitalised Size does not. The note element is skipped. The last entry's non-numeric size and
// missing time come out as zero and null.
const QByteArray Listing =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FOLDERFILES>"
    "<file><file>ZORBENU_01_06.zip</file><size>2048</size><time>2024-05-01 08:00:00</time></file>"
    "<File><file>zorbenu_01_07.zip</file><Size>99</Size><time>2024-05-02 09:30:00</time></File>"
    "<note>skipped</note>"
    "<file><file>ZORBENU_01_08.zip</file><size>12kB</size></file>"
    "</FOLDERFILES>";

} // namespace

TEST_F(AppUpgradeModuleTest, ListingIsAskedForAndReadOnTheUIThread) {
  ServeXml(Listing);
  // A leftover entry, showing that the list is emptied when the request is sent.
  FFiles.AddItem(QStringLiteral("stale.zip"), QStringLiteral("1"), QString());
  bool done = false;
  bool onUIThread = false;
  FUpgrade->RequestFileList([&] {
    onUIThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    FUpgrade->RequestTimeoutTimer()->stop();
    FUpgrade->GetResponse();
    done = true;
  });
  // Returns before the answer: the list is emptied and the time-out runs.
  EXPECT_FALSE(done);
  EXPECT_EQ(FFiles.Count(), 0);
  EXPECT_TRUE(FUpgrade->RequestTimeoutTimer()->isActive());
  // 60000 ms is the limit the module starts with; the failure tests lower it with SetTimeoutMs.
  EXPECT_EQ(FUpgrade->RequestTimeoutTimer()->interval(), 60000);

  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(onUIThread);
  const TLoopbackRequest request = FServer.LastRequest();
  EXPECT_EQ(request.Path, QStringLiteral("/velkor/files/files"));
  const QUrlQuery query(request.Query());
  QStringList names;
  for (const auto& item : query.queryItems())
    names.append(item.first);
  EXPECT_EQ(names, QStringList({"client", "pswd", "folder", "regex", "_ver", "_time"}));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("folder"), QUrl::FullyDecoded),
            QStringLiteral("update_zorbenu"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("regex"), QUrl::FullyDecoded),
            QStringLiteral("zorbenu_\\d\\d_\\d\\d\\.zip"));

  ASSERT_EQ(FFiles.Count(), 3);
  EXPECT_EQ(FFiles.Items(0)->FileName, QStringLiteral("ZORBENU_01_06.zip"));
  EXPECT_EQ(FFiles.Items(0)->Size, 2048);
  EXPECT_FALSE(FFiles.Items(0)->Time.IsNull());
  // Field names are exact: "Size" is no size.
  EXPECT_EQ(FFiles.Items(1)->FileName, QStringLiteral("zorbenu_01_07.zip"));
  EXPECT_EQ(FFiles.Items(1)->Size, 0);
  // "12kB" reads as size 0, and with no time element the time stays null.
  EXPECT_EQ(FFiles.Items(2)->Size, 0);
  EXPECT_TRUE(FFiles.Items(2)->Time.IsNull());
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ExecuteAsync")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ProcessXMLResponse.End")));
}

TEST_F(AppUpgradeModuleTest, UnknownDocumentLeavesTheListEmpty) {
  // The root element differs from the listing's, so nothing is added and the log names the root.
  ServeXml("<files><file><file>ZORBENU_01_06.zip</file></file></files>");
  bool done = false;
  FUpgrade->RequestFileList([&] {
    FUpgrade->RequestTimeoutTimer()->stop();
    FUpgrade->GetResponse();
    done = true;
  });
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_EQ(FFiles.Count(), 0);
  EXPECT_TRUE(LogText().contains(QStringLiteral("!!Unknown XML response: files")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ProcessXMLResponse.End")));
}

TEST_F(AppUpgradeModuleTest, SecondRequestWhileOneIsInFlightIsDropped) {
  ServeXml(Listing);
  int first = 0;
  // This completion leaves the time-out running: the request stays in flight.
  FUpgrade->RequestFileList([&] {
    FUpgrade->GetResponse();
    ++first;
  });
  ASSERT_TRUE(WaitFor([&] { return first == 1; }));
  ASSERT_EQ(FFiles.Count(), 3);
  const int sent = FServer.RequestCount();

  int second = 0;
  FUpgrade->RequestFileList([&] { ++second; });
  // The dropped request still empties the list, but it sends nothing and its completion never
  // runs.
  EXPECT_EQ(FFiles.Count(), 0);
  Settle();
  EXPECT_EQ(FServer.RequestCount(), sent);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(first, 1);

  // Once the completion stops the time-out, the module sends again.
  FUpgrade->RequestTimeoutTimer()->stop();
  FUpgrade->RequestFileList([&] { ++second; });
  ASSERT_TRUE(WaitFor([&] { return second == 1; }));
  EXPECT_EQ(FServer.RequestCount(), sent + 1);
}

TEST_F(AppUpgradeModuleTest, DownloadWritesTheRawBody) {
  struct TCase {
    const char* Name;
    int Status;
    QByteArray ContentType;
    QByteArray Body;
    bool Written;
  };
  // Zero bytes and CR LF in the body show that it is saved byte for byte, without any text
  // conversion.
  const QByteArray binary("PK\x03\x04\x00\xff\xfe\r\n\x00zip", 14);
  const TCase cases[] = {
      {"bytes", 200, "application/octet-stream", binary, true},
      {"empty", 200, "application/octet-stream", QByteArray(), true},
      {"error page", 404, "text/html", "<html>Not found</html>", false},
      {"wrong type", 200, "text/plain", "hello", false},
  };
  // A non-200 status or a content type other than octet-stream writes no file. An empty body with
  // the right type still writes an empty file.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FServer.SetReply(c.Status, c.ContentType, c.Body);
    const QString target = FDir.filePath(QStringLiteral("dl_%1.zip").arg(QLatin1String(c.Name)));
    Download(target);
    EXPECT_EQ(FServer.LastRequest().Path, QStringLiteral("/velkor/files/download"));
    const QUrlQuery query(FServer.LastRequest().Query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("folder")), QStringLiteral("update_ZORBENU"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("file")), QStringLiteral("ZORBENU_01_06.zip"));
    EXPECT_EQ(QFile::exists(target), c.Written);
    if (c.Written) {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), c.Body);
    }
  }
}

TEST_F(AppUpgradeModuleTest, DownloadWithoutFileNameWritesNothing) {
  FServer.SetReply(200, "application/octet-stream", "bytes");
  // An existing file of the usual name must stay as it is.
  const QString usual = FDir.filePath(QStringLiteral("ZORBENU_01_06.zip"));
  QFile keep(usual);
  ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
  keep.write("old");
  keep.close();
  // With an empty upgrade file name the reply is still processed, as the log shows, but no file is
  // written.
  Download(QString());
  QFile file(usual);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("old"));
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ProcessStreamResponse.Start")));
}

TEST_F(AppUpgradeModuleTest, UnwritableDownloadRaisesAndLeavesNoFile) {
  FServer.SetReply(200, "application/octet-stream", "bytes");
  const QString target = FDir.filePath(QStringLiteral("missing/folder/ZORBENU_01_06.zip"));
  FUpgrade->SetUpgradeFileName(target);
  TRESTParams params;
  bool raised = false;
  bool done = false;
  FUpgrade->Request(
      QStringLiteral("download"),
      [&] {
        FUpgrade->RequestTimeoutTimer()->stop();
        try {
          FUpgrade->GetResponse();
        } catch (const EZorbenuError& e) {
          // The error counts as raised only if its message names the unwritable path.
          raised = e.Message().contains(target);
        }
        done = true;
      },
      params);
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(raised);
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AppUpgradeModuleTest, FailedOrSilentExchangeEndsQuietly) {
  struct TCase {
    const char* Name;
    bool Silent; // accepts and never answers; otherwise nobody listens
    const char* LogLine;
  };
  const TCase cases[] = {
      {"silent", true, "RESTAppUpgrade.Request TIMEOUT"},
      {"refused", false, "!!RESTAppUpgrade Execute error: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSilentListener silent;
    // Silent means a listener that accepts but never replies, so the exchange ends by time-out.
    // Refused means a port nobody listens on, so it ends by an execute error.
    UseServer(c.Silent ? silent.BaseUrl()
                       : QStringLiteral("http://127.0.0.1:%1").arg(UnusedLoopbackPort()));
    FUpgrade->SetBaseURL();
    // A short inactivity limit stands in for the 60 s one.
    FUpgrade->SetTimeoutMs(300);
    int timeouts = 0;
    bool completed = false;
    FUpgrade->SetOnRequestTimeout([&] { ++timeouts; });
    FUpgrade->RequestFileList([&] { completed = true; });
    EXPECT_TRUE(FUpgrade->InFlight());
    // InFlight turning false is the only sign the exchange ended, since neither the completion nor
    // the time-out hook is called.
    ASSERT_TRUE(WaitFor([&] { return !FUpgrade->InFlight(); }));
    Settle();
    // Nobody is told: an upgrade that cannot reach the server never reloads the screen.
    EXPECT_EQ(timeouts, 0);
    EXPECT_FALSE(completed);
    EXPECT_FALSE(FUpgrade->RequestTimeoutTimer()->isActive());
    EXPECT_FALSE(FUpgrade->IsConnectError());
    EXPECT_TRUE(LogText().contains(QString::fromLatin1(c.LogLine)));
  }
}

TEST_F(AppUpgradeModuleTest, InactivityLimitLetsAMovingDownloadFinish) {
  // 20 pieces 50 ms apart: a second in all, never 300 ms without a byte.
  TStreamingServer server(20, 50);
  UseServer(server.BaseUrl());
  FUpgrade->SetBaseURL();
  FUpgrade->SetTimeoutMs(300);
  const QString target = FDir.filePath(QStringLiteral("ZORBENU_01_06.zip"));
  FUpgrade->SetUpgradeFileName(target);
  TRESTParams params;
  params.AddPair(QStringLiteral("file"), QStringLiteral("ZORBENU_01_06.zip"));
  int done = 0;
  FUpgrade->Request(
      QStringLiteral("download"),
      [&] {
        FUpgrade->RequestTimeoutTimer()->stop();
        FUpgrade->GetResponse();
        ++done;
      },
      params);
  // The next listing while the download runs is dropped; the download is not given up.
  QTest::qWait(200);
  ASSERT_TRUE(FUpgrade->InFlight());
  bool listed = false;
  FUpgrade->RequestFileList([&] { listed = true; });
  ASSERT_TRUE(WaitFor([&] { return done == 1; }, 5000));
  Settle();
  EXPECT_FALSE(listed);
  // One request in all: the listing asked for during the download never reached the server.
  EXPECT_EQ(server.Requests(), 1);
  QFile file(target);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), server.Body());
  EXPECT_FALSE(LogText().contains(QStringLiteral("TIMEOUT")));

  // The same server pausing longer than the limit ends the exchange.
  TStreamingServer stalling(2, 2000);
  UseServer(stalling.BaseUrl());
  FUpgrade->SetBaseURL();
  FUpgrade->Request(
      QStringLiteral("download"), [&] { ++done; }, params);
  ASSERT_TRUE(WaitFor([&] { return !FUpgrade->InFlight(); }, 5000));
  // The stalled exchange ends by time-out without calling its completion, so done stays at the 1
  // from the first download.
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.Request TIMEOUT")));
}

TEST_F(AppUpgradeModuleTest, DownloadPastItsCapEndsWithoutAFile) {
  // 4096 bytes against a 1000-byte cap: the exchange ends early, no completion runs and nothing is
  // written.
  FServer.SetReply(200, "application/octet-stream", QByteArray(4096, 'z'));
  const QString target = FDir.filePath(QStringLiteral("capped.zip"));
  FUpgrade->SetUpgradeFileName(target);
  FUpgrade->SetMaxBodyBytes(1000);
  TRESTParams params;
  params.AddPair(QStringLiteral("folder"), TRESTAppUpgrade::DownloadFolder());
  params.AddPair(QStringLiteral("file"), QStringLiteral("ZORBENU_01_06.zip"));
  bool completed = false;
  FUpgrade->Request(QStringLiteral("download"), [&] { completed = true; }, params);
  ASSERT_TRUE(WaitFor([&] { return !FUpgrade->InFlight(); }));
  Settle();
  EXPECT_FALSE(completed);
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(LogText().contains(QStringLiteral("more than 1000 bytes")));

  // The next listing is not held to the download's cap.
  FServer.SetReply(200, "application/xml", Listing + QByteArray(2000, ' '));
  bool listed = false;
  FUpgrade->RequestFileList([&] { listed = true; });
  // The 2000 spaces push the reply past 1000 bytes, so reaching this completion shows the cap
  // applied only to the download.
  ASSERT_TRUE(WaitFor([&] { return listed; }));
}
