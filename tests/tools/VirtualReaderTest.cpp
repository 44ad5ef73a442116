/*
 * Tests the virtual card reader by starting it as a process and opening the device behind its link
 * the way a terminal opens its port. Each test compares the bytes read there with what the
 * arguments, or the lines written to the reader's standard input, should produce. ReadLine's time
 * bound turns a missing byte into a failure instead of a hang.
 */
#include "ToolProcesses.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The terminal's side of the line, opened through the link as the terminal opens its port.
class TLineEnd {
public:
  // O_NONBLOCK keeps open from waiting on the line, and O_NOCTTY keeps the device from becoming
  // the test's controlling terminal.
  explicit TLineEnd(const QString& APath)
      : FFd(open(APath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~TLineEnd() {
    if (FFd >= 0)
      close(FFd);
  }
  bool IsOpen() const { return FFd >= 0; }
  std::string Read(std::size_t AExpectedSize) const { return ReadLine(FFd, AExpectedSize); }

private:
  int FFd;
};

} // namespace

TEST(VirtualReader, CardsArriveByteForByteEachEndedByCarriageReturn) {
  const struct {
    QStringList Arguments;
    std::string Expected;
  } Cases[] = {
      {{"--card", "1234567890", "--card", "AB CD", "--card", "Žľ"},
       "1234567890\rAB CD\r\xC5\xBD\xC4\xBE\r"},
      {{"--dip", "--card", "1000000001"}, ";1000000001?\r"},
      {{"--delay-ms", "20", "--card", "1", "--card", "2"}, "1\r2\r"},
  };
  for (const auto& Case : Cases) {
    TVirtualReader Reader(Case.Arguments + QStringList{"--no-stdin"});
    ASSERT_TRUE(Reader.Started());
    TLineEnd Line(Reader.LinkPath());
    ASSERT_TRUE(Line.IsOpen());
    // The joined arguments are printed with a failure, so the failing case can be identified.
    EXPECT_EQ(Line.Read(Case.Expected.size()), Case.Expected)
        << Case.Arguments.join(' ').toStdString();
  }
}

TEST(VirtualReader, TypedLinesBecomeCardsAndTheLineOutlivesAReopenedPort) {
  TVirtualReader Reader({});
  ASSERT_TRUE(Reader.Started());
  {
    TLineEnd Line(Reader.LinkPath());
    ASSERT_TRUE(Line.IsOpen());
    Reader.Process().write(" 42 \n\n");
    ASSERT_TRUE(Reader.Process().waitForBytesWritten(5000));
    // The spaces around 42 are dropped, so only the three bytes 42 and a carriage return arrive.
    EXPECT_EQ(Line.Read(3), "42\r");
  }
  // The terminal closes its port (administration) and opens it again: cards still arrive.
  TLineEnd Reopened(Reader.LinkPath());
  ASSERT_TRUE(Reopened.IsOpen());
  Reader.Process().write("XYZ\r\n0012");
  ASSERT_TRUE(Reader.Process().waitForBytesWritten(5000));
  Reader.Process().closeWriteChannel(); // the last line needs no line end
  // The CRLF after XYZ yields a single carriage return, and 0012 is sent once standard input is
  // closed.
  EXPECT_EQ(Reopened.Read(9), "XYZ\r0012\r");

  const QString Link = Reader.LinkPath();
  EXPECT_TRUE(Reader.Stop());
  // Stopping the reader also removes its link.
  EXPECT_FALSE(QFileInfo(Link).isSymLink());
}

TEST(VirtualReader, RawLinesWriteTheirBytesUnframed) {
  TVirtualReader Reader({"--dip"});
  ASSERT_TRUE(Reader.Started());
  TLineEnd Line(Reader.LinkPath());
  ASSERT_TRUE(Line.IsOpen());
  Reader.Process().write("!raw 00ff0a41\n7\n");
  ASSERT_TRUE(Reader.Process().waitForBytesWritten(5000));
  // The explicit length of 8 keeps the leading zero byte from ending the string, and the literal
  // is split so the A is not taken into the preceding hex escape.
  EXPECT_EQ(Line.Read(8), std::string("\x00\xff\x0a" "A;7?\r", 8));
}

TEST(VirtualReader, RefusesToReplaceAFileThatIsNoLink) {
  QTemporaryDir Folder;
  const QString Path = Folder.filePath("cardreader");
  QFile File(Path);
  ASSERT_TRUE(File.open(QIODevice::WriteOnly));
  File.close();
  QProcess Reader;
  Reader.start(QStringLiteral(VIRTUALREADER_PATH), {"--link", Path, "--no-stdin"});
  ASSERT_TRUE(Reader.waitForFinished(10000));
  EXPECT_NE(Reader.exitCode(), 0);
  // The reader must exit with an error and leave the regular file in place.
  EXPECT_TRUE(QFileInfo(Path).isFile());
}
