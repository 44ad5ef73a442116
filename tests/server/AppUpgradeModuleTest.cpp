#include "RESTFixture.h"

#include "server/FolderFilesClass.h"
#include "server/RESTAppUpgradeModule.h"
#include "support/EventWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

namespace {

// The upgrade module beside the canteen fixture, with its own listing and record.
class AppUpgradeModuleTest : public TRESTFixture {
protected:
  void SetUp() override {
    TRESTFixture::SetUp();
    FolderFiles = &FFiles;
    AppUpgrade = &FRecord;
    FUpgrade = std::make_unique<TRESTAppUpgrade>();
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

  void Download(const QString& AFileName) {
    FUpgrade->SetUpgradeFileName(AFileName);
    TRESTParams params;
    params.AddPair(QStringLiteral("folder"), TRESTAppUpgrade::DownloadFolder());
    params.AddPair(QStringLiteral("file"), QStringLiteral("ZORBENU_01_06.zip"));
    bool done = false;
    FUpgrade->Request(
        QStringLiteral("download"),
        [&] {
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
  EXPECT_EQ(FFiles.Items(2)->Size, 0);
  EXPECT_TRUE(FFiles.Items(2)->Time.IsNull());
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ExecuteAsync")));
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.ProcessXMLResponse.End")));
}

TEST_F(AppUpgradeModuleTest, UnknownDocumentLeavesTheListEmpty) {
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
  const QByteArray binary("PK\x03\x04\x00\xff\xfe\r\n\x00zip", 14);
  const TCase cases[] = {
      {"bytes", 200, "application/octet-stream", binary, true},
      {"empty", 200, "application/octet-stream", QByteArray(), true},
      {"error page", 404, "text/html", "<html>Not found</html>", false},
      {"wrong type", 200, "text/plain", "hello", false},
  };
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
          raised = e.Message().contains(target);
        }
        done = true;
      },
      params);
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(raised);
  EXPECT_FALSE(QFile::exists(target));
}

TEST_F(AppUpgradeModuleTest, UnansweredRequestEndsInTheTimeOut) {
  QString deadUrl;
  {
    TLoopbackServer gone;
    deadUrl = gone.BaseUrl();
  }
  UseServer(deadUrl);
  FUpgrade->SetBaseURL();
  // A short time-out stands in for the 60 s one.
  FUpgrade->SetTimeoutMs(300);
  int timeouts = 0;
  bool completed = false;
  FUpgrade->SetOnRequestTimeout([&] { ++timeouts; });
  FUpgrade->RequestFileList([&] { completed = true; });
  ASSERT_TRUE(WaitFor([&] { return timeouts > 0; }));
  Settle();
  EXPECT_EQ(timeouts, 1);
  EXPECT_FALSE(completed);
  EXPECT_FALSE(FUpgrade->RequestTimeoutTimer()->isActive());
  EXPECT_TRUE(FUpgrade->IsConnectError());
  EXPECT_TRUE(LogText().contains(QStringLiteral("RESTAppUpgrade.Request TIMEOUT")));
}
