// Bytes from the card reader's serial line, handed over one by one as the reader thread does,
// collected into card texts and turned into card numbers by the rules of each reader type.

#include "FuzzSupport.h"

#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "reader/CardReadForm.h"

#include <QStringList>

namespace {

const char* const ReaderTypes[] = {"VK-EM", "VK-EM4", "VK-EM3", "DUHA", "DIP", "", "OTHER"};

void CheckCardNumber(const QString& ACardText, const TConfig& AConfig) {
  FUZZ_CHECK(!ACardText.isEmpty() && ACardText.size() <= MaxCardTextLength);
  for (const QChar c : ACardText)
    FUZZ_CHECK(c.unicode() >= 32);
  const QString number = CardTextToCardNumber(ACardText, AConfig);
  const QString type = AConfig.CardReaderType();
  const QString plain = ACardText.startsWith(u';') ? ACardText.mid(1) : ACardText;
  if (type == QLatin1String("DUHA")) {
    FUZZ_CHECK(number == plain.left(8));
  } else if (type == QLatin1String("VK-EM")) {
    FUZZ_CHECK(number == plain.left(10));
  } else if (type == QLatin1String("VK-EM4") || type == QLatin1String("VK-EM3")) {
    const int zeros = type == QLatin1String("VK-EM4") ? 2 : 4;
    const QString cut = plain.left(10);
    FUZZ_CHECK(number == (cut.size() == 10 ? QString(zeros, u'0') + cut.mid(zeros) : cut));
  } else if (type == QLatin1String("DIP")) {
    FUZZ_CHECK(number.size() <= 10);
    FUZZ_CHECK(plain.contains(number));
  } else {
    FUZZ_CHECK(number == plain);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0)
    return 0;
  static TConfig config;
  Config = &config;
  config.SetCardReaderType(QString::fromLatin1(ReaderTypes[AData[0] % std::size(ReaderTypes)]));

  QStringList cards;
  ResumeReadCard([&](const QString& ACardText) {
    CheckCardNumber(ACardText, config);
    cards.append(ACardText);
  });
  for (std::size_t i = 1; i < ASize; ++i) {
    const auto byte = static_cast<char16_t>(AData[i]);
    TDataAvailable::ComPortDataAvailable(byte == 0 ? QString() : QString(QChar(byte)));
  }
  // Every card text ended by a control character came through, none more.
  int terminators = 0;
  for (std::size_t i = 1; i < ASize; ++i)
    terminators += AData[i] > 0 && AData[i] < 32 ? 1 : 0;
  FUZZ_CHECK(cards.size() <= terminators);
  SuspendReadCard();
  return 0;
}
