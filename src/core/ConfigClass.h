#pragma once

#include <QChar>
#include <QString>

#include <cstdint>

// Every setting of the terminal, read once from Zorbenu.ini beside the program and written
// back only by the administration screen. The two passwords are held encrypted in memory
// and in the file; their getters decrypt, their setters encrypt.
class TConfig {
public:
  // AProgramFile: full path of the running program file; empty means the real one
  // (QCoreApplication::applicationFilePath()). The folder and name of the files the
  // configuration reads and writes follow from it.
  explicit TConfig(const QString& AProgramFile = QString());

  // Reads AppDir + "Zorbenu.ini". False when the file does not exist; raises
  // EZorbenuError("Invalid configuration: '...'") when it cannot be read.
  bool LoadFromFile();
  // Writes the saved keys into the program file's path with its extension replaced by
  // ".ini". False (nothing written) when that file does not exist; raises
  // EZorbenuError("Error saving configuration: '...'") when it cannot be written.
  bool SaveToFile();

  // Leading characters of a card text that form the card number for the reader type; 0 = no cut.
  int CardNumberLength() const;
  // The card number with the digits the reader type does not deliver replaced by zeros.
  QString CardNumberNullBits(const QString& ACardNumber) const;

  // The file LoadFromFile reads and the file SaveToFile writes.
  QString LoadFileName() const;
  QString SaveFileName() const;
  const QString& ProgramFile() const { return FProgramFile; }

  // The stored form of a password and back (AES-192, CFB-8, Base64).
  static QString EncryptPassword(const QString& APassword);
  static QString DecryptPassword(const QString& AStored);

  bool Loaded() const { return FLoaded; }

  const QString& ServerIP() const { return FServerIP; }
  void SetServerIP(const QString& AValue) { FServerIP = AValue; }
  const QString& ServerPort() const { return FServerPort; }
  void SetServerPort(const QString& AValue) { FServerPort = AValue; }
  bool ServerHTTPS() const { return FServerHTTPS; }
  void SetServerHTTPS(bool AValue) { FServerHTTPS = AValue; }
  const QString& Canteen() const { return FCanteen; }
  void SetCanteen(const QString& AValue) { FCanteen = AValue; }
  const QString& CardReaderPort() const { return FCardReaderPort; }
  void SetCardReaderPort(const QString& AValue) { FCardReaderPort = AValue; }
  const QString& CardReaderType() const { return FCardReaderType; }
  void SetCardReaderType(const QString& AValue) { FCardReaderType = AValue; }
  const QString& TerminalCode() const { return FTerminalCode; }
  void SetTerminalCode(const QString& AValue) { FTerminalCode = AValue; }
  // Decrypted; the setter stores the encrypted form.
  QString TerminalPsw() const;
  void SetTerminalPsw(const QString& AValue);
  const QString& TerminalPswStored() const { return FTerminalPsw; }
  // Seconds, 0 = no automatic close; kept within 0 .. MaxAutoCancelTimeout.
  int AutoCancelTimeout() const { return FAutoCancelTimeout; }
  void SetAutoCancelTimeout(int AValue);
  int ScreenSaverTime() const { return FScreenSaverTime; }
  void SetScreenSaverTime(int AValue) { FScreenSaverTime = AValue; }
  int AdvertTime() const { return FAdvertTime; }
  void SetAdvertTime(int AValue) { FAdvertTime = AValue; }
  bool FoodPictureDisabled() const { return FFoodPictureDisabled; }
  void SetFoodPictureDisabled(bool AValue) { FFoodPictureDisabled = AValue; }
  // 1 = "M", 2 = "L", 3 = "XL".
  int FontSizeFoodName() const { return FFontSizeFoodName; }
  void SetFontSizeFoodName(int AValue) { FFontSizeFoodName = AValue; }

  // Folder of the program file, with a trailing '/'.
  const QString& AppDir() const { return FAppDir; }
  // The system's temporary folder, with a trailing '/'.
  const QString& TempDir() const { return FTempDir; }
  // High half major, low half minor.
  std::uint32_t AppVer() const { return FAppVer; }
  std::uint16_t AppVerMajor() const { return static_cast<std::uint16_t>(FAppVer >> 16); }
  std::uint16_t AppVerMinor() const { return static_cast<std::uint16_t>(FAppVer & 0xFFFF); }
  // "1.05" for version 1.5.
  const QString& AppVerStr() const { return FAppVerStr; }

  bool DebugLog() const { return FDebugLog; }
  void SetDebugLog(bool AValue) { FDebugLog = AValue; }
  int RestPingTime() const { return FRestPingTime; }
  void SetRestPingTime(int AValue) { FRestPingTime = AValue; }
  int AmountReportDays() const { return FAmountReportDays; }
  void SetAmountReportDays(int AValue) { FAmountReportDays = AValue; }

  // The server protocol's fixed formats.
  const QString& RESTDateFormat() const { return FRESTDateFormat; }
  QChar RESTDateDelimiter() const { return FRESTDateDelimiter; }
  const QString& RESTTimeFormat() const { return FRESTTimeFormat; }
  QChar RESTTimeDelimiter() const { return FRESTTimeDelimiter; }

  // Decrypted; the setter stores the encrypted form.
  QString AdminPsw() const;
  void SetAdminPsw(const QString& AValue);
  const QString& AdminPswStored() const { return FAdminPsw; }
  bool ExchangeEnabled() const { return FExchangeEnabled; }
  void SetExchangeEnabled(bool AValue) { FExchangeEnabled = AValue; }
  const QString& HelpFile() const { return FHelpFile; }
  void SetHelpFile(const QString& AValue) { FHelpFile = AValue; }
  const QString& AllergensFile() const { return FAllergensFile; }
  void SetAllergensFile(const QString& AValue) { FAllergensFile = AValue; }
  bool ShowCustomerName() const { return FShowCustomerName; }
  void SetShowCustomerName(bool AValue) { FShowCustomerName = AValue; }
  // Base64 Ed25519 public key; when set, only upgrades signed with its private key install.
  const QString& UpgradeKey() const { return FUpgradeKey; }
  void SetUpgradeKey(const QString& AValue) { FUpgradeKey = AValue; }
  // PEM file of certificates trusted for HTTPS besides the system's authorities; a relative
  // path is taken from the program folder. Empty when the key is missing or empty.
  const QString& ServerCAFile() const { return FServerCAFile; }
  void SetServerCAFile(const QString& AValue) { FServerCAFile = AValue; }
  // Opt-in additions, off by default: the dishes' allergens on the serving screen (saved by
  // the administration screen) and a sound with a flash of the diner area for each card.
  bool ShowAllergens() const { return FShowAllergens; }
  void SetShowAllergens(bool AValue) { FShowAllergens = AValue; }
  bool CardFeedback() const { return FCardFeedback; }
  void SetCardFeedback(bool AValue) { FCardFeedback = AValue; }

  static constexpr const char* DefaultAdminPsw = "plumbet";

private:
  void ReadKeys(const class TIniFile& AIni);
  QString WithAppDir(const QString& AFileName) const;

  QString FProgramFile;
  bool FLoaded = false;
  QString FServerIP = QStringLiteral("127.0.0.1");
  QString FServerPort = QStringLiteral("8080");
  bool FServerHTTPS = false;
  QString FCanteen;
  QString FCardReaderPort;
  QString FCardReaderType;
  QString FTerminalCode;
  QString FTerminalPsw; // encrypted
  int FAutoCancelTimeout = 20;
  static constexpr int MaxAutoCancelTimeout = 24 * 60 * 60;
  int FScreenSaverTime = 180;
  int FAdvertTime = 5;
  bool FFoodPictureDisabled = false;
  int FFontSizeFoodName = 1;
  QString FAppDir;
  QString FTempDir;
  std::uint32_t FAppVer = 0;
  QString FAppVerStr;
  bool FDebugLog = false;
  int FRestPingTime = 10;
  int FAmountReportDays = 2;
  QString FRESTDateFormat;
  QChar FRESTDateDelimiter;
  QString FRESTTimeFormat;
  QChar FRESTTimeDelimiter;
  QString FAdminPsw; // encrypted
  bool FExchangeEnabled = false;
  QString FHelpFile = QStringLiteral("help.html");
  QString FAllergensFile = QStringLiteral("allergens.html");
  bool FShowCustomerName = true;
  QString FUpgradeKey;
  QString FServerCAFile;
  bool FShowAllergens = false;
  bool FCardFeedback = false;
};
