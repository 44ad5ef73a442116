/*
 * Tests TConfig against a real INI file in a fresh temporary program folder: defaults, per-key
 * read rules, saving back, error messages for files that cannot be read or written, card-number
 * rules per reader type, and the stored password form. A test usually writes Zorbenu.ini first,
 * then constructs TConfig with a program path in that folder, then calls LoadFromFile and
 * sometimes SaveToFile. The constructor reads no file, so Loaded stays false until LoadFromFile
 * succeeds. Passwords are checked against ReferenceEncrypt, which builds the expected stored text
 * from single OpenSSL AES block encryptions.
 */
#include "core/ConfigClass.h"
#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <array>

namespace {

// A program folder holding the program file "Zorbenu" and, optionally, Zorbenu.ini.
class ConfigFixture : public ::testing::Test {
protected:
  // Every helper builds its paths inside FDir, so a folder that failed to be created stops the
  // test here.
  void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
  // Tests pass another name to show that the INI name does not simply follow the program name.
  QString ProgramFile(const char* AName = "Zorbenu") const {
    return FDir.filePath(QString::fromLatin1(AName));
  }
  QString IniPath() const { return FDir.filePath(QStringLiteral("Zorbenu.ini")); }
  // QIODevice::WriteOnly truncates, so each call replaces the whole file. A failed ASSERT here
  // returns only from this helper, not from the calling test.
  void WriteIni(const QByteArray& AContent) const {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AContent);
  }
  // A missing or unopenable file gives an empty array, so a following contains() check fails
  // instead of crashing.
  QByteArray ReadIni() const {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // A configuration loaded from an INI file with the given [config] lines.
  void Load(TConfig& AConfig, const QByteArray& ALines) const {
    // The file uses CRLF line ends, as the saved file does. An empty ALines gives a file that
    // holds only the section header.
    WriteIni("[config]\r\n" + ALines);
    ASSERT_TRUE(AConfig.LoadFromFile());
  }

  // Loading raises the error of an unreadable file and leaves the configuration not loaded.
  static void ExpectUnreadable(TConfig& AConfig) {
    // LoadFromFile must throw here. If it returns normally, whatever it returns, the test is
    // marked failed.
    try {
      AConfig.LoadFromFile();
      ADD_FAILURE() << "no error raised";
    } catch (const EZorbenuError& e) {
      // The message quotes something between single quotes. The test checks only the fixed prefix
      // and the closing quote.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Invalid configuration: '")))
          << e.Message().toStdString();
      EXPECT_TRUE(e.Message().endsWith(u'\''));
    }
    EXPECT_FALSE(AConfig.Loaded());
  }

  QTemporaryDir FDir;
};

// The INI already turns DebugLog on, yet DebugLog stays false, which shows that construction does
// not read the file. AppVer packs the major number into the high 16 bits: major 3 and minor 7 give
// 0x30007. AppVerStr pads the minor number to two digits, so the same pair gives "3.07".
TEST_F(ConfigFixture, CreationSetsDerivedValuesAndReadsNoFile) {
  WriteIni("[config]\r\nDebugLog=1\r\n");
  TConfig config(ProgramFile());
  EXPECT_FALSE(config.Loaded());
  EXPECT_FALSE(config.DebugLog());
  EXPECT_EQ(config.AppDir(), QDir(FDir.path()).absolutePath() + u'/');
  EXPECT_TRUE(config.TempDir().endsWith(u'/'));
  EXPECT_EQ(config.RESTDateFormat(), QStringLiteral("yyyy/mm/dd"));
  EXPECT_EQ(config.RESTDateDelimiter(), u'-');
  EXPECT_EQ(config.RESTTimeFormat(), QStringLiteral("HH:MM:SS"));
  EXPECT_EQ(config.RESTTimeDelimiter(), u':');
  EXPECT_EQ(config.AppVerMajor(), ZORBENU_VERSION_MAJOR);
  EXPECT_EQ(config.AppVerMinor(), ZORBENU_VERSION_MINOR);
  EXPECT_EQ(config.AppVer(), (ZORBENU_VERSION_MAJOR << 16) | ZORBENU_VERSION_MINOR);
  EXPECT_EQ(config.AppVerStr(), QStringLiteral("%1.%2")
                                    .arg(ZORBENU_VERSION_MAJOR)
                                    .arg(ZORBENU_VERSION_MINOR, 2, 10, QLatin1Char('0')));
  EXPECT_EQ(config.SaveFileName(), config.AppDir() + QStringLiteral("Zorbenu.ini"));
  // The ".exe" ending is dropped, so this program name still leads to Zorbenu.ini in the same
  // folder.
  EXPECT_EQ(TConfig(ProgramFile("Zorbenu.exe")).SaveFileName(), IniPath());
}

// A missing file is not an error. LoadFromFile returns false, does not throw, and leaves values
// set before the call untouched.
TEST_F(ConfigFixture, MissingFileLoadsNothing) {
  TConfig config(ProgramFile());
  config.SetServerIP(QStringLiteral("kept"));
  EXPECT_FALSE(config.LoadFromFile());
  EXPECT_FALSE(config.Loaded());
  EXPECT_EQ(config.ServerIP(), QStringLiteral("kept"));
}

// A header with no keys yields every default. AdminPswStored is the encrypted form of the default
// admin password.
TEST_F(ConfigFixture, SectionOnlyGivesEveryDefault) {
  TConfig config(ProgramFile());
  Load(config, "");
  EXPECT_TRUE(config.Loaded());
  EXPECT_EQ(config.ServerIP(), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(config.ServerPort(), QStringLiteral("8080"));
  EXPECT_FALSE(config.ServerHTTPS());
  EXPECT_EQ(config.Canteen(), QString());
  EXPECT_EQ(config.CardReaderPort(), QString());
  EXPECT_EQ(config.CardReaderType(), QString());
  EXPECT_EQ(config.TerminalCode(), QString());
  EXPECT_EQ(config.TerminalPsw(), QString());
  EXPECT_EQ(config.AutoCancelTimeout(), 20);
  EXPECT_EQ(config.ScreenSaverTime(), 180);
  EXPECT_EQ(config.AdvertTime(), 5);
  EXPECT_FALSE(config.FoodPictureDisabled());
  EXPECT_EQ(config.FontSizeFoodName(), 1);
  EXPECT_FALSE(config.DebugLog());
  EXPECT_EQ(config.RestPingTime(), 10);
  EXPECT_EQ(config.AmountReportDays(), 2);
  EXPECT_EQ(config.AdminPsw(), QStringLiteral("plumbet"));
  EXPECT_EQ(config.AdminPswStored(), TConfig::EncryptPassword(QStringLiteral("plumbet")));
  EXPECT_EQ(config.HelpFile(), config.AppDir() + QStringLiteral("help.html"));
  EXPECT_EQ(config.AllergensFile(), config.AppDir() + QStringLiteral("allergens.html"));
  EXPECT_TRUE(config.ShowCustomerName());
  EXPECT_TRUE(config.UpgradeKey().isEmpty());
  EXPECT_FALSE(config.ShowAllergens());
  EXPECT_FALSE(config.CardFeedback());
}

// Key names match regardless of case (serverip, SERVERPORT, upgradekey). ServerHTTPS=-3 reads as
// on. TerminalCode and UpgradeKey are trimmed, and the trimmed TerminalPsw is kept in its stored
// form and decrypts to "secret". AutoCloseTimeout feeds AutoCancelTimeout, and the
// AutoCancelTimeout key itself is ignored (7, not 99). A non-numeric ScreenSaverTime keeps its
// default of 180. RestCheckTime feeds RestPingTime. An empty AdminPsw keeps the default.
TEST_F(ConfigFixture, KeysReadWithTheirRules) {
  const QString psw = TConfig::EncryptPassword(QStringLiteral("secret"));
  TConfig config(ProgramFile());
  Load(config, "serverip=srv.local\r\n"
               "SERVERPORT=9443\r\n"
               "ServerHTTPS=-3\r\n"
               "CardReaderType=vk-em\xC3\xA4\r\n"
               "TerminalCode=  T01  \r\n"
               "TerminalPsw= " +
                   psw.toLatin1() +
                   " \r\n"
                   "AutoCloseTimeout=7\r\n"
                   "AutoCancelTimeout=99\r\n"
                   "ScreenSaverTime=x\r\n"
                   "RestCheckTime=3\r\n"
                   "ShowCustomerName=0\r\n"
                   "upgradekey=  MCowBQYDK2VwAyEA  \r\n"
                   "AdminPsw=\r\n");
  EXPECT_EQ(config.ServerIP(), QStringLiteral("srv.local"));
  EXPECT_EQ(config.ServerPort(), QStringLiteral("9443"));
  EXPECT_TRUE(config.ServerHTTPS());
  // Only ASCII letters are upper-cased.
  EXPECT_EQ(config.CardReaderType(), QStringLiteral(u"VK-EMä"));
  EXPECT_EQ(config.TerminalCode(), QStringLiteral("T01"));
  EXPECT_EQ(config.TerminalPswStored(), psw);
  EXPECT_EQ(config.TerminalPsw(), QStringLiteral("secret"));
  EXPECT_EQ(config.AutoCancelTimeout(), 7);
  EXPECT_EQ(config.ScreenSaverTime(), 180);
  EXPECT_EQ(config.RestPingTime(), 3);
  EXPECT_FALSE(config.ShowCustomerName());
  EXPECT_EQ(config.AdminPsw(), QStringLiteral("plumbet"));
  EXPECT_EQ(config.UpgradeKey(), QStringLiteral("MCowBQYDK2VwAyEA"));
}

// Read turns a getter into an int, so bool getters compare as 0 or 1.
struct TKeyCase {
  const char* Line;
  // When Saved is "", the original Line must still be in the file after saving, unchanged.
  const char* Saved; // the line SaveToFile leaves in the file, or "" when the key is not saved
  int (*Read)(const TConfig&);
  int Expected;
};

class ConfigKeyCase : public ConfigFixture, public ::testing::WithParamInterface<TKeyCase> {};

// Each case loads one line, checks the parsed value, saves, and then checks the file text.
TEST_P(ConfigKeyCase, ReadsAndWritesBack) {
  const TKeyCase& c = GetParam();
  TConfig config(ProgramFile());
  Load(config, QByteArray(c.Line) + "\r\n");
  EXPECT_EQ(c.Read(config), c.Expected);
  ASSERT_TRUE(config.SaveToFile());
  // The saved line is searched with CRLF on both sides, so a longer line ending in the same text
  // cannot match.
  if (*c.Saved)
    EXPECT_TRUE(ReadIni().contains(QByteArray("\r\n") + c.Saved + "\r\n")) << ReadIni().data();
  else
    EXPECT_TRUE(ReadIni().contains(QByteArray(c.Line) + "\r\n")) << ReadIni().data();
}

// The getters are member functions with different return types. These free functions fit the
// single function-pointer type in TKeyCase.
int ReportDays(const TConfig& A) {
  return A.AmountReportDays();
}
int FontSize(const TConfig& A) {
  return A.FontSizeFoodName();
}
int Debug(const TConfig& A) {
  return A.DebugLog();
}
int Allergens(const TConfig& A) {
  return A.ShowAllergens();
}
int Feedback(const TConfig& A) {
  return A.CardFeedback();
}
int AutoClose(const TConfig& A) {
  return A.AutoCancelTimeout();
}

// AmountReportDays accepts 1 to 30. 0 and 31 fall back to 2, and 2 is what gets saved.
// FontSizeFoodName maps M, L and XL to 1, 2 and 3 in any case, and an unknown size such as S reads
// as 1 and saves as M. DebugLog is on only for "1". ShowAllergens keeps the key spelling found in
// the file. AutoCloseTimeout is clamped to 0..86400 seconds.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConfigKeyCase,
    ::testing::Values(TKeyCase{"AmountReportDays=0", "AmountReportDays=2", ReportDays, 2},
                      TKeyCase{"AmountReportDays=31", "AmountReportDays=2", ReportDays, 2},
                      TKeyCase{"AmountReportDays=30", "AmountReportDays=30", ReportDays, 30},
                      TKeyCase{"AmountReportDays=1", "AmountReportDays=1", ReportDays, 1},
                      TKeyCase{"FontSizeFoodName=xl", "FontSizeFoodName=XL", FontSize, 3},
                      TKeyCase{"FontSizeFoodName=l", "FontSizeFoodName=L", FontSize, 2},
                      TKeyCase{"FontSizeFoodName=S", "FontSizeFoodName=M", FontSize, 1},
                      TKeyCase{"DebugLog=2", "", Debug, 0}, TKeyCase{"DebugLog=1", "", Debug, 1},
                      TKeyCase{"DebugLog=yes", "", Debug, 0},
                      TKeyCase{"ShowAllergens=1", "ShowAllergens=1", Allergens, 1},
                      TKeyCase{"showallergens=0", "showallergens=0", Allergens, 0},
                      TKeyCase{"ShowAllergens=x", "ShowAllergens=0", Allergens, 0},
                      TKeyCase{"CardFeedback=1", "", Feedback, 1},
                      TKeyCase{"CardFeedback=abc", "", Feedback, 0},
                      // 0 is "no automatic close"; a negative time means the same, and a time
                      // beyond a day must not overflow the timer's milliseconds.
                      TKeyCase{"AutoCloseTimeout=0", "", AutoClose, 0},
                      TKeyCase{"AutoCloseTimeout=-5", "", AutoClose, 0},
                      TKeyCase{"AutoCloseTimeout=99999999", "", AutoClose, 86400},
                      TKeyCase{"AutoCloseTimeout=86400", "", AutoClose, 86400}));

// With no ShowAllergens line in the file, switching it on adds "ShowAllergens=1". Switching it off
// afterwards rewrites that line to 0, because the key is now in the file.
TEST_F(ConfigFixture, AllergenDisplaySwitchedOnIsSavedAndOffOnlyWhereTheKeyWas) {
  TConfig config(ProgramFile());
  Load(config, "ServerIP=a\r\n");
  config.SetShowAllergens(true);
  ASSERT_TRUE(config.SaveToFile());
  EXPECT_TRUE(ReadIni().contains("\r\nShowAllergens=1\r\n")) << ReadIni().data();
  config.SetShowAllergens(false);
  ASSERT_TRUE(config.SaveToFile());
  EXPECT_TRUE(ReadIni().contains("\r\nShowAllergens=0\r\n")) << ReadIni().data();
}

TEST_F(ConfigFixture, OversizedFileIsRefusedAsUnreadable) {
  // A valid configuration padded past 1 MB: refused before it is read, not parsed.
  QByteArray content("[config]\r\nServerIP=big.local\r\n");
  // 1024 * 1024 = 1048576 padding bytes plus the header push the file over the limit, so the load
  // is refused and ServerIP is not applied.
  content += QByteArray(1024 * 1024, ';') + "\r\n";
  WriteIni(content);
  TConfig config(ProgramFile());
  ExpectUnreadable(config);
  EXPECT_NE(config.ServerIP(), QStringLiteral("big.local"));
  // Exactly at the limit it still loads.
  WriteIni(
      ("[config]\r\nServerIP=big.local\r\n;" + QByteArray(1024 * 1024, ';')).left(1024 * 1024));
  EXPECT_TRUE(config.LoadFromFile());
  EXPECT_EQ(config.ServerIP(), QStringLiteral("big.local"));
}

// A relative file name is joined to AppDir. A path starting with '/' is used as it stands.
TEST_F(ConfigFixture, FolderRuleForHelpFiles) {
  TConfig config(ProgramFile());
  Load(config, "HelpFile=manual.html\r\nAllergensFile=/srv/docs/a.html\r\n");
  EXPECT_EQ(config.HelpFile(), config.AppDir() + QStringLiteral("manual.html"));
  EXPECT_EQ(config.AllergensFile(), QStringLiteral("/srv/docs/a.html"));
}

// ServerCAFile is trimmed. An empty or blank value stays empty. A relative value is joined to
// AppDir, and a path starting with '/' is kept.
TEST_F(ConfigFixture, ServerCAFileIsTakenFromTheProgramFolderAndNeverSaved) {
  struct TCase {
    QByteArray Line;
    QString Expected; // relative to the program folder unless absolute
  };
  const TCase cases[] = {
      {"", ""},
      {"ServerCAFile=  \r\n", ""},
      {"ServerCAFile=canteen.pem\r\n", "canteen.pem"},
      {"ServerCAFile= certs/canteen.pem \r\n", "certs/canteen.pem"},
      {"servercafile=/etc/zorbenu/ca.pem\r\n", "/etc/zorbenu/ca.pem"},
  };
  for (const TCase& c : cases) {
    TConfig config(ProgramFile());
    Load(config, c.Line);
    // Builds the expected value with the same rule the configuration applies.
    const QString expected = c.Expected.isEmpty() || c.Expected.startsWith(u'/')
                                 ? c.Expected
                                 : config.AppDir() + c.Expected;
    EXPECT_EQ(config.ServerCAFile(), expected) << c.Line.constData();
  }

  TConfig config(ProgramFile());
  Load(config, "ServerCAFile=canteen.pem\r\n");
  // The setter changes the value in memory only. Saving leaves the original line in the file, and
  // the new path is never written.
  config.SetServerCAFile(QStringLiteral("/elsewhere.pem"));
  ASSERT_TRUE(config.SaveToFile());
  EXPECT_TRUE(ReadIni().contains("ServerCAFile=canteen.pem\r\n"));
  EXPECT_FALSE(ReadIni().contains("elsewhere"));
}

// On saving, saved keys already in [config] are rewritten in place, and other lines there
// (DebugLog, HelpFile, AdminPsw) stay as they were. Saved keys missing from the section are
// appended in a fixed order before the next section. The comment line and [other] are untouched.
TEST_F(ConfigFixture, SaveWritesSavedKeysOnlyAndKeepsTheRest) {
  WriteIni("; site settings\r\n[config]\r\nServerIP=old\r\nDebugLog=1\r\nHelpFile=h.html\r\n"
           "AdminPsw=" +
           TConfig::EncryptPassword(QStringLiteral("admin1")).toLatin1() +
           "\r\n[other]\r\nz=9\r\n");
  TConfig config(ProgramFile());
  ASSERT_TRUE(config.LoadFromFile());
  config.SetServerIP(QStringLiteral("new"));
  config.SetServerHTTPS(true);
  config.SetTerminalPsw(QStringLiteral("tpw"));
  config.SetAmountReportDays(45);
  // SetDebugLog(false) changes nothing in the file: the DebugLog=1 line survives because DebugLog
  // is not a saved key.
  config.SetDebugLog(false);       // not a saved key
  config.SetAutoCancelTimeout(99); // not a saved key
  ASSERT_TRUE(config.SaveToFile());
  // 45 is outside 1..30, so after saving the value reads as 2, and 2 is what the file holds.
  EXPECT_EQ(config.AmountReportDays(), 2);

  const QByteArray expected =
      "; site settings\r\n[config]\r\nServerIP=new\r\nDebugLog=1\r\nHelpFile=h.html\r\nAdminPsw=" +
      TConfig::EncryptPassword(QStringLiteral("admin1")).toLatin1() +
      "\r\nServerPort=8080\r\nServerHTTPS=1\r\nCardReaderType=\r\nCardReaderPort=\r\n"
      "TerminalCode=\r\nTerminalPsw=" +
      TConfig::EncryptPassword(QStringLiteral("tpw")).toLatin1() +
      "\r\nFontSizeFoodName=M\r\nAmountReportDays=2\r\nShowCustomerName=1\r\nCanteen=\r\n"
      "[other]\r\nz=9\r\n";
  EXPECT_EQ(ReadIni(), expected);

  // A fresh load decrypts both stored passwords and reads ServerHTTPS=1 back as true.
  TConfig reread(ProgramFile());
  ASSERT_TRUE(reread.LoadFromFile());
  EXPECT_EQ(reread.TerminalPsw(), QStringLiteral("tpw"));
  EXPECT_EQ(reread.AdminPsw(), QStringLiteral("admin1"));
  EXPECT_TRUE(reread.ServerHTTPS());
}

// Loading always uses Zorbenu.ini, but the save target follows the program name (Kiosk.ini). That
// file does not exist, so SaveToFile returns false, creates nothing, and leaves Zorbenu.ini as it
// was.
TEST_F(ConfigFixture, SaveUnderAnotherProgramNameNeedsItsOwnIni) {
  WriteIni("[config]\r\n");
  TConfig config(ProgramFile("Kiosk"));
  ASSERT_TRUE(config.LoadFromFile()); // always the fixed name Zorbenu.ini
  config.SetServerIP(QStringLiteral("changed"));
  EXPECT_FALSE(config.SaveToFile());
  EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("Kiosk.ini"))));
  EXPECT_EQ(ReadIni(), QByteArray("[config]\r\n"));
}

TEST_F(ConfigFixture, UnreadableAndUnwritableFilesRaiseTheirMessages) {
  // An INI "file" that exists but fails every read and write: the process's own memory
  // image at address 0. Works the same whatever rights the tests run with.
  if (!QFile::exists(QStringLiteral("/proc/self/mem")))
    GTEST_SKIP() << "no /proc/self/mem";
  // IniPath becomes a symbolic link, so both opening for read and opening for write go to
  // /proc/self/mem.
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/mem"), IniPath()));
  TConfig config(ProgramFile());
  ExpectUnreadable(config);
  try {
    config.SaveToFile();
    ADD_FAILURE() << "no error raised";
  } catch (const EZorbenuError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Error saving configuration: '")))
        << e.Message().toStdString();
  }
}

// A folder with the INI's name makes both calls return false without throwing.
TEST_F(ConfigFixture, AFolderInPlaceOfTheIniCountsAsMissing) {
  ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("Zorbenu.ini")));
  TConfig config(ProgramFile());
  EXPECT_FALSE(config.LoadFromFile());
  EXPECT_FALSE(config.SaveToFile());
}

// The reader type is matched regardless of case. VK-EM types use 10-digit numbers. VK-EM4 zeroes
// the first 2 characters and VK-EM3 the first 4, but only on numbers of exactly 10 characters.
// DUHA uses 8 digits and DIP uses 10, with no zeroing. An empty or unknown type gives length 0 and
// leaves the number unchanged.
TEST(ConfigCardNumbers, LengthAndNullBitsByReaderType) {
  struct TCase {
    const char* Type;
    int Length;
    const char* Number;
    const char* Nulled;
  };
  const TCase cases[] = {
      {"VK-EM", 10, "1234567890", "1234567890"},    {"vk-em4", 10, "1234567890", "0034567890"},
      {"VK-EM4", 10, "123456789", "123456789"},     {"VK-EM3", 10, "1234567890", "0000567890"},
      {"Vk-Em3", 10, "12345678901", "12345678901"}, {"DUHA", 8, "1234567890", "1234567890"},
      {"DIP", 10, "1234567890", "1234567890"},      {"", 0, "1234567890", "1234567890"},
      {"OTHER", 0, "1234567890", "1234567890"},
  };
  // The path does not need to exist, since construction reads no file.
  TConfig config(QStringLiteral("/nonexistent/Zorbenu"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    config.SetCardReaderType(QString::fromLatin1(c.Type));
    EXPECT_EQ(config.CardNumberLength(), c.Length);
    EXPECT_EQ(config.CardNumberNullBits(QString::fromLatin1(c.Number)),
              QString::fromLatin1(c.Nulled));
  }
}

// The stored form worked out step by step with plain AES block encryptions, apart from the
// cipher-mode code the configuration uses.
QString ReferenceEncrypt(const QString& APassword) {
  // The phrase is taken as UTF-16LE bytes, low byte first, before it is hashed.
  QByteArray phrase;
  for (const QChar c : QStringLiteral("BluePikeHarbour"))
    phrase.append(static_cast<char>(c.unicode() & 0xFF))
        .append(static_cast<char>(c.unicode() >> 8));
  // SHA-1 fills 20 of the 24 bytes that AES-192 needs, and the last 4 stay zero.
  std::array<unsigned char, 24> key{};
  unsigned int size = 0;
  EVP_Digest(phrase.constData(), phrase.size(), key.data(), &size, EVP_sha1(), nullptr);
  EXPECT_EQ(size, 20u);

  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex(ctx, EVP_aes_192_ecb(), nullptr, key.data(), nullptr);
  // ECB with padding off makes each EncryptUpdate turn exactly one 16-byte block into one block.
  EVP_CIPHER_CTX_set_padding(ctx, 0);
  auto encryptBlock = [ctx](const unsigned char* AIn, unsigned char* AOut) {
    int outSize = 0;
    EVP_EncryptUpdate(ctx, AOut, &outSize, AIn, 16);
  };
  std::array<unsigned char, 16> reg{};
  // The shift register starts as the encryption of an all-zero block, and it restarts for every
  // call.
  encryptBlock(reg.data(), reg.data());

  QByteArray cipher;
  // Each password character adds two bytes, low then high. Each byte is XORed with the first byte
  // of the encrypted register, and then the register shifts left one byte and takes the new cipher
  // byte at its end.
  for (const QChar c : APassword) {
    for (const unsigned char plain : {static_cast<unsigned char>(c.unicode() & 0xFF),
                                      static_cast<unsigned char>(c.unicode() >> 8)}) {
      std::array<unsigned char, 16> out{};
      encryptBlock(reg.data(), out.data());
      const unsigned char cipherByte = out[0] ^ plain;
      cipher.append(static_cast<char>(cipherByte));
      std::copy(reg.begin() + 1, reg.end(), reg.begin());
      reg[15] = cipherByte;
    }
  }
  EVP_CIPHER_CTX_free(ctx);
  // The result is the Base64 text of the cipher bytes.
  return QString::fromLatin1(cipher.toBase64());
}

TEST(ConfigPasswords, MatchTheStoredFormOfExistingTerminals) {
  const QString abc = TConfig::EncryptPassword(QStringLiteral("abc"));
  // "abc" gives 6 bytes, which is 8 Base64 characters.
  EXPECT_EQ(abc.size(), 8);
  EXPECT_EQ(abc, ReferenceEncrypt(QStringLiteral("abc")));
  EXPECT_EQ(TConfig::DecryptPassword(abc), QStringLiteral("abc"));
  // Equal passwords always give equal texts: every call starts afresh.
  EXPECT_EQ(TConfig::EncryptPassword(QStringLiteral("abc")), abc);

  // The cases cover non-ASCII characters and a text longer than one 16-byte block. Each must match
  // the reference and decrypt back to itself.
  for (const QString& psw : {QStringLiteral("plumbet"), QStringLiteral(u"Žltý kôň €"),
                             QStringLiteral("a-much-longer-password-than-one-block-of-16")}) {
    SCOPED_TRACE(psw.toStdString());
    const QString stored = TConfig::EncryptPassword(psw);
    EXPECT_EQ(stored, ReferenceEncrypt(psw));
    EXPECT_EQ(TConfig::DecryptPassword(stored), psw);
  }
  EXPECT_EQ(TConfig::EncryptPassword(QString()), QString());
  EXPECT_EQ(TConfig::DecryptPassword(QString()), QString());
}

// The setters store the encrypted form and the getters decrypt it. Text that is not a valid stored
// form gives a wrong result, not an exception.
TEST(ConfigPasswords, PropertiesStoreEncryptedAndGarbageNeverMatches) {
  TConfig config(QStringLiteral("/nonexistent/Zorbenu"));
  config.SetAdminPsw(QStringLiteral("1234"));
  EXPECT_EQ(config.AdminPsw(), QStringLiteral("1234"));
  EXPECT_EQ(config.AdminPswStored(), ReferenceEncrypt(QStringLiteral("1234")));
  config.SetTerminalPsw(QStringLiteral("t"));
  EXPECT_EQ(config.TerminalPswStored(), ReferenceEncrypt(QStringLiteral("t")));
  // Not Base64, odd byte counts: meaningless text, no error.
  for (const char* stored : {"%%%not base64%%%", "QUJD", "QQ=="}) {
    SCOPED_TRACE(stored);
    EXPECT_NE(TConfig::DecryptPassword(QString::fromLatin1(stored)), QStringLiteral("1234"));
  }
  // "QQ==" decodes to one byte, which is half a UTF-16 unit, so it is dropped and the result is
  // empty.
  EXPECT_EQ(TConfig::DecryptPassword(QStringLiteral("QQ==")).size(), 0); // one byte is dropped
}

} // namespace
