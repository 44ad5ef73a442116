/*
 * Loads and saves the terminal settings as keys of the "config" section of an INI file, and keeps
 * both passwords in an encrypted Base64 form. LoadFromFile reads the program folder's Zorbenu.ini
 * through ReadKeys. SaveToFile writes a subset of the keys into an existing file named after the
 * program. Both go through WithIniFile, which turns any failure into one EZorbenuError. The cipher
 * key and the initial register are derived once and shared by every encryption and decryption.
 */
#include "core/ConfigClass.h"

#include "core/Errors.h"
#include "core/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <memory>

#ifndef ZORBENU_VERSION_MAJOR
// A build without version definitions reports version 0.00.
#define ZORBENU_VERSION_MAJOR 0
#endif
#ifndef ZORBENU_VERSION_MINOR
#define ZORBENU_VERSION_MINOR 0
#endif

namespace {

const QString Section = QStringLiteral("config");

// ---- Password cipher -----------------------------------------------------------------------
// AES-192 in 8-bit cipher feedback mode. Key: SHA-1 of the passphrase's UTF-16LE bytes,
// padded with zeros to 24 bytes; initial register: the key's encryption of a zero block.
// Terminals in the field hold passwords made this way, so it must not change.

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;
// AES-192 key length in bytes; the 20-byte SHA-1 digest fills the first 20, and the rest stay zero
// from the array's value-initialisation.
constexpr int KeySize = 24;
constexpr int BlockSize = 16;

// Lays each UTF-16 unit out low byte first, so 'A' becomes bytes 0x41, 0x00; the output is always
// twice the text's length.
QByteArray Utf16Le(const QString& AText) {
  QByteArray bytes;
  bytes.reserve(AText.size() * 2);
  for (const QChar c : AText) {
    bytes.append(static_cast<char>(c.unicode() & 0xFF));
    bytes.append(static_cast<char>(c.unicode() >> 8));
  }
  return bytes;
}

struct TCipherKey {
  std::array<unsigned char, KeySize> Key{};
  std::array<unsigned char, BlockSize> Register{};
};

// Hashes the passphrase into Key, then encrypts one zero block in ECB mode without padding, so
// exactly 16 bytes land in Register.
TCipherKey MakeCipherKey() {
  TCipherKey result;
  const QByteArray phrase = Utf16Le(QStringLiteral("BluePikeHarbour"));
  unsigned int digestSize = 0;
  if (EVP_Digest(phrase.constData(), static_cast<size_t>(phrase.size()), result.Key.data(),
                 &digestSize, EVP_sha1(), nullptr) != 1)
    throw EZorbenuError(QStringLiteral("SHA-1 is not available"));
  TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  const std::array<unsigned char, BlockSize> zero{};
  int outSize = 0;
  if (!ctx ||
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_192_ecb(), nullptr, result.Key.data(), nullptr) != 1 ||
      EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
      EVP_EncryptUpdate(ctx.get(), result.Register.data(), &outSize, zero.data(), BlockSize) != 1)
    throw EZorbenuError(QStringLiteral("AES is not available"));
  return result;
}

// The function-local static runs the derivation once, on first use; if it throws, the next call
// tries again.
const TCipherKey& CipherKey() {
  static const TCipherKey key = MakeCipherKey();
  return key;
}

// Every call starts from the initial register, so equal passwords give equal texts.
QByteArray RunCfb8(const QByteArray& AInput, bool AEncrypt) {
  // Empty input returns before CipherKey, so an empty stored password never triggers the key
  // derivation.
  if (AInput.isEmpty())
    return {};
  const TCipherKey& key = CipherKey();
  TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
  // CFB-8 is a stream mode, so the output has as many bytes as the input.
  QByteArray output(AInput.size(), Qt::Uninitialized);
  int outSize = 0;
  if (!ctx ||
      EVP_CipherInit_ex(ctx.get(), EVP_aes_192_cfb8(), nullptr, key.Key.data(), key.Register.data(),
                        AEncrypt ? 1 : 0) != 1 ||
      EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &outSize,
                       reinterpret_cast<const unsigned char*>(AInput.constData()),
                       static_cast<int>(AInput.size())) != 1)
    throw EZorbenuError(QStringLiteral("AES is not available"));
  output.truncate(outSize);
  return output;
}

// ---- Key helpers ---------------------------------------------------------------------------

QString AsciiUpper(QString AText) {
  // Only ASCII a..z are raised, so the result does not depend on the locale.
  for (QChar& c : AText)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - (u'a' - u'A'));
  return AText;
}

bool SameText(const QString& A, const char* B) {
  return A.compare(QLatin1String(B), Qt::CaseInsensitive) == 0;
}

// Any text other than L or XL, in any case, including an empty one, gives 1 (M).
int FontSizeFromText(const QString& AText) {
  const QString text = AsciiUpper(AText);
  if (text == u"XL")
    return 3;
  if (text == u"L")
    return 2;
  return 1;
}

QString FontSizeToText(int AValue) {
  if (AValue == 3)
    return QStringLiteral("XL");
  if (AValue == 2)
    return QStringLiteral("L");
  return QStringLiteral("M");
}

bool ValidReportDays(int AValue) {
  return AValue >= 1 && AValue <= 30;
}

// Reads the existing file AFileName and hands it to AWork. Any failure on the way becomes one
// error whose text (AErrorText, with "%1" for the cause) says what was being done. A missing
// file is normal use, not an error: false.
template <class TWork>
bool WithIniFile(const QString& AFileName, const QString& AErrorText, TWork&& AWork) {
  // Both callers need an existing file, so SaveToFile never creates a new one.
  if (!QFileInfo(AFileName).isFile())
    return false;
  try {
    TIniFile ini;
    QString error;
    if (!ini.LoadFromFile(AFileName, &error))
      throw EZorbenuError(error);
    AWork(ini);
  } catch (const std::exception& e) {
    // Errors from loading, from AWork and from saving inside AWork all end up here, e.g. as
    // "Invalid configuration: '" followed by the cause and "'".
    throw EZorbenuError(AErrorText.arg(QString::fromUtf8(e.what())));
  }
  return true;
}

// Either slash counts, so a value such as "docs\help.html" is used as written instead of being
// prefixed with AppDir.
bool HasFolderPart(const QString& AFileName) {
  return AFileName.contains(u'/') || AFileName.contains(u'\\');
}

QString WithTrailingSlash(const QString& AFolder) {
  return AFolder.endsWith(u'/') ? AFolder : AFolder + u'/';
}

} // namespace

TConfig::TConfig(const QString& AProgramFile)
    : FProgramFile(AProgramFile.isEmpty() ? QCoreApplication::applicationFilePath()
                                          : AProgramFile) {
  FRESTDateFormat = QStringLiteral("yyyy/mm/dd");
  FRESTDateDelimiter = u'-';
  FRESTTimeFormat = QStringLiteral("HH:MM:SS");
  FRESTTimeDelimiter = u':';
  FAppDir = WithTrailingSlash(QFileInfo(FProgramFile).absolutePath());
  FTempDir = WithTrailingSlash(QDir::tempPath());
  // Major in the high 16 bits, minor in the low 16; e.g. 1 and 5 give 0x00010005 and the text
  // "1.05", with the minor padded to two digits.
  FAppVer = (static_cast<std::uint32_t>(ZORBENU_VERSION_MAJOR) << 16) |
            (static_cast<std::uint32_t>(ZORBENU_VERSION_MINOR) & 0xFFFF);
  FAppVerStr =
      QStringLiteral("%1.%2").arg(AppVerMajor()).arg(AppVerMinor(), 2, 10, QLatin1Char('0'));
  FDebugLog = false;
  FLoaded = false;
}

QString TConfig::LoadFileName() const {
  // The name is fixed here, while SaveFileName follows the program's base name; they are the same
  // file only when that base name is Zorbenu.
  return FAppDir + QStringLiteral("Zorbenu.ini");
}

QString TConfig::SaveFileName() const {
  const QFileInfo program(FProgramFile);
  return WithTrailingSlash(program.absolutePath()) + program.completeBaseName() +
         QStringLiteral(".ini");
}

void TConfig::SetAutoCancelTimeout(int AValue) {
  // Negative values become 0, and anything above one day's seconds becomes 86400.
  FAutoCancelTimeout = std::clamp(AValue, 0, MaxAutoCancelTimeout);
}

bool TConfig::LoadFromFile() {
  if (!WithIniFile(LoadFileName(), QStringLiteral("Invalid configuration: '%1'"),
                   [this](const TIniFile& AIni) { ReadKeys(AIni); }))
    return false;
  // Loaded becomes true only after every key has been read; a missing file leaves it false and the
  // defaults in place.
  FLoaded = true;
  return true;
}

void TConfig::ReadKeys(const TIniFile& AIni) {
  FServerIP = AIni.ReadString(Section, QStringLiteral("ServerIP"), QStringLiteral("127.0.0.1"));
  FServerPort = AIni.ReadString(Section, QStringLiteral("ServerPort"), QStringLiteral("8080"));
  FServerHTTPS = AIni.ReadBool(Section, QStringLiteral("ServerHTTPS"), false);
  FCardReaderPort = AIni.ReadString(Section, QStringLiteral("CardReaderPort"), QString());
  FCardReaderType =
      AsciiUpper(AIni.ReadString(Section, QStringLiteral("CardReaderType"), QString()));
  FTerminalCode = AIni.ReadString(Section, QStringLiteral("TerminalCode"), QString()).trimmed();
  FTerminalPsw = AIni.ReadString(Section, QStringLiteral("TerminalPsw"), QString()).trimmed();
  // The key in the file is AutoCloseTimeout, and SaveToFile does not write it.
  SetAutoCancelTimeout(AIni.ReadInteger(Section, QStringLiteral("AutoCloseTimeout"), 20));
  FScreenSaverTime = AIni.ReadInteger(Section, QStringLiteral("ScreenSaverTime"), 180);
  FAdvertTime = AIni.ReadInteger(Section, QStringLiteral("AdvertTime"), 5);
  FFoodPictureDisabled = AIni.ReadBool(Section, QStringLiteral("FoodPictureDisabled"), false);
  FShowCustomerName = AIni.ReadBool(Section, QStringLiteral("ShowCustomerName"), true);
  FFontSizeFoodName = FontSizeFromText(
      AIni.ReadString(Section, QStringLiteral("FontSizeFoodName"), QStringLiteral("M")));
  FCanteen = AIni.ReadString(Section, QStringLiteral("Canteen"), QString());
  FHelpFile =
      WithAppDir(AIni.ReadString(Section, QStringLiteral("HelpFile"), QStringLiteral("help.html")));
  FAllergensFile = WithAppDir(
      AIni.ReadString(Section, QStringLiteral("AllergensFile"), QStringLiteral("allergens.html")));
  FAdminPsw = AIni.ReadString(Section, QStringLiteral("AdminPsw"), QString()).trimmed();
  // A missing or empty key sets the default administrator password, encrypted like a value read
  // from the file.
  if (FAdminPsw.isEmpty())
    SetAdminPsw(QString::fromLatin1(DefaultAdminPsw));
  // Only exactly 1 turns the debug log on; 2 or any other number leaves it off.
  FDebugLog = AIni.ReadInteger(Section, QStringLiteral("DebugLog"), 0) == 1;
  FRestPingTime = AIni.ReadInteger(Section, QStringLiteral("RestCheckTime"), 10);
  FAmountReportDays = AIni.ReadInteger(Section, QStringLiteral("AmountReportDays"), 2);
  // Values outside 1..30, e.g. 0 or 31, fall back to 2 days.
  if (!ValidReportDays(FAmountReportDays))
    FAmountReportDays = 2;
  FUpgradeKey = AIni.ReadString(Section, QStringLiteral("UpgradeKey"), QString()).trimmed();
  // A relative path, sub-folders included, is taken from the program folder, never from the
  // working folder the terminal happened to be started in.
  const QString caFile =
      AIni.ReadString(Section, QStringLiteral("ServerCAFile"), QString()).trimmed();
  // absoluteFilePath keeps an absolute path as it is and resolves a relative one, e.g.
  // "certs/ca.pem", against the program folder.
  FServerCAFile = caFile.isEmpty() ? QString() : QDir(FAppDir).absoluteFilePath(caFile);
  FShowAllergens = AIni.ReadBool(Section, QStringLiteral("ShowAllergens"), false);
  FCardFeedback = AIni.ReadBool(Section, QStringLiteral("CardFeedback"), false);
}

bool TConfig::SaveToFile() {
  const QString fileName = SaveFileName();
  return WithIniFile(
      fileName, QStringLiteral("Error saving configuration: '%1'"),
      [this, &fileName](TIniFile& AIni) {
        // The same range check as on loading, so a bad value given through the setter is saved as
        // 2 and is also corrected in memory.
        if (!ValidReportDays(FAmountReportDays))
          FAmountReportDays = 2;
        // The timeouts, pictures, help and allergen files, debug log, ping time, upgrade key, CA
        // file and CardFeedback are not written here; their lines stay as they were loaded from
        // the file.
        AIni.WriteString(Section, QStringLiteral("ServerIP"), FServerIP);
        AIni.WriteString(Section, QStringLiteral("ServerPort"), FServerPort);
        AIni.WriteBool(Section, QStringLiteral("ServerHTTPS"), FServerHTTPS);
        AIni.WriteString(Section, QStringLiteral("CardReaderType"), FCardReaderType);
        AIni.WriteString(Section, QStringLiteral("CardReaderPort"), FCardReaderPort);
        AIni.WriteString(Section, QStringLiteral("TerminalCode"), FTerminalCode);
        AIni.WriteString(Section, QStringLiteral("TerminalPsw"), FTerminalPsw);
        AIni.WriteString(Section, QStringLiteral("FontSizeFoodName"),
                         FontSizeToText(FFontSizeFoodName));
        AIni.WriteInteger(Section, QStringLiteral("AmountReportDays"), FAmountReportDays);
        AIni.WriteBool(Section, QStringLiteral("ShowCustomerName"), FShowCustomerName);
        AIni.WriteString(Section, QStringLiteral("Canteen"), FCanteen);
        AIni.WriteString(Section, QStringLiteral("AdminPsw"), FAdminPsw);
        // A terminal that never used the allergen display keeps its file as it was.
        if (FShowAllergens || AIni.ValueExists(Section, QStringLiteral("ShowAllergens")))
          AIni.WriteBool(Section, QStringLiteral("ShowAllergens"), FShowAllergens);
        QString error;
        // Saving happens inside the callback, so a write failure is wrapped with the saving
        // message.
        if (!AIni.SaveToFile(fileName, &error))
          throw EZorbenuError(error);
      });
}

QString TConfig::WithAppDir(const QString& AFileName) const {
  // A bare file name goes into the program folder; anything with a slash is kept as given,
  // relative or not.
  return HasFolderPart(AFileName) ? AFileName : FAppDir + AFileName;
}

int TConfig::CardNumberLength() const {
  // An empty or unknown reader type gives 0, so no card text is cut.
  if (SameText(FCardReaderType, "VK-EM") || SameText(FCardReaderType, "VK-EM4") ||
      SameText(FCardReaderType, "VK-EM3") || SameText(FCardReaderType, "DIP"))
    return 10;
  if (SameText(FCardReaderType, "DUHA"))
    return 8;
  return 0;
}

QString TConfig::CardNumberNullBits(const QString& ACardNumber) const {
  // Only 10-character numbers change; e.g. "1234567890" becomes "0034567890" with VK-EM4 and
  // "0000567890" with VK-EM3.
  if (ACardNumber.size() != 10)
    return ACardNumber;
  if (SameText(FCardReaderType, "VK-EM4"))
    return QStringLiteral("00") + ACardNumber.mid(2);
  if (SameText(FCardReaderType, "VK-EM3"))
    return QStringLiteral("0000") + ACardNumber.mid(4);
  return ACardNumber;
}

QString TConfig::EncryptPassword(const QString& APassword) {
  if (APassword.isEmpty())
    return {};
  // The UTF-16LE bytes are encrypted and then Base64-encoded for the text file; an empty password
  // stays empty, and an empty stored value decrypts to an empty string.
  return QString::fromLatin1(RunCfb8(Utf16Le(APassword), true).toBase64());
}

QString TConfig::DecryptPassword(const QString& AStored) {
  // Text that is not Base64 decodes to whatever bytes it gives: a password that never matches.
  const QByteArray plain = RunCfb8(QByteArray::fromBase64(AStored.toLatin1()), false);
  // Bytes are paired back into UTF-16 units, low byte first; an odd trailing byte is dropped.
  QString result;
  result.reserve(plain.size() / 2);
  for (qsizetype i = 0; i + 1 < plain.size(); i += 2)
    result.append(QChar(static_cast<char16_t>(static_cast<unsigned char>(plain[i]) |
                                              (static_cast<unsigned char>(plain[i + 1]) << 8))));
  return result;
}

QString TConfig::TerminalPsw() const {
  return DecryptPassword(FTerminalPsw);
}

void TConfig::SetTerminalPsw(const QString& AValue) {
  FTerminalPsw = EncryptPassword(AValue);
}

QString TConfig::AdminPsw() const {
  return DecryptPassword(FAdminPsw);
}

void TConfig::SetAdminPsw(const QString& AValue) {
  FAdminPsw = EncryptPassword(AValue);
}
