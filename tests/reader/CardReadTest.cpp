/*
 * Tests card reading from two sides. In some tests a pseudo-terminal stands in for the reader
 * port, so bytes travel through the port's read thread to the card callback. In others, characters
 * are fed straight into the data-available handler and the result is there at once. Together they
 * cover how control characters close a card text, how start, stop, suspend and resume treat the
 * port and the callback, how each reader type turns a text into a card number, which frames are
 * dropped, and how the read dialog is shown, cancelled and laid out.
 */
#include "reader/CardReadForm.h"

#include "admin/DataModule.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "reader/COMPort.h"

#include "../platform/SerialTestPty.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class CardRead : public ::testing::Test {
protected:
  void SetUp() override { Config = &FConfig; }
  void TearDown() override {
    // The order matters. Stopping first removes the port, and the start test expects no port
    // afterwards. Suspending then drops the callback. Clearing the buffer discards a half-read
    // text such as "12", so it cannot prefix the next test's first card.
    StopReadCard();
    SuspendReadCard();
    ClearCardBuffer();
    Config = nullptr;
  }

  // Starts reading a pseudo-terminal as the configured reader port.
  bool StartOnPty() {
    if (!FPty.Valid())
      return false;
    FConfig.SetCardReaderPort(FPty.SlavePath());
    return StartReadCard(nullptr, Collector());
  }
  TCardNumberReadyProc Collector() {
    return [this](const QString& ACardNumber) { FCards << ACardNumber; };
  }
  // Sends ABytes and waits until the reader has handed every one of them over.
  bool Send(const QByteArray& ABytes) {
    TReadThread* const thread = ReadCardPort() ? ReadCardPort()->ReadThread() : nullptr;
    if (!thread)
      return false;
    // Once the loop has begun, each pass past the first stands for one byte handed over.
    if (!ProcessEventsUntil([&] { return thread->LoopCount() >= 1; }))
      return false;
    // The target is counted before writing, so no pass caused by these bytes is missed. For
    // example, with LoopCount at 1, "123\r\n" (5 bytes) sets the target to 6. Reaching it means
    // all five bytes went through the callback, so FCards can be checked right away.
    const std::uint64_t target = thread->LoopCount() + ABytes.size();
    return FPty.Write(ABytes) && ProcessEventsUntil([&] { return thread->LoopCount() >= target; });
  }
  // Skips the port and its thread. Each string goes to the handler on the test thread, so any card
  // it completes is in FCards when Feed returns.
  static void Feed(const QStringList& ATexts) {
    for (const QString& text : ATexts)
      TDataAvailable::ComPortDataAvailable(text);
  }

  TConfig FConfig;
  TTestPty FPty;
  QStringList FCards;
};

} // namespace

TEST_F(CardRead, ReaderBytesBecomeOneCardText) {
  ASSERT_TRUE(StartOnPty());
  ASSERT_TRUE(Send(QByteArray("123\r\n")));
  EXPECT_EQ(FCards, QStringList{"123"});
  ASSERT_TRUE(Send(QByteArray(";0012345678?\r")));
  EXPECT_EQ(FCards, (QStringList{"123", ";0012345678?"}));
}

TEST_F(CardRead, SuspendDropsCardsAndResumeStartsAfresh) {
  ASSERT_TRUE(StartOnPty());
  ASSERT_TRUE(Send(QByteArray("12")));
  SuspendReadCard();
  ASSERT_TRUE(Send(QByteArray("34\r")));
  EXPECT_TRUE(FCards.isEmpty());
  ResumeReadCard(Collector());
  ASSERT_TRUE(Send(QByteArray("56\r")));
  EXPECT_EQ(FCards, QStringList{"56"});
}

TEST_F(CardRead, ControlCharactersEndAtMostOneCardText) {
  ResumeReadCard(Collector());
  // Traced: CR and LF on an empty buffer give nothing and "" adds nothing. "AB" ends at the CR,
  // and ESC on the emptied buffer ends nothing. The space is kept as text, so " 5" ends at 0x1F.
  // The strings "12" and "34" join until the TAB.
  Feed({"\r", "\n", "", "A", "B", "\r", "\n", "\x1b", " ", "5", "\x1f", "12", "34", "\t"});
  EXPECT_EQ(FCards, (QStringList{"AB", " 5", "1234"}));
}

TEST_F(CardRead, CardWithoutCallbackIsDiscardedAtItsTerminator) {
  Feed({"9", "\r"});
  ResumeReadCard(Collector());
  Feed({"8", "\r"});
  EXPECT_EQ(FCards, QStringList{"8"});
}

TEST_F(CardRead, CardArrivingInsideTheCallbackStartsFromAnEmptyBuffer) {
  // A message box in the callback runs a nested event loop that delivers the next card.
  bool nested = false;
  // The callback feeds the handler again while it is handling "12". The expected list shows the
  // buffer was emptied before the callback ran: "45" arrives on its own, and the "6" stays
  // buffered until "7" and CR make "67". The nested flag stops the "45" call from feeding once
  // more.
  ResumeReadCard([&](const QString& ACardNumber) {
    FCards << ACardNumber;
    if (!nested) {
      nested = true;
      Feed({"4", "5", "\r", "6"});
    }
  });
  Feed({"1", "2", "\r"});
  Feed({"7", "\r"});
  EXPECT_EQ(FCards, (QStringList{"12", "45", "67"}));
}

TEST_F(CardRead, OverlongTextIsNoCard) {
  ResumeReadCard(Collector());
  // Exactly MaxCardTextLength characters still make a card. The second frame is two longer and is
  // dropped at its CR. The "77" after it starts from an empty buffer instead of carrying the
  // excess.
  const QString longest(MaxCardTextLength, QLatin1Char('1'));
  Feed({longest, "\r"});
  Feed({longest, "2", "3", "\r"});
  Feed({"77", "\r"});
  EXPECT_EQ(FCards, (QStringList{longest, "77"}));
}

TEST_F(CardRead, StartReadCardKeepsItsFirstPort) {
  ASSERT_TRUE(StartOnPty());
  TComPort* const port = ReadCardPort();
  ASSERT_NE(port, nullptr);
  // Neither a new port nor a new callback.
  QStringList other;
  EXPECT_TRUE(StartReadCard(nullptr, [&](const QString& A) { other << A; }));
  EXPECT_EQ(ReadCardPort(), port);
  ASSERT_TRUE(Send(QByteArray("42\r")));
  EXPECT_EQ(FCards, QStringList{"42"});
  EXPECT_TRUE(other.isEmpty());
  StopReadCard();
  EXPECT_EQ(ReadCardPort(), nullptr);
}

TEST_F(CardRead, PortThatCannotOpenIsNotRetriedUntilStopped) {
  FConfig.SetCardReaderPort(QStringLiteral("/nonexistent/ttyQ7"));
  // Opening fails, yet a port object remains with no read thread. Later starts report success
  // without trying to open again until StopReadCard clears it.
  EXPECT_FALSE(StartReadCard(nullptr, Collector()));
  TComPort* const port = ReadCardPort();
  ASSERT_NE(port, nullptr);
  // Still the broken port, not tried again: an existing port counts as started.
  EXPECT_TRUE(StartReadCard(nullptr, Collector()));
  EXPECT_EQ(ReadCardPort(), port);
  EXPECT_EQ(port->ReadThread(), nullptr);
  StopReadCard();
  EXPECT_EQ(ReadCardPort(), nullptr);
  ASSERT_TRUE(StartOnPty());
  ASSERT_TRUE(Send(QByteArray("1\r")));
  EXPECT_EQ(FCards, QStringList{"1"});
}

TEST_F(CardRead, StartReadCardStartsTheAutoCancelOfAVisibleDialog) {
  TfrmCardRead form;
  int started = 0;
  form.SetAutoCancelStartProc([&] { ++started; });
  FConfig.SetCardReaderPort(QStringLiteral("/nonexistent/ttyQ7"));
  StartReadCard(&form, Collector());
  EXPECT_EQ(started, 0);
  form.show(); // showing calls it once
  ASSERT_EQ(started, 1);
  StartReadCard(&form, Collector());
  EXPECT_EQ(started, 2);
}

TEST_F(CardRead, CardNumberRulesPerReaderType) {
  struct TCase {
    const char* ReaderType;
    const char* CardText;
    const char* CardNumber;
  };
  // Worked rows: one type takes the first ten characters after an optional ';', so "1234567890XY"
  // becomes "1234567890". Another zeroes the second of ten digits ("0123456789" becomes
  // "0023456789") and leaves eight digits alone. Another zeroes the first four of ten. Another
  // cuts ten digits to eight. The marked type keeps the last ten digits before '?', even when the
  // type name is in lower case. An empty type only strips a leading ';', and an unknown type keeps
  // the text as it is.
  const TCase cases[] = {
      {"VK-EM", "1234567890XY", "1234567890"},
      {"VK-EM", ";1234567890", "1234567890"},
      {"VK-EM4", "0123456789", "0023456789"},
      {"VK-EM4", "0123456789AB", "0023456789"},
      {"VK-EM4", "12345678", "12345678"},
      {"VK-EM3", "0123456789", "0000456789"},
      {"VK-EM3", "123456789", "123456789"},
      {"DUHA", "1234567890", "12345678"},
      {"DUHA", "123456", "123456"},
      {"DIP", ";01234567890?", "1234567890"},
      {"DIP", ";123?", "123"},
      {"DIP", "01234567890?\r\n", "1234567890"},
      {"dip", " 9876543210123?", "6543210123"},
      {"DIP", ";", ""},
      {"", ";123", "123"},
      {"", "AB;12", "AB;12"},
      {"OTHER", "12345678901234", "12345678901234"},
  };
  for (const TCase& test : cases) {
    FConfig.SetCardReaderType(QString::fromLatin1(test.ReaderType));
    EXPECT_EQ(CardTextToCardNumber(QString::fromLatin1(test.CardText)),
              QString::fromLatin1(test.CardNumber))
        << test.ReaderType << " " << test.CardText;
  }
}

// Reader noise is no card: a frame with bytes no reader sends, or shorter than the card number
// of the configured reader type, never reaches the callback.
TEST_F(CardRead, FramesThatCannotBeACardAreDropped) {
  struct TCase {
    const char* ReaderType;
    QString Frame;
    bool Passed;
  };
  const TCase cases[] = {
      {"VK-EM", "1234567890", true},
      {"VK-EM", ";1234567890XY", true},
      {"VK-EM", "123456789", false},
      {"VK-EM4", "12345678", false},
      {"DUHA", "12345678", true},
      {"DUHA", "1234567", false},
      {"DIP", ";01234567890?", true},
      {"DIP", ";123?", false},
      {"VK-EM", QString::fromLatin1("12345\xe9" "67890"), false},
      {"", QString::fromLatin1("AB\xff"), false},
      {"", "77", true},
  };
  for (const TCase& c : cases) {
    FConfig.SetCardReaderType(QString::fromLatin1(c.ReaderType));
    FCards.clear();
    ResumeReadCard(Collector());
    for (const QChar ch : c.Frame)
      TDataAvailable::ComPortDataAvailable(QString(ch));
    TDataAvailable::ComPortDataAvailable(QStringLiteral("\r"));
    // A passing frame arrives as its raw text, not as its card number. A nine-digit frame is
    // dropped under a type whose number has ten digits. A frame holding a 0xE9 or 0xFF character
    // is dropped whatever the type.
    EXPECT_EQ(FCards, c.Passed ? QStringList{c.Frame} : QStringList())
        << c.ReaderType << " " << c.Frame.toStdString();
  }
}

TEST_F(CardRead, ShowAndHideTheDialog) {
  TfrmCardRead form;
  ASSERT_EQ(frmCardRead, &form);
  ShowReadCard(QString());
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.lblInfo->text(), QStringLiteral("Priložte kartu..."));
  ShowReadCard(QStringLiteral("Karta?"));
  EXPECT_EQ(form.lblInfo->text(), QStringLiteral("Karta?"));
  HideReadCard();
  EXPECT_FALSE(form.isVisible());
  HideReadCard();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(CardRead, CancelAndCloseHideTheDialog) {
  TfrmCardRead form;
  form.show();
  form.btnCancel->click(); // no hooks set
  EXPECT_FALSE(form.isVisible());

  QStringList calls;
  form.SetAutoCancelStopProc([&] { calls << "stop"; });
  form.SetCardReadCancelledProc([&] { calls << "cancelled"; });
  form.show();
  form.btnCancel->click();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(calls, (QStringList{"stop", "cancelled"}));

  calls.clear();
  form.show();
  form.close();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(calls, QStringList{"stop"});

  form.show();
  form.AutoCancelTimeout();
  EXPECT_FALSE(form.isVisible());
}

TEST_F(CardRead, DialogLiesAlongTheBottomOfTheMainWindow) {
  TData data;
  QWidget mainForm;
  mainForm.setGeometry(100, 40, 1024, 768);
  mainForm.show();
  TfrmCardRead form(&mainForm);
  EXPECT_EQ(form.size(), QSize(650, 170));
  ShowReadCard(QString());
  // The dialog takes the main window's left edge and width. Its y is 40 + 768 - 170 - 18 = 620, so
  // its bottom at 790 lies 18 above the window's bottom at 808.
  EXPECT_EQ(form.geometry(), QRect(100, 40 + 768 - 170 - 18, 1024, 170));

  // The info rectangle within its margins, the text 15 inside the info area, the button
  // at the right end of the 75 high strip.
  const QRect info = form.InfoLayout->geometry();
  EXPECT_EQ(form.recInfo->geometry(), QRect(5, 5, info.width() - 10, info.height() - 15));
  const QRect text = form.lblInfo->contentsRect().translated(form.lblInfo->pos());
  EXPECT_EQ(text, QRect(15, 15, info.width() - 30, info.height() - 30));
  EXPECT_EQ(form.lblInfo->font().pixelSize(), 24);
  EXPECT_TRUE(form.lblInfo->font().bold());
  EXPECT_EQ(form.ButtomLayout->height(), 75);
  // The button's x is 1024 - 5 - 270 = 749, so its right edge at 1019 sits 5 in from the dialog's
  // edge. Its y of 10 and height of 60 leave 5 below it in the 75-high strip.
  EXPECT_EQ(form.btnCancel->geometry(), QRect(1024 - 5 - 270, 10, 270, 60));
  EXPECT_EQ(form.btnCancel->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(form.btnCancel->icon().isNull());
  EXPECT_FALSE(form.StartReadTimer->isActive());
  EXPECT_EQ(form.StartReadTimer->interval(), 20);
}
