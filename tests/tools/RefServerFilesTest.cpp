/*
 * Checks the reference server's files service. --publish puts a file into a folder, and the
 * service lists files matching a pattern and downloads their exact bytes. A missing file, a bad
 * pattern or missing parameters each get an error status. An unreadable published file or an
 * unusable --sign-key stops the server from starting. With a usable key, a detached Ed25519
 * signature of each file can be downloaded under the file's name plus ".sig". The signing key is
 * generated inside the test, so the signature can be checked against its public half.
 */
#include "ToolProcesses.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

namespace {

// True only when the file opens and every byte is written.
bool WriteFile(const QString& APath, const QByteArray& ABytes) {
  QFile File(APath);
  return File.open(QIODevice::WriteOnly) && File.write(ABytes) == ABytes.size();
}

} // namespace

TEST(RefServerFiles, ListsMatchingUpgradesAndDownloadsTheirBytes) {
  QTemporaryDir Folder;
  // The explicit length keeps the embedded zero byte, so the download below is compared byte for
  // byte.
  const QByteArray Zip("PK\x03\x04\x00\x01\xff\r\n tail", 15);
  ASSERT_TRUE(WriteFile(Folder.filePath("ZORBENU_01_06.zip"), Zip));
  ASSERT_TRUE(WriteFile(Folder.filePath("readme.txt"), "not an upgrade"));
  // A single digit before the underscore fails the \d\d pattern, so this file is published but not
  // listed.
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
  // Folder names match without regard to case, and without a regex every published file is listed.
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
  // A pattern that does not compile, or a request with no folder, gets 500.
  EXPECT_EQ(Server.Files("files", {{"folder", "update_zorbenu"}, {"regex", "(unclosed"}})->status,
            500);
  EXPECT_EQ(Server.Files("files", {})->status, 500);
}

TEST(RefServerFiles, UnreadablePublishedFileStopsTheStart) {
  TRefServer Server({"--publish", "update_ZORBENU:/nonexistent/ZORBENU_01_06.zip"});
  EXPECT_FALSE(Server.Started());
}

TEST(RefServerFiles, SignKeyPublishesADetachedSignatureBesideEachFile) {
  QTemporaryDir Folder;
  const QByteArray Zip("PK\x03\x04 signed upgrade", 20);
  ASSERT_TRUE(WriteFile(Folder.filePath("ZORBENU_01_07.zip"), Zip));
  // A key pair made here, the private half written as PEM the way openssl genpkey does.
  EVP_PKEY* Key = nullptr;
  // Ed25519 signatures are always 64 bytes. KeyOwner frees the key on every exit, including a
  // failed ASSERT.
  EVP_PKEY_CTX* Context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  ASSERT_EQ(EVP_PKEY_keygen_init(Context), 1);
  ASSERT_EQ(EVP_PKEY_keygen(Context, &Key), 1);
  EVP_PKEY_CTX_free(Context);
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> KeyOwner(Key, &EVP_PKEY_free);
  const QString KeyFile = Folder.filePath("upgrade.key");
  FILE* Pem = std::fopen(KeyFile.toLocal8Bit().constData(), "w");
  ASSERT_NE(Pem, nullptr);
  // The key is written unencrypted, so the server can load it without a passphrase.
  ASSERT_EQ(PEM_write_PrivateKey(Pem, Key, nullptr, nullptr, 0, nullptr, nullptr), 1);
  // Closed before the server starts, so the key file is complete when it is read.
  std::fclose(Pem);

  TRefServer Server({"--publish", "update_ZORBENU:" + Folder.filePath("ZORBENU_01_07.zip"),
                     "--sign-key", KeyFile});
  ASSERT_TRUE(Server.Started());
  // The listing still offers only the zip; the signature is fetched by name.
  const auto Files =
      ItemsOf(ParseXml(Server.Files(
                  "files", {{"folder", "update_zorbenu"}, {"regex", R"(zorbenu_\d\d_\d\d\.zip)"}})),
              "file");
  ASSERT_EQ(Files.size(), 1u);
  const auto Signature =
      Server.Files("download", {{"folder", "update_ZORBENU"}, {"file", "ZORBENU_01_07.zip.sig"}});
  ASSERT_TRUE(Signature);
  EXPECT_EQ(Signature->status, 200);
  ASSERT_EQ(Signature->body.size(), 64u);
  EVP_MD_CTX* Verify = EVP_MD_CTX_new();
  // Ed25519 takes no digest, so the digest is null and verification is one-shot over the whole
  // zip.
  ASSERT_EQ(EVP_DigestVerifyInit(Verify, nullptr, nullptr, nullptr, Key), 1);
  EXPECT_EQ(EVP_DigestVerify(Verify, reinterpret_cast<const unsigned char*>(Signature->body.data()),
                             Signature->body.size(),
                             reinterpret_cast<const unsigned char*>(Zip.constData()),
                             static_cast<size_t>(Zip.size())),
            1);
  EVP_MD_CTX_free(Verify);

  // A key file that holds no usable key stops the start instead of publishing unsigned.
  ASSERT_TRUE(WriteFile(Folder.filePath("bad.key"), "not a key"));
  TRefServer Refused({"--publish", "update_ZORBENU:" + Folder.filePath("ZORBENU_01_07.zip"),
                      "--sign-key", Folder.filePath("bad.key")});
  EXPECT_FALSE(Refused.Started());
}
