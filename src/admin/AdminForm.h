#pragma once

#include "admin/LoginGuard.h"

#include <QDialog>
#include <QString>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

// A parameterless callback of the window that opened the screen; may be empty.
using TEventProc = std::function<void()>;

// Modal result the administration screen gives when the program is to end.
constexpr int mrEndProgram = 8;

// The administration screen: login with the administrator password, the configuration
// editor, the administrator password change, the terminal information sheet and the way to
// end the program. It is built for one opening and releases itself when it closes (the
// opener sets Qt::WA_DeleteOnClose or owns it). Its modal result: 6 the configuration was
// saved, 2 it was not, 8 end the program.
class TfrmAdmin : public QDialog {
  Q_OBJECT
public:
  explicit TfrmAdmin(QWidget* AOwner = nullptr);
  ~TfrmAdmin() override;

  // Called once when the screen is shown, and after the login and on closing.
  void SetAutoCancelStartProc(TEventProc AProc) { FAutoCancelStartProc = std::move(AProc); }
  void SetAutoCancelStopProc(TEventProc AProc) { FAutoCancelStopProc = std::move(AProc); }

  // The opener's automatic cancel ran out: close as if cancelled.
  void AutoCancelTimeout();

  // The wrong-password count that outlives one opening (kept by the opener); without one the
  // screen counts for itself.
  void SetLoginGuard(TLoginGuard* AGuard);
  // Shows on the login page how long the next try must wait.
  void UpdateLoginWait();

  bool ConfigChanged() const { return FConfigChanged; }
  // True while the configuration editor or the password change is open.
  bool Editing() const;

  void FormShow();
  void BuildInfo();
  void btnLoginClick();
  void btnConfigClick();
  void btnChangeAdminPswClick();
  void btnCloseAppClick();
  void btnSaveClick();
  void btnCloseClick();
  void btnKeybdClick();
  void edtAmountReportDaysExit();

  // The texts of the information sheet's right column, top to bottom (eight rows).
  QStringList InfoValues() const;

  // Top bar.
  QLabel* lblCaption = nullptr;
  QPushButton* btnKeybd = nullptr;
  QPushButton* btnSave = nullptr;
  QPushButton* btnClose = nullptr;
  QStackedWidget* TabControlMain = nullptr;
  // Login page.
  QWidget* tabAdmLogin = nullptr;
  QLineEdit* edtPsw = nullptr;
  QPushButton* btnLogin = nullptr;
  QLabel* lblLoginWait = nullptr;
  QWidget* InfoLayout = nullptr;
  // Functions page.
  QWidget* tabAdmFunc = nullptr;
  QPushButton* btnConfig = nullptr;
  QPushButton* btnChangeAdminPsw = nullptr;
  QPushButton* btnCloseApp = nullptr;
  QStackedWidget* TabControlAdmin = nullptr;
  QWidget* tabEmpty = nullptr;
  QWidget* tabConfig = nullptr;
  QWidget* tabAdmChangePsw = nullptr;
  // Configuration editor.
  QLineEdit* edtServerIP = nullptr;
  QLineEdit* edtServerPort = nullptr;
  QCheckBox* chbHttps = nullptr;
  QRadioButton* rbtReaderTypeVelkor = nullptr;
  QRadioButton* rbtReaderTypeVelkor4 = nullptr;
  QRadioButton* rbtReaderTypeVelkor3 = nullptr;
  QRadioButton* rbtReaderTypeDuha = nullptr;
  QRadioButton* rbtReaderTypeDip = nullptr;
  QRadioButton* rbtReaderTypeOther = nullptr;
  QLineEdit* edtReaderPort = nullptr;
  QLineEdit* edtTerminalCode = nullptr;
  QLineEdit* edtTerminalPsw = nullptr;
  QPushButton* btnShowTerminalPsw = nullptr;
  QLineEdit* edtCanteen = nullptr;
  QRadioButton* rbtFontMedium = nullptr;
  QRadioButton* rbtFontLarge = nullptr;
  QRadioButton* rbtFontExtraLarge = nullptr;
  QLineEdit* edtAmountReportDays = nullptr;
  QCheckBox* chbShowCustomerName = nullptr;
  QCheckBox* chbShowAllergens = nullptr;
  // Password change.
  QLineEdit* edtNewAdmPsw1 = nullptr;
  QLineEdit* edtNewAdmPsw2 = nullptr;

public slots:
  void done(int AResult) override;

protected:
  void showEvent(QShowEvent* AEvent) override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  void CreateTopBar();
  void CreateLoginPage();
  void CreateFuncPage();
  void CreateConfigPage();
  void CreatePswPage();
  void SetEditing(bool AEditing);
  void CloseSubPage();
  void SaveConfig();
  void SaveAdminPsw();
  QString SelectedReaderType() const;

  TEventProc FAutoCancelStartProc;
  TEventProc FAutoCancelStopProc;
  bool FConfigChanged = false;
  // The reader port the editor was opened with; kept when its number is not edited.
  QString FEditorReaderPort;
  bool FShown = false;
  bool FClosing = false;
  QButtonGroup* FReaderTypeGroup = nullptr;
  QButtonGroup* FFontSizeGroup = nullptr;
  QGridLayout* FInfoGrid = nullptr;
  TLoginGuard FOwnLoginGuard;
  TLoginGuard* FLoginGuard = &FOwnLoginGuard;
  QTimer* FLoginWaitTimer = nullptr;
};

// The administration screen while it is open, otherwise null.
extern TfrmAdmin* frmAdmin;
