#include "ToolProcesses.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool WriteFile(const QString& APath, const QByteArray& ABytes) {
  QFile File(APath);
  return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size();
}

} // namespace

TEST(RefServerFiles, ListsMatchingUpgradesAndDownloadsTheirBytes) {
  QTemporaryDir Folder;
  const QByteArray Zip("PK\x03\x04\x00\x01\xff\r\n tail", 15);
  ASSERT_TRUE(WriteFile(Folder.filePath("ZORBENU_01_06.zip"), Zip));
  ASSERT_TRUE(WriteFile(Folder.filePath("readme.txt"), "not an upgrade"));
  ASSERT_TRUE(WriteFile(Folder.filePath("ZORBENU_1_07.zip"), "wrong name"));
  TRefServer Server({"--publish", "update_ZORBENU:" + Folder.filePath("ZORBENU_01_06.zip"),
                     "--publish", "update_ZORBENU:" + Folder.filePath("readme.txt"), "--publish",
                     "update_ZORBENU:" + Folder.filePath("ZORBENU_1_07.zip")});
  ASSERT_TRUE(Server.Started());

  // The terminal asks in lower case, with the pattern written raw into the query.
  const auto Listing =
      Server.Files("files", {{"folder", "update_zorbenu"}, {"regex", R"(zorbenu_\d\d_\d\d\.zip)"}});
  ASSERT_TRUE(Listing);
  EXPECT_EQ(Listing->status, 200);
  EXPECT_EQ(Listing->get_header_value("Content-Type"), "application/xml");
  const auto Document = ParseXml(Listing);
  EXPECT_STREQ(Document.document_element().name(), "folderFiles");
  const auto Files = ItemsOf(Document, "file");
  ASSERT_EQ(Files.size(), 1u);
  EXPECT_EQ(FieldOf(Files[0], "file"), "ZORBENU_01_06.zip");
  EXPECT_EQ(FieldOf(Files[0], "size"), std::to_string(Zip.size()));
  EXPECT_EQ(FieldOf(Files[0], "time").size(), 19u); // yyyy-mm-dd hh:mm:ss
  EXPECT_EQ(ItemsOf(ParseXml(Server.Files("files", {{"folder", "UPDATE_zorbenu"}})), "file").size(),
            3u);

  const auto Download =
      Server.Files("download", {{"folder", "update_ZORBENU"}, {"file", "ZORBENU_01_06.zip"}});
  ASSERT_TRUE(Download);
  EXPECT_EQ(Download->status, 200);
  EXPECT_EQ(Download->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(Download->body, Zip.toStdString());

  const auto Missing =
      Server.Files("download", {{"folder", "update_ZORBENU"}, {"file", "ZORBENU_09_09.zip"}});
  ASSERT_TRUE(Missing);
  EXPECT_EQ(Missing->status, 404);
  EXPECT_EQ(Server.Files("files", {{"folder", "update_zorbenu"}, {"regex", "(unclosed"}})->status,
            500);
  EXPECT_EQ(Server.Files("files", {})->status, 500);
}

TEST(RefServerFiles, UnreadablePublishedFileStopsTheStart) {
  TRefServer Server({"--publish", "update_ZORBENU:/nonexistent/ZORBENU_01_06.zip"});
  EXPECT_FALSE(Server.Started());
}
