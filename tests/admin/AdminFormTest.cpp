/*
 * Tests the admin screen TfrmAdmin by playing the user: typing, clicking, pressing keys, with a
 * manual clock, a temporary INI and a TModalHelper that answers message boxes. Each test starts
 * from an INI with known settings plus a comment line and a foreign section, loads it into a
 * TConfig installed as the global Config, and opens the screen non-modally. The tests cover the
 * login page and its information sheet, the growing wait after wrong passwords, how editor fields
 * map to INI values and back, input rules, saving and its failures, the admin password change, and
 * the result the screen closes with.
 */
#include "admin/AdminForm.h"
#include "admin/DataModule.h"
#include "admin/LoginGuard.h"
#include "admin/MsgDlgForm.h"
#include "admin/TouchKeybdFmx.h"
#include "core/Clock.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"
#include "support/ModalHelper.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The screen over a configuration loaded from a temporary Zorbenu.ini that also holds lines
// the screen knows nothing about.
class AdminForm : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // The comment line and the [other] section are there for
    // SavedEditsReachTheIniAndKeepForeignLines, which checks that a save leaves them in place.
    WriteIni("; written by the installer\r\n"
             "[config]\r\n"
             "ServerIP=10.0.0.5\r\n"
             "ServerPort=8443\r\n"
             "ServerHTTPS=1\r\n"
             "CardReaderType=VK-EM4\r\n"
             "CardReaderPort=COM12\r\n"
             "TerminalCode=T01\r\n"
             "Canteen=J1\r\n"
             "FontSizeFoodName=L\r\n"
             "AmountReportDays=5\r\n"
             "ShowCustomerName=0\r\n"
             "ShowAllergens=1\r\n"
             "AutoCancelTimeout=20\r\n"
             "[other]\r\n"
             "Keep=this line\r\n");
    // The configuration is named by its base path; the tests read and write the same file through
    // IniPath.
    FConfig = std::make_unique<TConfig>(FDir.filePath(QStringLiteral("Zorbenu")));
    ASSERT_TRUE(FConfig->LoadFromFile());
    // The INI above holds no password lines, so both passwords are set here in memory.
    FConfig->SetAdminPsw(QStringLiteral("Secret1"));
    FConfig->SetTerminalPsw(QStringLiteral("term-pass"));
    Config = FConfig.get();
    FInfo.SetApiVersion(QStringLiteral("2.7"));
    Info = &FInfo;
    // Dialogs close by themselves after 2 s, so a message no expectation answers cannot stop a
    // test; TearDown sets the value back.
    SetMsgDlgAutoCloseMs(2000);
  }
  void TearDown() override {
    // Deleting through the QPointer does nothing when the form is already gone; posted deferred
    // deletions are flushed so no widget outlives the Config and Info pointers cleared next.
    delete FForm.data();
    CloseTouchKeyboard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Config = nullptr;
    Info = nullptr;
    SetMsgDlgAutoCloseMs(0);
  }

  QString IniPath() const { return FDir.filePath(QStringLiteral("Zorbenu.ini")); }
  // Truncate, so a test's own content replaces the fixture's completely.
  void WriteIni(const QByteArray& AContent) const {
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(AContent);
  }
  QString ReadIni() const {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }

  // Shows the screen (not modally: the test plays the user) and records its callbacks.
  void Open() {
    FForm = new TfrmAdmin();
    // FStarts and FStops count the auto-cancel countdown's start and stop calls.
    FForm->SetAutoCancelStartProc([this] { ++FStarts; });
    FForm->SetAutoCancelStopProc([this] { ++FStops; });
    // FResult stays -1 until the dialog finishes, so -1 means the screen is still open.
    QObject::connect(FForm.data(), &QDialog::finished, [this](int AResult) { FResult = AResult; });
    FForm->show();
  }
  // Types AText into the field key by key, as a keyboard would (also letters QTest cannot).
  static void Type(QLineEdit* AEdit, const QString& AText) {
    for (const QChar ch : AText) {
      // Key_unknown with the character as event text goes through the field's normal key handling,
      // so validators and case rules apply even to letters such as é.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(AEdit, &press);
    }
  }
  void Login(const QString& APassword = QStringLiteral("Secret1")) {
    FForm->edtPsw->setText(APassword);
    FForm->btnLogin->click();
  }

  // The clock moves only through AdvanceMSecs; it is declared before the override that refers to
  // it, so it is built first and destroyed last.
  TManualClock FClock{TDateTime(45000.5)};
  TClockOverride FClockOverride{FClock};
  QTemporaryDir FDir;
  std::unique_ptr<TConfig> FConfig;
  TInfo FInfo;
  TData FData;
  TModalHelper FModals;
  // A QPointer, so a form deleted by a test or by itself reads as null and TearDown's delete is
  // harmless.
  QPointer<TfrmAdmin> FForm;
  int FStarts = 0;
  int FStops = 0;
  int FResult = -1;
};

TEST_F(AdminForm, ShowingStartsTheCountdownOnTheLoginPageWithTheInformationSheet) {
  Open();
  EXPECT_EQ(FStarts, 1);
  EXPECT_EQ(FStops, 0);
  // The global frmAdmin points at the open screen while it is shown.
  EXPECT_EQ(frmAdmin, FForm.data());
  EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmLogin);
  EXPECT_TRUE(FForm->lblCaption->text().isEmpty());
  EXPECT_FALSE(FForm->btnSave->isVisible());
  EXPECT_EQ(FForm->btnClose->text(), QStringLiteral("Zatvoriť"));
  EXPECT_EQ(FForm->edtPsw->echoMode(), QLineEdit::Password);
  // The field and its button have room on the page, not only a place.
  FForm->resize(1024, 768);
  QCoreApplication::processEvents();
  // A non-empty visible region means the widget really has area on the 1024x768 page, not just a
  // place in the layout.
  EXPECT_FALSE(FForm->edtPsw->visibleRegion().isEmpty());
  EXPECT_FALSE(FForm->btnLogin->visibleRegion().isEmpty());

  // Nine rows; the indexes checked here are 3 terminal code, 4 canteen, 5 program version, 6 API
  // version and 7 whether an upgrade key is set.
  const QStringList values = FForm->InfoValues();
  ASSERT_EQ(values.size(), 9);
  EXPECT_LE(values[1].size(), 15);
  EXPECT_EQ(values[3], QStringLiteral("T01"));
  EXPECT_EQ(values[4], QStringLiteral("J1"));
  EXPECT_TRUE(values[5].startsWith(FConfig->AppVerStr() + QLatin1Char(' ')));
  EXPECT_EQ(values[6], QStringLiteral("2.7"));
  EXPECT_EQ(values[7], QStringLiteral("nie"));
  FConfig->SetUpgradeKey(QStringLiteral("MCowBQYDK2VwAyEA"));
  // BuildInfo reads the configuration again, so row 7 changes from "nie" to "áno" once a key is
  // set.
  FForm->BuildInfo();
  EXPECT_EQ(FForm->InfoValues().value(7), QStringLiteral("áno"));
  EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblInfo11"))->text(),
            QStringLiteral("Informácie o terminále"));
}

TEST_F(AdminForm, InformationSheetSaysWhenTheLogCannotBeWritten) {
  // Reset at both ends so the failing log state cannot leak into other tests.
  ResetLogFileState();
  // A file named "log" where the log folder belongs: no log can be written.
  WriteIni("[config]\r\n");
  {
    QFile blocker(FDir.filePath(QStringLiteral("log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  // The log is opened on the base path inside FDir, where the plain file created above blocks the
  // log folder.
  OpenLogFile(FDir.filePath(QStringLiteral("Zorbenu")));
  // Only a write attempt records the failure that row 8 then reports.
  WriteLogLine(QStringLiteral("!!REST exception: "));
  Open();
  const QStringList values = FForm->InfoValues();
  ASSERT_EQ(values.size(), 9);
  EXPECT_TRUE(values[8].startsWith(QStringLiteral("nedá sa zapisovať (")))
      << values[8].toStdString();
  EXPECT_EQ(FForm->findChild<QLabel*>(QStringLiteral("lblInfo91"))->text(),
            QStringLiteral("Log súbor:"));
  // Deleted so the next Open builds the information sheet afresh.
  delete FForm.data();
  // A log that works again leaves the row empty.
  ASSERT_TRUE(QFile::remove(FDir.filePath(QStringLiteral("log"))));
  // With the blocking file gone this write succeeds, which empties row 8.
  WriteLogLine(QStringLiteral("again"));
  Open();
  EXPECT_TRUE(FForm->InfoValues()[8].isEmpty());
  ResetLogFileState();
}

TEST_F(AdminForm, InformationSheetDateSuffixIpCellAndPlainTexts) {
  // The program file's date follows its version in parentheses.
  {
    // An empty program file with a known modification time; the sheet shows that date as
    // dd.MM.yyyy after the version.
    QFile program(FConfig->ProgramFile());
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    ASSERT_TRUE(program.setFileTime(QDateTime(QDate(2024, 3, 15), QTime(10, 0)),
                                    QFileDevice::FileModificationTime));
  }
  Open();
  const QStringList values = FForm->InfoValues();
  ASSERT_EQ(values.size(), 9);
  EXPECT_EQ(values[5], FConfig->AppVerStr() + QStringLiteral(" (15.03.2024)"));
  // The IP cell holds one IPv4 address in dotted form (at least the loopback).
  QHostAddress address;
  EXPECT_TRUE(address.setAddress(values[2])) << values[2].toStdString();
  EXPECT_EQ(address.protocol(), QAbstractSocket::IPv4Protocol);
  // Names from the system, the INI and the server never turn into markup.
  for (const QLabel* label : FForm->findChildren<QLabel*>())
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
}

TEST_F(AdminForm, OnlyTheExactPasswordLogsIn) {
  Open();
  // Another case, a prefix, a longer word and an empty field are all refused, and the field keeps
  // what was typed.
  for (const char* wrong : {"secret1", "SECRET1", "Secret", "Secret12", ""}) {
    SCOPED_TRACE(wrong);
    Login(QString::fromLatin1(wrong));
    EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmLogin);
    EXPECT_EQ(FForm->edtPsw->text(), QString::fromLatin1(wrong));
  }
  // A wrong password shows no message box and does not stop the countdown.
  EXPECT_TRUE(FModals.Shown().isEmpty());
  EXPECT_EQ(FStops, 0);

  // Five wrong tries make the next one wait (see WrongPasswordsInARowMakeTheNextTryWait).
  FClock.AdvanceMSecs(30 * 1000);
  // Enter in the field logs in as the button does.
  FForm->edtPsw->setText(QStringLiteral("Secret1"));
  QTest::keyClick(FForm->edtPsw, Qt::Key_Return);
  EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmFunc);
  EXPECT_EQ(FForm->lblCaption->text(), QStringLiteral("ADMIN"));
  EXPECT_EQ(FStops, 1);
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);
}

TEST_F(AdminForm, WrongPasswordsInARowMakeTheNextTryWait) {
  // Kept by the opener, so that closing and opening the screen again starts nothing over.
  TLoginGuard guard;
  Open();
  FForm->SetLoginGuard(&guard);
  const auto waitText = [this] { return FForm->lblLoginWait->text(); };
  // Four failures give no wait yet.
  for (int i = 0; i < 4; ++i)
    Login(QStringLiteral("guess"));
  EXPECT_TRUE(waitText().isEmpty());
  Login(QStringLiteral("guess")); // the fifth
  EXPECT_TRUE(waitText().contains(QStringLiteral("30 s"))) << waitText().toStdString();

  // While the wait runs, even the right password is not taken.
  FClock.AdvanceMSecs(29 * 1000);
  Login();
  EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmLogin);
  EXPECT_TRUE(waitText().contains(QStringLiteral("1 s"))) << waitText().toStdString();

  // The next wrong try after the wait doubles it, also on a screen opened anew.
  FClock.AdvanceMSecs(1000);
  // Called by hand to refresh the label at the clock's new time.
  FForm->UpdateLoginWait();
  EXPECT_TRUE(waitText().isEmpty());
  // The sixth failure, after a wait has passed, doubles it to 60 s; the new screen shows it once
  // given the same guard.
  Login(QStringLiteral("guess"));
  delete FForm.data();
  Open();
  FForm->SetLoginGuard(&guard);
  EXPECT_TRUE(waitText().contains(QStringLiteral("60 s"))) << waitText().toStdString();
  FClock.AdvanceMSecs(59 * 1000);
  Login();
  EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmLogin);

  // The right password after the wait logs in and starts the count over.
  FClock.AdvanceMSecs(1000);
  Login();
  EXPECT_EQ(FForm->TabControlMain->currentWidget(), FForm->tabAdmFunc);
  EXPECT_TRUE(waitText().isEmpty());
  // A successful login clears both the failure count and the wait.
  EXPECT_EQ(guard.Failures(), 0);
  EXPECT_EQ(guard.SecondsToWait(), 0);
  EXPECT_TRUE(FModals.Shown().isEmpty());
}

TEST_F(AdminForm, TerminalPasswordIsMaskedUnlessHeldOpen) {
  Open();
  Login();
  FForm->btnConfig->click();
  EXPECT_EQ(FForm->edtTerminalPsw->text(), QStringLiteral("term-pass"));
  EXPECT_EQ(FForm->edtTerminalPsw->echoMode(), QLineEdit::Password);
  // Pressing the eye button shows the text and releasing masks it again; it takes no focus so the
  // field keeps it.
  QTest::mousePress(FForm->btnShowTerminalPsw, Qt::LeftButton);
  EXPECT_EQ(FForm->edtTerminalPsw->echoMode(), QLineEdit::Normal);
  QTest::mouseRelease(FForm->btnShowTerminalPsw, Qt::LeftButton);
  EXPECT_EQ(FForm->edtTerminalPsw->echoMode(), QLineEdit::Password);
  EXPECT_EQ(FForm->btnShowTerminalPsw->focusPolicy(), Qt::NoFocus);
}

TEST_F(AdminForm, TopBarAndHttpsBoxKeepTheirPlaces) {
  Open();
  FForm->resize(1024, 768);
  QCoreApplication::processEvents();
  // X of a widget's top-left corner in form coordinates.
  const auto x = [this](QWidget* AWidget) { return AWidget->mapTo(FForm.data(), QPoint()).x(); };
  // Idle: Save hidden, and the keyboard button does not move into its place.
  EXPECT_EQ(x(FForm->btnKeybd), 609);
  EXPECT_EQ(x(FForm->btnClose), 889);
  Login();
  FForm->btnConfig->click();
  QCoreApplication::processEvents();
  EXPECT_EQ(x(FForm->btnKeybd), 609);
  EXPECT_EQ(x(FForm->btnSave), 749);
  EXPECT_EQ(x(FForm->btnClose), 889);
  EXPECT_EQ(FForm->btnKeybd->mapTo(FForm.data(), QPoint()).y(), 5);
  // Position relative to its parent, fixed at (450, 80).
  EXPECT_EQ(FForm->chbHttps->pos(), QPoint(450, 80));
}

TEST_F(AdminForm, TheApplicationStyleDressesTheScreen) {
  const QString previous = qApp->styleSheet();
  // Distinct colours for the form and each button look, so the grabbed image shows which rule
  // painted what.
  qApp->setStyleSheet(QStringLiteral(
      "TfrmAdmin { background-color: #ff0000; }"
      "QPushButton[styleLookup=\"buttonstyle32left\"] { background-color: #00ff00; border: none; }"
      "QPushButton[styleLookup=\"buttonstyle32center\"] { background-color: #0000ff; border: none; "
      "}"));
  Open();
  FForm->resize(1024, 768);
  QCoreApplication::processEvents();
  const QImage image = FForm->grab().toImage();
  // Restored before any check so a failure cannot leave this sheet on later tests.
  qApp->setStyleSheet(previous);
  // An empty spot of the login page, and a corner of each top-bar button.
  EXPECT_EQ(image.pixelColor(900, 700), QColor(0xff, 0, 0));
  const auto corner = [this, &image](QWidget* AButton) {
    // A point 3 px inside the button, past any border.
    return image.pixelColor(AButton->mapTo(FForm.data(), QPoint(3, 3)));
  };
  // Green means Close uses buttonstyle32left; blue means Keyboard uses buttonstyle32center.
  EXPECT_EQ(corner(FForm->btnClose), QColor(0, 0xff, 0));
  EXPECT_EQ(corner(FForm->btnKeybd), QColor(0, 0, 0xff));
}

TEST_F(AdminForm, MessageDialogIsNeverCoveredByTheKeyboard) {
  Open();
  Login();
  FForm->btnKeybd->click();
  ASSERT_NE(TouchKeyboard(), nullptr);
  EXPECT_TRUE(TouchKeyboard()->isVisible());
  bool keyboardShownOverMessage = true;
  // Records whether the keyboard is still visible at the moment the message appears, then answers
  // it.
  FModals.Expect([&keyboardShownOverMessage](QWidget* AModal) {
    keyboardShownOverMessage = TouchKeyboard() && TouchKeyboard()->isVisible();
    ClickButtonIn(AModal, QStringLiteral("OK"));
  });
  FForm->btnChangeAdminPsw->click();
  // With both fields empty the password save is refused with a warning.
  FForm->btnSave->click(); // both fields empty: a warning
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Heslo musí byť zadané!")));
  EXPECT_FALSE(keyboardShownOverMessage);
  // Back where it was for the next field.
  ASSERT_NE(TouchKeyboard(), nullptr);
  // After the message is closed the keyboard is shown again.
  EXPECT_TRUE(TouchKeyboard()->isVisible());
}

TEST_F(AdminForm, EditorShowsTheConfiguration) {
  Open();
  Login();
  FForm->btnConfig->click();
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabConfig);
  // isVisibleTo, since the form itself may not be exposed on the test display.
  EXPECT_TRUE(FForm->btnSave->isVisibleTo(FForm));
  EXPECT_EQ(FForm->btnClose->text(), QStringLiteral("Zrušiť"));
  // While the editor is open the other admin functions are disabled.
  EXPECT_FALSE(FForm->btnConfig->isEnabled());
  EXPECT_FALSE(FForm->btnChangeAdminPsw->isEnabled());
  EXPECT_FALSE(FForm->btnCloseApp->isEnabled());

  EXPECT_EQ(FForm->edtServerIP->text(), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(FForm->edtServerPort->text(), QStringLiteral("8443"));
  EXPECT_TRUE(FForm->chbHttps->isChecked());
  // The stored type VK-EM4 selects the Velkor4 button.
  EXPECT_TRUE(FForm->rbtReaderTypeVelkor4->isChecked());
  // The field shows only the number of the stored COM12.
  EXPECT_EQ(FForm->edtReaderPort->text(), QStringLiteral("12"));
  EXPECT_EQ(FForm->edtTerminalCode->text(), QStringLiteral("T01"));
  EXPECT_EQ(FForm->edtTerminalPsw->text(), QStringLiteral("term-pass"));
  // Masked; held open by its button (TerminalPasswordIsMaskedUnlessHeldOpen).
  EXPECT_EQ(FForm->edtTerminalPsw->echoMode(), QLineEdit::Password);
  EXPECT_EQ(FForm->edtCanteen->text(), QStringLiteral("J1"));
  // The stored size L selects the large font button.
  EXPECT_TRUE(FForm->rbtFontLarge->isChecked());
  EXPECT_EQ(FForm->edtAmountReportDays->text(), QStringLiteral("5"));
  EXPECT_FALSE(FForm->chbShowCustomerName->isChecked());
  EXPECT_TRUE(FForm->chbShowAllergens->isChecked());

  // Escape (the on-screen keyboard has one) neither closes the editor nor the screen.
  QTest::keyClick(FForm->edtServerIP, Qt::Key_Escape);
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabConfig);
  EXPECT_TRUE(FForm->isVisible());

  // Cancel closes the editor without touching the configuration.
  FForm->edtServerIP->setText(QStringLiteral("changed"));
  // In the editor Close reads "Zrušiť" and cancels the editor only; the screen stays open with no
  // result.
  FForm->btnClose->click();
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);
  EXPECT_EQ(FConfig->ServerIP(), QStringLiteral("10.0.0.5"));
  EXPECT_TRUE(FForm->btnConfig->isEnabled());
  EXPECT_EQ(FForm->btnClose->text(), QStringLiteral("Zatvoriť"));
  ASSERT_TRUE(FForm);
  EXPECT_EQ(FResult, -1);
}

TEST_F(AdminForm, ReaderTypesAndFontSizesMapBothWays) {
  const struct {
    const char* Stored;
    // A pointer to a member, so each case names which radio button must be checked.
    QRadioButton* TfrmAdmin::*Button;
    const char* Saved;
  } readers[] = {{"VK-EM", &TfrmAdmin::rbtReaderTypeVelkor, "VK-EM"},
                 {"VK-EM3", &TfrmAdmin::rbtReaderTypeVelkor3, "VK-EM3"},
                 {"DUHA", &TfrmAdmin::rbtReaderTypeDuha, "DUHA"},
                 {"DIP", &TfrmAdmin::rbtReaderTypeDip, "DIP"},
                 // Not one of the known types, nor the same letters in another case.
                 {"vk-em", &TfrmAdmin::rbtReaderTypeOther, ""},
                 {"XYZ", &TfrmAdmin::rbtReaderTypeOther, ""}};
  Open();
  Login();
  for (const auto& r : readers) {
    SCOPED_TRACE(r.Stored);
    FConfig->SetCardReaderType(QString::fromLatin1(r.Stored));
    FForm->btnConfig->click();
    EXPECT_TRUE((FForm->*r.Button)->isChecked());
    // Each save shows a confirmation that the helper answers with OK, and closes the editor, so
    // the next round clicks btnConfig again.
    FModals.Expect(ClickButton(QStringLiteral("OK")));
    FForm->btnSave->click();
    EXPECT_EQ(FConfig->CardReaderType(), QString::fromLatin1(r.Saved));
  }
  const struct {
    int Stored;
    QRadioButton* TfrmAdmin::*Button;
    int Saved;
  } sizes[] = {{3, &TfrmAdmin::rbtFontExtraLarge, 3},
               {2, &TfrmAdmin::rbtFontLarge, 2},
               {1, &TfrmAdmin::rbtFontMedium, 1},
               {7, &TfrmAdmin::rbtFontMedium, 1}};
  for (const auto& s : sizes) {
    SCOPED_TRACE(s.Stored);
    FConfig->SetFontSizeFoodName(s.Stored);
    FForm->btnConfig->click();
    EXPECT_TRUE((FForm->*s.Button)->isChecked());
    FModals.Expect(ClickButton(QStringLiteral("OK")));
    FForm->btnSave->click();
    EXPECT_EQ(FConfig->FontSizeFoodName(), s.Saved);
  }
}

TEST_F(AdminForm, SavedEditsReachTheIniAndKeepForeignLines) {
  Open();
  Login();
  FForm->btnConfig->click();
  FForm->edtServerIP->setText(QStringLiteral("192.168.1.9"));
  FForm->edtServerPort->setText(QStringLiteral("8080"));
  FForm->chbHttps->setChecked(false);
  FForm->rbtReaderTypeDuha->setChecked(true);
  FForm->edtReaderPort->setText(QStringLiteral("3"));
  FForm->edtTerminalCode->setText(QStringLiteral("T02"));
  FForm->edtTerminalPsw->setText(QStringLiteral("new-term"));
  FForm->edtCanteen->setText(QStringLiteral("J2"));
  FForm->rbtFontExtraLarge->setChecked(true);
  FForm->edtAmountReportDays->setText(QStringLiteral("30"));
  FForm->chbShowCustomerName->setChecked(true);
  FForm->chbShowAllergens->setChecked(true);
  // Answers the "saved" confirmation.
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();

  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Konfigurácia bola uložená.")));
  // ConfigChanged is what makes the screen later close with mrYes.
  EXPECT_TRUE(FForm->ConfigChanged());
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);

  TConfig reread(FDir.filePath(QStringLiteral("Zorbenu")));
  ASSERT_TRUE(reread.LoadFromFile());
  EXPECT_EQ(reread.ServerIP(), QStringLiteral("192.168.1.9"));
  EXPECT_EQ(reread.ServerPort(), QStringLiteral("8080"));
  EXPECT_FALSE(reread.ServerHTTPS());
  EXPECT_EQ(reread.CardReaderType(), QStringLiteral("DUHA"));
  // The port field's "3" is stored as COM3.
  EXPECT_EQ(reread.CardReaderPort(), QStringLiteral("COM3"));
  EXPECT_EQ(reread.TerminalCode(), QStringLiteral("T02"));
  EXPECT_EQ(reread.TerminalPsw(), QStringLiteral("new-term"));
  EXPECT_EQ(reread.Canteen(), QStringLiteral("J2"));
  EXPECT_EQ(reread.FontSizeFoodName(), 3);
  EXPECT_EQ(reread.AmountReportDays(), 30);
  EXPECT_TRUE(reread.ShowCustomerName());
  EXPECT_TRUE(reread.ShowAllergens());
  // Settings the editor does not show, the admin password and AutoCancelTimeout, keep their
  // values.
  EXPECT_EQ(reread.AdminPsw(), QStringLiteral("Secret1"));
  EXPECT_EQ(reread.AutoCancelTimeout(), 20);
  const QString ini = ReadIni();
  EXPECT_TRUE(ini.contains(QStringLiteral("; written by the installer")));
  EXPECT_TRUE(ini.contains(QStringLiteral("Keep=this line")));
  // The terminal password is not written in plain text.
  EXPECT_FALSE(ini.contains(QStringLiteral("new-term"))); // stored encrypted

  // An empty port field gives "COM".
  FForm->btnConfig->click();
  FForm->edtReaderPort->clear();
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  EXPECT_EQ(FConfig->CardReaderPort(), QStringLiteral("COM"));
}

// The field shows only the port's number: a port that is no COM name (a device path or a
// link name) must survive a save of the other settings, and a typed number still wins.
TEST_F(AdminForm, ReaderPortThatIsNoComNameSurvivesASave) {
  struct TCase {
    const char* Stored;
    const char* Typed; // nullptr: the field is left as shown
    const char* Saved;
  };
  // Stored port, what is typed (nullptr leaves the field as shown) and the port expected after
  // saving.
  const TCase cases[] = {
      {"/tmp/demo/cardreader", nullptr, "/tmp/demo/cardreader"},
      {"/dev/ttyUSB0", nullptr, "/dev/ttyUSB0"},
      {"/dev/ttyUSB0", "4", "COM4"},
      {"COM12", nullptr, "COM12"},
      {"/dev/ttyUSB0", "", "COM"},
  };
  Open();
  Login();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    FConfig->SetCardReaderPort(QString::fromUtf8(c.Stored));
    FForm->btnConfig->click();
    if (c.Typed)
      FForm->edtReaderPort->setText(QString::fromUtf8(c.Typed));
    // Some other setting changes, so the save really rewrites the file.
    FForm->rbtFontLarge->setChecked(true);
    FModals.Expect(ClickButton(QStringLiteral("OK")));
    FForm->btnSave->click();
    TConfig reread(FDir.filePath(QStringLiteral("Zorbenu")));
    ASSERT_TRUE(reread.LoadFromFile());
    EXPECT_EQ(reread.CardReaderPort(), QString::fromUtf8(c.Saved));
  }
}

TEST_F(AdminForm, FieldRulesWhileTyping) {
  Open();
  Login();
  FForm->btnConfig->click();
  FForm->edtTerminalCode->clear();
  // Letters a to z become upper case and digits stay; é is left as typed.
  Type(FForm->edtTerminalCode, QStringLiteral("abc1é"));
  EXPECT_EQ(FForm->edtTerminalCode->text(), QStringLiteral("ABC1é"));
  FForm->edtCanteen->clear();
  Type(FForm->edtCanteen, QStringLiteral("j2"));
  EXPECT_EQ(FForm->edtCanteen->text(), QStringLiteral("J2"));
  for (QLineEdit* digitsOnly : {FForm->edtServerPort, FForm->edtReaderPort}) {
    digitsOnly->clear();
    // Port fields drop anything that is not a digit.
    Type(digitsOnly, QStringLiteral("8a0-8"));
    EXPECT_EQ(digitsOnly->text(), QStringLiteral("808"));
  }
  FForm->edtAmountReportDays->clear();
  Type(FForm->edtAmountReportDays, QStringLiteral("123456"));
  // At most four characters.
  EXPECT_EQ(FForm->edtAmountReportDays->text(), QStringLiteral("1234"));
}

TEST_F(AdminForm, DayCountOutsideOneToThirtyBecomesTwo) {
  Open();
  Login();
  FForm->btnConfig->click();
  const struct {
    const char* Typed;
    const char* After;
  } cases[] = {{"45", "2"}, {"0", "2"}, {"30", "30"}, {"1", "1"}, {"31", "2"}, {"", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    FForm->edtAmountReportDays->setText(QString::fromLatin1(c.Typed));
    // The exit handler is called directly, as leaving the field would.
    FForm->edtAmountReportDaysExit();
    EXPECT_EQ(FForm->edtAmountReportDays->text(), QString::fromLatin1(c.After));
  }
  // Save takes no focus, so the rule must hold for a value that was never left.
  FForm->edtAmountReportDays->setText(QStringLiteral("45"));
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  EXPECT_EQ(FConfig->AmountReportDays(), 2);
}

TEST_F(AdminForm, EmptyDayCountShowsTheErrorAndWritesNothing) {
  const QString before = ReadIni();
  Open();
  Login();
  FForm->btnConfig->click();
  FForm->edtServerIP->setText(QStringLiteral("1.2.3.4"));
  FForm->edtAmountReportDays->clear();
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  // Exactly one dialog: the error, and no "saved" confirmation.
  ASSERT_EQ(FModals.Shown().size(), 1);
  EXPECT_EQ(FModals.Shown()[0].Caption, QStringLiteral("CHYBA"));
  // An empty day count fails the number parse during the save, with the parser's message as the
  // text.
  EXPECT_TRUE(FModals.Shown()[0].Text.contains(QStringLiteral("not a valid integer")));
  // The INI is byte for byte as before.
  EXPECT_EQ(ReadIni(), before);
  EXPECT_FALSE(FForm->ConfigChanged());
  // What was copied before the failing step stays in memory.
  EXPECT_EQ(FConfig->ServerIP(), QStringLiteral("1.2.3.4"));
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);
}

TEST_F(AdminForm, MissingIniIsReportedAndNotCountedAsSaved) {
  Open();
  Login();
  // With the INI gone the save fails after the settings were copied.
  ASSERT_TRUE(QFile::remove(IniPath()));
  FForm->btnConfig->click();
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  EXPECT_FALSE(FModals.WasShown(QStringLiteral("Konfigurácia bola uložená.")));
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Konfigurácia nebola uložená.")));
  EXPECT_FALSE(FForm->ConfigChanged());
  FForm->btnClose->click();
  // A failed save is not a change, so closing gives mrCancel.
  EXPECT_EQ(FResult, mrCancel);
}

TEST_F(AdminForm, PasswordChangeChecksBothFieldsAndSaves) {
  Open();
  Login();
  FForm->btnChangeAdminPsw->click();
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabAdmChangePsw);
  EXPECT_TRUE(FForm->edtNewAdmPsw1->text().isEmpty());

  const struct {
    const char* First;
    const char* Second;
    const char* Warning;
  } refused[] = {{"", "x", "Heslo musí byť zadané!"},
                 {"x", "", "Heslo musí byť zadané!"},
                 {"abc", "abC", "Heslá nie sú totožné!"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.Warning);
    FModals.ClearShown();
    FForm->edtNewAdmPsw1->setText(QString::fromUtf8(r.First));
    FForm->edtNewAdmPsw2->setText(QString::fromUtf8(r.Second));
    FModals.Expect(ClickButton(QStringLiteral("OK")));
    FForm->btnSave->click();
    EXPECT_TRUE(FModals.WasShown(QString::fromUtf8(r.Warning)));
    EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabAdmChangePsw);
    EXPECT_EQ(FConfig->AdminPsw(), QStringLiteral("Secret1"));
  }

  // A password with a non-ASCII letter must survive the save and reload.
  FForm->edtNewAdmPsw1->setText(QStringLiteral("Nové9"));
  FForm->edtNewAdmPsw2->setText(QStringLiteral("Nové9"));
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Heslo bolo zmenené.")));
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);
  TConfig reread(FDir.filePath(QStringLiteral("Zorbenu")));
  ASSERT_TRUE(reread.LoadFromFile());
  EXPECT_EQ(reread.AdminPsw(), QStringLiteral("Nové9"));
  // The password save also keeps foreign lines.
  EXPECT_TRUE(ReadIni().contains(QStringLiteral("Keep=this line")));

  // A password change alone is no configuration change.
  FForm->btnClose->click();
  EXPECT_EQ(FResult, mrCancel);
  EXPECT_EQ(FStops, 2); // after the login and on closing
}

TEST_F(AdminForm, FailedPasswordSaveRestoresTheOldPassword) {
  Open();
  Login();
  // Without the INI the password save fails.
  ASSERT_TRUE(QFile::remove(IniPath()));
  FForm->btnChangeAdminPsw->click();
  FForm->edtNewAdmPsw1->setText(QStringLiteral("other"));
  FForm->edtNewAdmPsw2->setText(QStringLiteral("other"));
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  // The new password is not kept in memory after the failed save.
  EXPECT_EQ(FConfig->AdminPsw(), QStringLiteral("Secret1"));
  EXPECT_FALSE(FModals.WasShown(QStringLiteral("Heslo bolo zmenené.")));
  // The editor closes even though the change was not saved.
  EXPECT_EQ(FForm->TabControlAdmin->currentWidget(), FForm->tabEmpty);
}

TEST_F(AdminForm, ModalResults) {
  // Two saves and then close: 6.
  Open();
  Login();
  for (int i = 0; i < 2; ++i) {
    FForm->btnConfig->click();
    FModals.Expect(ClickButton(QStringLiteral("OK")));
    FForm->btnSave->click();
  }
  FForm->btnClose->click();
  EXPECT_EQ(FResult, mrYes);
  // Closing clears the global frmAdmin.
  EXPECT_EQ(frmAdmin, nullptr);
  delete FForm.data();

  // Closing on the login page, without logging in: 2.
  FResult = -1;
  Open();
  FForm->btnClose->click();
  EXPECT_EQ(FResult, mrCancel);
  delete FForm.data();

  // Ending the program: 8, with the countdown stopped and the keyboard closed.
  FResult = -1;
  FStops = 0;
  Open();
  Login();
  FForm->btnKeybd->click();
  ASSERT_NE(TouchKeyboard(), nullptr);
  // Ending the program closes the on-screen keyboard opened just before.
  FForm->btnCloseApp->click();
  EXPECT_EQ(FResult, mrEndProgram);
  // One stop after the login and one on ending.
  EXPECT_EQ(FStops, 2);
  EXPECT_EQ(TouchKeyboard(), nullptr);
}

TEST_F(AdminForm, AutoCancelTimeoutClosesAsCancelled) {
  Open();
  Login();
  FForm->btnConfig->click();
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->btnSave->click();
  FForm->btnConfig->click();
  // Called directly in place of waiting for the countdown to run out.
  FForm->AutoCancelTimeout();
  // Even after a save: the automatic cancel gives 2.
  EXPECT_EQ(FResult, mrCancel);
  EXPECT_FALSE(FForm->isVisible());
  // Stopped after the login and again when the timeout closes the screen.
  EXPECT_EQ(FStops, 2);
}

} // namespace
