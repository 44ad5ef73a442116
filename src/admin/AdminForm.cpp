/*
 * The terminal's administrator screen: a frameless dialog with a top bar over two stacked pages, a
 * password login page with a grid of terminal facts, and a function page whose own stack holds an
 * empty page, the configuration editor and the admin password change. The constructor builds every
 * widget in code and registers the dialog in frmAdmin. The first show resets the screen and calls
 * the optional auto-cancel start procedure; a correct login calls the stop procedure. Save and
 * Close act on whichever sub-page the inner stack shows, and SetEditing keeps the top buttons and
 * the function buttons in step with it. The closing paths shown here end through done, which stops
 * auto-cancel and closes the touch keyboard once.
 */
#include "admin/AdminForm.h"

#include "admin/DataModule.h"
#include "admin/MsgDlgForm.h"
#include "admin/TouchKeybdFmx.h"
#include "core/ConfigClass.h"
#include "core/DateTime.h"
#include "core/Errors.h"
#include "core/General.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

// The one registered admin dialog, or null: set at the end of the constructor, cleared by the
// destructor and by done.
TfrmAdmin* frmAdmin = nullptr;

namespace {

// Size in pixels, not points, so text keeps fitting the fixed geometries below whatever the
// screen's DPI.
QFont PixelFont(const QFont& ABase, int APixelSize, bool ABold = false) {
  QFont font(ABase);
  font.setPixelSize(APixelSize);
  font.setBold(ABold);
  return font;
}

// AImage indexes Data's icons; a negative index or a missing Data module leaves a text-only
// button, as for btnConfig with -1.
QPushButton* NewButton(QWidget* AParent, const char* AName, const QString& AText, int AImage) {
  auto* button = new QPushButton(AText, AParent);
  button->setObjectName(QLatin1String(AName));
  // Touch first: a button never takes the focus from the field being edited.
  button->setFocusPolicy(Qt::NoFocus);
  // Enter belongs to the field being edited, never to a button of the screen.
  button->setAutoDefault(false);
  if (AImage >= 0 && Data) {
    button->setIcon(Data->Icon(AImage));
    button->setIconSize(QSize(32, 32));
  }
  return button;
}

// Every edit is 300 by 40, placed at (AX, AY) rather than laid out, so each parent must leave that
// room itself.
QLineEdit* NewEdit(QWidget* AParent, const char* AName, int AX, int AY) {
  auto* edit = new QLineEdit(AParent);
  edit->setObjectName(QLatin1String(AName));
  edit->setGeometry(AX, AY, 300, 40);
  edit->setFont(PixelFont(edit->font(), 16));
  // White text by the palette, so that a style file can still restyle the field.
  QPalette palette = edit->palette();
  palette.setColor(QPalette::Text, Qt::white);
  palette.setColor(QPalette::Base, QColor(0x3c, 0x3c, 0x3c));
  edit->setPalette(palette);
  return edit;
}

// Plain text keeps any text from being read as markup; word wrap lets a two-line caption fit a 120
// by 40 label.
QLabel* NewLabel(QWidget* AParent, const QString& AText, int AX, int AY, int AWidth = 120,
                 int AHeight = 20) {
  auto* label = new QLabel(AText, AParent);
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(AX, AY, AWidth, AHeight);
  label->setWordWrap(true);
  return label;
}

// The group makes the radios exclusive among themselves; like the buttons, they never take the
// focus from a field.
QRadioButton* NewRadio(QWidget* AParent, QButtonGroup* AGroup, const char* AName,
                       const QString& AText, int AX, int AY, int AWidth = 170) {
  auto* radio = new QRadioButton(AText, AParent);
  radio->setObjectName(QLatin1String(AName));
  radio->setGeometry(AX, AY, AWidth, 25);
  radio->setFocusPolicy(Qt::NoFocus);
  AGroup->addButton(radio);
  return radio;
}

// Letters a to z become capitals as they are typed; other letters stay as typed.
void CapitaliseWhileTyping(QLineEdit* AEdit) {
  // Runs only for user edits (textEdited), so the setText below does not call it again. Nothing is
  // reset when the text is already upper case; otherwise setText would move the cursor to the end,
  // so its position is put back. Typing "ab1" gives "AB1" with the cursor still after the 1.
  QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit](const QString& AText) {
    QString upper = AText;
    for (QChar& ch : upper)
      if (ch.unicode() >= u'a' && ch.unicode() <= u'z')
        ch = QChar(ch.unicode() - u'a' + u'A');
    if (upper == AText)
      return;
    const int cursor = AEdit->cursorPosition();
    AEdit->setText(upper);
    AEdit->setCursorPosition(cursor);
  });
}

// Keeps ASCII digits in order: "COM3" gives "3", "/dev/ttyUSB0" gives "0", text without digits
// gives an empty string.
QString DigitsOf(const QString& AText) {
  QString digits;
  for (const QChar ch : AText)
    if (ch.unicode() >= u'0' && ch.unicode() <= u'9')
      digits += ch;
  return digits;
}

// Pairs a pointer to one of the dialog's radio buttons with the reader-type text saved for it. The
// same table loads the choice in btnConfigClick and saves it in SelectedReaderType;
// rbtReaderTypeOther is not in it, so it stands for any other value and saves as an empty string.
struct TReaderTypeChoice {
  QRadioButton* TfrmAdmin::*Button;
  const char* Value;
};
const TReaderTypeChoice ReaderTypes[] = {{&TfrmAdmin::rbtReaderTypeVelkor, "VK-EM"},
                                         {&TfrmAdmin::rbtReaderTypeVelkor4, "VK-EM4"},
                                         {&TfrmAdmin::rbtReaderTypeVelkor3, "VK-EM3"},
                                         {&TfrmAdmin::rbtReaderTypeDuha, "DUHA"},
                                         {&TfrmAdmin::rbtReaderTypeDip, "DIP"}};

// The day count as a whole number; raises with the conversion's text otherwise.
int DayCount(const QString& AText) {
  bool ok = false;
  // Blanks around the number are allowed: " 12 " gives 12, while "", "1a" or "12 3" raise.
  const int value = AText.trimmed().toInt(&ok);
  if (!ok)
    throw EZorbenuError(QStringLiteral("'%1' is not a valid integer value").arg(AText));
  return value;
}

// The first IPv4 address of this computer that other machines can reach, else the loopback.
QString LocalIPv4() {
  // Remembers only the first loopback address met; with no IPv4 address at all the result is
  // empty.
  QString loopback;
  for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
      continue;
    // The first non-loopback IPv4 address in the order allAddresses gives wins.
    if (!address.isLoopback())
      return address.toString();
    if (loopback.isEmpty())
      loopback = address.toString();
  }
  return loopback;
}

void ShowMessageOk(const QString& AText, TMsgDlgKind AKind) {
  // Every message of this screen is acknowledged with a single OK button.
  ShowMsgDlg(AText, AKind, {TMsgDlgButton::dbOK}, TMsgDlgButton::dbNone);
}

} // namespace

TfrmAdmin::TfrmAdmin(QWidget* AOwner) : QDialog(AOwner, Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("frmAdmin"));
  setWindowTitle(QStringLiteral("Admin"));
  // No style sheet of its own: the application's style (Zorbenu.style or the built-in one)
  // dresses this screen as it dresses the serving screen.
  resize(1024, 768);
  // The vertical layout must exist before CreateTopBar, which adds the bar through layout(); the
  // bar therefore sits above the stack added next.
  auto* form = new QVBoxLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(0);
  CreateTopBar();
  TabControlMain = new QStackedWidget(this);
  TabControlMain->setObjectName(QStringLiteral("TabControlMain"));
  // Stretch 1 lets the pages take all the height below the 70-pixel top bar.
  form->addWidget(TabControlMain, 1);
  CreateLoginPage();
  CreateFuncPage();
  // Registered only once every widget exists.
  frmAdmin = this;
}

TfrmAdmin::~TfrmAdmin() {
  // Compared first, so a later dialog's registration is not wiped by this one's destruction.
  if (frmAdmin == this)
    frmAdmin = nullptr;
}

void TfrmAdmin::CreateTopBar() {
  auto* top = new QWidget(this);
  top->setObjectName(QStringLiteral("TopLayout"));
  top->setFixedHeight(70);
  auto* row = new QHBoxLayout(top);
  // Every element keeps 5 around it; BtnLayout keeps its 280 whether or not Save shows, so
  // the keyboard button never moves.
  row->setContentsMargins(5, 5, 0, 5);
  row->setSpacing(0);
  lblCaption = new QLabel(top);
  lblCaption->setObjectName(QStringLiteral("lblCaption"));
  lblCaption->setTextFormat(Qt::PlainText);
  lblCaption->setFixedSize(400, 60);
  lblCaption->setFont(PixelFont(font(), 20, true));
  lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  row->addWidget(lblCaption);
  // Pushes the keyboard button and the Save and Close box to the right edge.
  row->addStretch(1);
  btnKeybd = NewButton(top, "btnKeybd", QStringLiteral(" "), 20);
  btnKeybd->setProperty("styleLookup", QStringLiteral("buttonstyle32center"));
  btnKeybd->setFixedSize(130, 60);
  row->addWidget(btnKeybd);
  row->addSpacing(5);
  auto* buttons = new QWidget(top);
  buttons->setObjectName(QStringLiteral("BtnLayout"));
  buttons->setFixedWidth(280);
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(0, 0, 5, 0);
  buttonRow->setSpacing(10);
  // The stretch inside the fixed-width box keeps Close at the right end when Save is hidden.
  buttonRow->addStretch(1);
  btnSave = NewButton(buttons, "btnSave", QStringLiteral("Uložiť"), 15);
  btnClose = NewButton(buttons, "btnClose", QStringLiteral("Zatvoriť"), 16);
  for (QPushButton* button : {btnSave, btnClose}) {
    button->setProperty("styleLookup", QStringLiteral("buttonstyle32left"));
    button->setFixedSize(130, 60);
    buttonRow->addWidget(button);
  }
  row->addWidget(buttons);
  // layout() is the QVBoxLayout made in the constructor; the bar is added before the main stack.
  static_cast<QVBoxLayout*>(layout())->addWidget(top);
  connect(btnKeybd, &QPushButton::clicked, this, &TfrmAdmin::btnKeybdClick);
  connect(btnSave, &QPushButton::clicked, this, &TfrmAdmin::btnSaveClick);
  connect(btnClose, &QPushButton::clicked, this, &TfrmAdmin::btnCloseClick);
}

void TfrmAdmin::CreateLoginPage() {
  tabAdmLogin = new QWidget(TabControlMain);
  tabAdmLogin->setObjectName(QStringLiteral("tabAdmLogin"));
  TabControlMain->addWidget(tabAdmLogin);
  auto* row = new QHBoxLayout(tabAdmLogin);
  row->setContentsMargins(0, 0, 0, 0);

  auto* login = new QWidget(tabAdmLogin);
  login->setObjectName(QStringLiteral("LoginLayout"));
  // Its fields are placed, not laid out, so the container must be given their room.
  login->setFixedSize(391 + 60, 40 + 40 + 40 + 60);
  edtPsw = NewEdit(login, "edtPsw", 40, 40);
  edtPsw->setEchoMode(QLineEdit::Password);
  edtPsw->setPlaceholderText(QStringLiteral("Zadajte heslo"));
  btnLogin = NewButton(login, "btnLogin", QString(), 15);
  // Sits right of the 300-wide field that spans x 40 to 340.
  btnLogin->setGeometry(360, 40, 40, 40);
  btnLogin->setIconSize(QSize(28, 28));
  lblLoginWait = new QLabel(login);
  lblLoginWait->setObjectName(QStringLiteral("lblLoginWait"));
  lblLoginWait->setTextFormat(Qt::PlainText);
  lblLoginWait->setGeometry(40, 90, 400, 60);
  lblLoginWait->setWordWrap(true);
  lblLoginWait->setFont(PixelFont(font(), 16, true));
  // Ticks once a second only while a wait runs, each tick calling UpdateLoginWait, which also
  // starts and stops it, so the shown seconds follow the guard.
  FLoginWaitTimer = new QTimer(this);
  FLoginWaitTimer->setInterval(1000);
  connect(FLoginWaitTimer, &QTimer::timeout, this, &TfrmAdmin::UpdateLoginWait);
  row->addWidget(login, 0, Qt::AlignTop);
  connect(btnLogin, &QPushButton::clicked, this, &TfrmAdmin::btnLoginClick);
  // Enter in the password field logs in exactly as the button does.
  connect(edtPsw, &QLineEdit::returnPressed, this, &TfrmAdmin::btnLoginClick);

  InfoLayout = new QWidget(tabAdmLogin);
  InfoLayout->setObjectName(QStringLiteral("InfoLayout"));
  // Two equal columns, label and value; BuildInfo empties and refills it on each first show.
  FInfoGrid = new QGridLayout(InfoLayout);
  FInfoGrid->setContentsMargins(30, 30, 30, 30);
  FInfoGrid->setSpacing(0);
  FInfoGrid->setColumnStretch(0, 1);
  FInfoGrid->setColumnStretch(1, 1);
  row->addWidget(InfoLayout, 1, Qt::AlignTop);
}

void TfrmAdmin::CreateFuncPage() {
  tabAdmFunc = new QWidget(TabControlMain);
  tabAdmFunc->setObjectName(QStringLiteral("tabAdmFunc"));
  TabControlMain->addWidget(tabAdmFunc);
  auto* row = new QHBoxLayout(tabAdmFunc);
  row->setContentsMargins(0, 0, 0, 0);

  auto* right = new QWidget(tabAdmFunc);
  right->setObjectName(QStringLiteral("RightLayout"));
  right->setFixedWidth(281);
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(10, 10, 10, 10);
  column->setSpacing(20);
  btnConfig = NewButton(right, "btnConfig", QStringLiteral("Nastavenie parametrov"), -1);
  btnChangeAdminPsw =
      NewButton(right, "btnChangeAdminPsw", QStringLiteral("Zmena admin hesla"), -1);
  btnCloseApp = NewButton(right, "btnCloseApp", QStringLiteral("Ukončenie programu"), -1);
  for (QPushButton* button : {btnConfig, btnChangeAdminPsw, btnCloseApp}) {
    button->setFixedHeight(40);
    column->addWidget(button);
  }
  column->addStretch(1);
  row->addWidget(right);
  connect(btnConfig, &QPushButton::clicked, this, &TfrmAdmin::btnConfigClick);
  connect(btnChangeAdminPsw, &QPushButton::clicked, this, &TfrmAdmin::btnChangeAdminPswClick);
  connect(btnCloseApp, &QPushButton::clicked, this, &TfrmAdmin::btnCloseAppClick);

  // tabEmpty is added first and stands for "nothing being edited"; Editing compares the current
  // page against it.
  TabControlAdmin = new QStackedWidget(tabAdmFunc);
  TabControlAdmin->setObjectName(QStringLiteral("TabControlAdmin"));
  row->addWidget(TabControlAdmin, 1);
  tabEmpty = new QWidget(TabControlAdmin);
  tabEmpty->setObjectName(QStringLiteral("tabEmpty"));
  TabControlAdmin->addWidget(tabEmpty);
  CreateConfigPage();
  CreatePswPage();
}

void TfrmAdmin::CreateConfigPage() {
  tabConfig = new QWidget(TabControlAdmin);
  tabConfig->setObjectName(QStringLiteral("tabConfig"));
  TabControlAdmin->addWidget(tabConfig);
  QWidget* page = tabConfig;

  NewLabel(page, QStringLiteral("Adresa servera"), 20, 35);
  edtServerIP = NewEdit(page, "edtServerIP", 145, 20);
  NewLabel(page, QStringLiteral("Port"), 20, 80);
  edtServerPort = NewEdit(page, "edtServerPort", 145, 65);
  // The star also matches empty text, so the port and day fields may be left empty; DayCount then
  // raises when the configuration is saved.
  const QRegularExpression digitsOnly(QStringLiteral("[0-9]*"));
  edtServerPort->setValidator(new QRegularExpressionValidator(digitsOnly, edtServerPort));
  chbHttps = new QCheckBox(QStringLiteral("HTTPS"), page);
  chbHttps->setObjectName(QStringLiteral("chbHttps"));
  chbHttps->setGeometry(450, 80, 150, 25);
  chbHttps->setFocusPolicy(Qt::NoFocus);

  NewLabel(page, QStringLiteral("Typ čítačky kariet"), 20, 135, 120, 40);
  auto* readerPanel = new QWidget(page);
  readerPanel->setObjectName(QStringLiteral("pnlReaderType"));
  readerPanel->setGeometry(145, 120, 560, 80);
  // Owned by the dialog, not by the panel, and holds the six reader radios.
  FReaderTypeGroup = new QButtonGroup(this);
  rbtReaderTypeVelkor = NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeVelkor",
                                 QStringLiteral("Velkor EM/Mifare"), 20, 15);
  rbtReaderTypeVelkor4 = NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeVelkor4",
                                  QStringLiteral("Velkor EM/Mifare (4B)"), 190, 15, 180);
  rbtReaderTypeVelkor3 = NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeVelkor3",
                                  QStringLiteral("Velkor EM/Mifare (3B)"), 370, 15, 185);
  rbtReaderTypeDuha =
      NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeDuha", QStringLiteral("DUHA"), 20, 50);
  rbtReaderTypeDip =
      NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeDip", QStringLiteral("DIP"), 190, 50);
  // Checked for any reader type not in ReaderTypes; it saves as an empty type.
  rbtReaderTypeOther =
      NewRadio(readerPanel, FReaderTypeGroup, "rbtReaderTypeOther", QStringLiteral("Iná"), 370, 50);

  NewLabel(page, QStringLiteral("COM port"), 20, 215);
  edtReaderPort = NewEdit(page, "edtReaderPort", 145, 205);
  edtReaderPort->setValidator(new QRegularExpressionValidator(digitsOnly, edtReaderPort));
  NewLabel(page, QStringLiteral("Kód terminálu"), 20, 275);
  edtTerminalCode = NewEdit(page, "edtTerminalCode", 145, 260);
  CapitaliseWhileTyping(edtTerminalCode);
  NewLabel(page, QStringLiteral("Heslo terminálu"), 20, 320);
  edtTerminalPsw = NewEdit(page, "edtTerminalPsw", 145, 305);
  // Masked like every password; held down, the button shows what the administrator typed.
  edtTerminalPsw->setEchoMode(QLineEdit::Password);
  btnShowTerminalPsw = NewButton(page, "btnShowTerminalPsw", QStringLiteral("Ukázať"), -1);
  btnShowTerminalPsw->setGeometry(455, 305, 100, 40);
  // The password shows only while the button is held down and is masked again on release.
  connect(btnShowTerminalPsw, &QPushButton::pressed, edtTerminalPsw,
          [this] { edtTerminalPsw->setEchoMode(QLineEdit::Normal); });
  connect(btnShowTerminalPsw, &QPushButton::released, edtTerminalPsw,
          [this] { edtTerminalPsw->setEchoMode(QLineEdit::Password); });
  NewLabel(page, QStringLiteral("Predvolená jedáleň"), 20, 380);
  edtCanteen = NewEdit(page, "edtCanteen", 145, 365);
  CapitaliseWhileTyping(edtCanteen);

  NewLabel(page, QStringLiteral("Veľkosť písma pre názov jedla"), 20, 415, 120, 40);
  auto* fontPanel = new QWidget(page);
  fontPanel->setObjectName(QStringLiteral("pnlFontSize"));
  fontPanel->setGeometry(145, 415, 150, 120);
  FFontSizeGroup = new QButtonGroup(this);
  rbtFontMedium =
      NewRadio(fontPanel, FFontSizeGroup, "rbtFontMedium", QStringLiteral("stredné"), 20, 15, 125);
  rbtFontLarge =
      NewRadio(fontPanel, FFontSizeGroup, "rbtFontLarge", QStringLiteral("veľké"), 20, 50, 125);
  rbtFontExtraLarge = NewRadio(fontPanel, FFontSizeGroup, "rbtFontExtraLarge",
                               QStringLiteral("extra veľké"), 20, 85, 125);

  // The line break splits the caption over the label's two 20-pixel lines.
  NewLabel(page, QStringLiteral("Počet dní pre\r\nrekapituláciu množ."), 20, 560, 120, 40);
  edtAmountReportDays = NewEdit(page, "edtAmountReportDays", 145, 560);
  edtAmountReportDays->setValidator(
      new QRegularExpressionValidator(digitsOnly, edtAmountReportDays));
  // At most four digits; the range itself is enforced by edtAmountReportDaysExit.
  edtAmountReportDays->setMaxLength(4);
  // Lets eventFilter apply the 1 to 30 rule when the field loses focus.
  edtAmountReportDays->installEventFilter(this);
  chbShowCustomerName = new QCheckBox(QStringLiteral("Zobrazovať meno stravníka"), page);
  chbShowCustomerName->setObjectName(QStringLiteral("chbShowCustomerName"));
  chbShowCustomerName->setGeometry(510, 570, 260, 25);
  chbShowCustomerName->setFocusPolicy(Qt::NoFocus);
  chbShowAllergens = new QCheckBox(QStringLiteral(u"Zobrazovať alergény"), page);
  chbShowAllergens->setObjectName(QStringLiteral("chbShowAllergens"));
  chbShowAllergens->setGeometry(510, 605, 260, 25);
  chbShowAllergens->setFocusPolicy(Qt::NoFocus);
}

void TfrmAdmin::CreatePswPage() {
  tabAdmChangePsw = new QWidget(TabControlAdmin);
  tabAdmChangePsw->setObjectName(QStringLiteral("tabAdmChangePsw"));
  TabControlAdmin->addWidget(tabAdmChangePsw);
  edtNewAdmPsw1 = NewEdit(tabAdmChangePsw, "edtNewAdmPsw1", 145, 20);
  edtNewAdmPsw1->setEchoMode(QLineEdit::Password);
  edtNewAdmPsw1->setPlaceholderText(QStringLiteral("Zadajte nové heslo"));
  edtNewAdmPsw2 = NewEdit(tabAdmChangePsw, "edtNewAdmPsw2", 145, 65);
  edtNewAdmPsw2->setEchoMode(QLineEdit::Password);
  edtNewAdmPsw2->setPlaceholderText(QStringLiteral("Zopakujte nové heslo"));
}

// FShown makes FormShow run only on the first show; later shows of the same dialog keep the state
// it had.
void TfrmAdmin::showEvent(QShowEvent* AEvent) {
  QDialog::showEvent(AEvent);
  if (FShown)
    return;
  FShown = true;
  FormShow();
}

void TfrmAdmin::FormShow() {
  if (QWidget* owner = parentWidget()) {
    // The dialog is a top-level window, so the owner's corner is mapped to screen coordinates
    // before the dialog is laid over it.
    move(owner->mapToGlobal(QPoint(0, 0)));
    resize(owner->size());
  }
  FConfigChanged = false;
  SetEditing(false);
  TabControlMain->setCurrentWidget(tabAdmLogin);
  TabControlAdmin->setCurrentWidget(tabEmpty);
  edtPsw->setFocus();
  UpdateLoginWait();
  BuildInfo();
  // Called last, once the login page is ready for input.
  if (FAutoCancelStartProc)
    FAutoCancelStartProc();
}

void TfrmAdmin::BuildInfo() {
  // Taking item 0 until none are left deletes the labels of any earlier build before the grid is
  // refilled.
  while (QLayoutItem* item = FInfoGrid->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  // Gives "version (date)", the date being the program file's modification time; with no such file
  // only the version and a blank remain.
  QString programVersion = Config ? Config->AppVerStr() + QLatin1Char(' ') : QString();
  if (Config) {
    const QFileInfo program(Config->ProgramFile());
    const QDateTime modified = program.exists() ? program.lastModified() : QDateTime();
    if (modified.isValid())
      programVersion += QLatin1Char('(') + DateToText(false, TDateTime::FromQDateTime(modified)) +
                        QLatin1Char(')');
  }
  const QString logFailure = LogFileFailure();
  // Ten rows; the header has no value, and the log row keeps both cells empty unless
  // LogFileFailure reported something.
  const QString cells[][2] = {
      {QStringLiteral("Informácie o terminále"), QString()},
      {QStringLiteral("Názov PC:"), QSysInfo::machineHostName().left(15)},
      {QStringLiteral("IP adresa:"), LocalIPv4()},
      {QStringLiteral("Kód terminálu:"), Config ? Config->TerminalCode() : QString()},
      {QStringLiteral("Predvolená jedáleň:"), Config ? Config->Canteen() : QString()},
      {QStringLiteral("Verzia programu:"), programVersion},
      {QStringLiteral("Verzia API:"), Info ? Info->ApiVersion() : QString()},
      {QStringLiteral("Podpísané aktualizácie:"),
       Config && !Config->UpgradeKey().isEmpty() ? QStringLiteral("áno") : QStringLiteral("nie")},

      // The terminal serves on without its log file; the technician learns it here.
      {logFailure.isEmpty() ? QString() : QStringLiteral("Log súbor:"),
       logFailure.isEmpty() ? QString()
                            : QStringLiteral("nedá sa zapisovať (%1)").arg(logFailure)}};
  for (int row = 0; row < int(std::size(cells)); ++row) {
    FInfoGrid->setRowMinimumHeight(row, 40);
    for (int col = 0; col < 2; ++col) {
      auto* label = new QLabel(cells[row][col], InfoLayout);
      // Names and versions from the system, the INI and the server: never markup.
      label->setTextFormat(Qt::PlainText);
      // Names count rows and columns from 1: the IP address value is "lblInfo32".
      label->setObjectName(QStringLiteral("lblInfo%1%2").arg(row + 1).arg(col + 1));
      label->setFont(PixelFont(font(), 16, row == 0 && col == 0));
      label->setWordWrap(true);
      label->setFixedHeight(40);
      FInfoGrid->addWidget(label, row, col);
    }
  }
}

// Second-column texts in row order, empty ones included, ten with the grid BuildInfo makes; the
// cast relies on BuildInfo adding only labels.
QStringList TfrmAdmin::InfoValues() const {
  QStringList values;
  for (int row = 0; row < FInfoGrid->rowCount(); ++row)
    if (QLayoutItem* item = FInfoGrid->itemAtPosition(row, 1))
      values << static_cast<QLabel*>(item->widget())->text();
  return values;
}

void TfrmAdmin::SetLoginGuard(TLoginGuard* AGuard) {
  // Null goes back to the dialog's own guard; the label and timer are refreshed at once for the
  // guard now in use.
  FLoginGuard = AGuard ? AGuard : &FOwnLoginGuard;
  UpdateLoginWait();
}

void TfrmAdmin::UpdateLoginWait() {
  const int seconds = FLoginGuard->SecondsToWait();
  lblLoginWait->setText(seconds > 0 ? QStringLiteral("Príliš veľa nesprávnych pokusov. Ďalší "
                                                     "pokus o prihlásenie je možný o %1 s.")
                                          .arg(seconds)
                                    : QString());
  // At zero seconds the label is emptied and the timer stopped, so no idle ticks run.
  if (seconds > 0)
    FLoginWaitTimer->start();
  else
    FLoginWaitTimer->stop();
}

bool TfrmAdmin::Editing() const {
  // Any sub-page but tabEmpty counts as editing, which turns Close into a cancel.
  return TabControlAdmin->currentWidget() != tabEmpty;
}

void TfrmAdmin::SetEditing(bool AEditing) {
  // Save shows only while a sub-page is open; the function buttons are disabled meanwhile so no
  // second sub-page opens over the first.
  btnSave->setVisible(AEditing);
  btnClose->setText(AEditing ? QStringLiteral("Zrušiť") : QStringLiteral("Zatvoriť"));
  for (QPushButton* button : {btnConfig, btnChangeAdminPsw, btnCloseApp})
    button->setEnabled(!AEditing);
}

void TfrmAdmin::CloseSubPage() {
  TabControlAdmin->setCurrentWidget(tabEmpty);
  SetEditing(false);
}

void TfrmAdmin::btnLoginClick() {
  // Ignores a login from any other page, such as Enter in the password field after a login, and
  // any login without Config.
  if (TabControlMain->currentWidget() != tabAdmLogin || !Config)
    return;
  // While a wait runs, no password is even compared.
  if (FLoginGuard->SecondsToWait() > 0) {
    UpdateLoginWait();
    return;
  }
  // Compared with the plain text AdminPsw returns; a mismatch counts against the guard, which may
  // start a wait.
  if (edtPsw->text() != Config->AdminPsw()) {
    FLoginGuard->Failed();
    UpdateLoginWait();
    return;
  }
  FLoginGuard->Succeeded();
  UpdateLoginWait();
  WriteDebugLog(QStringLiteral("Admin login"));
  if (FAutoCancelStopProc)
    FAutoCancelStopProc();
  lblCaption->setText(QStringLiteral("ADMIN"));
  TabControlMain->setCurrentWidget(tabAdmFunc);
}

void TfrmAdmin::btnConfigClick() {
  if (!Config)
    return;
  SetEditing(true);
  edtServerIP->setText(Config->ServerIP());
  edtServerPort->setText(Config->ServerPort());
  chbHttps->setChecked(Config->ServerHTTPS());
  chbShowCustomerName->setChecked(Config->ShowCustomerName());
  chbShowAllergens->setChecked(Config->ShowAllergens());
  edtTerminalCode->setText(Config->TerminalCode());
  edtCanteen->setText(Config->Canteen());
  // Any type not in the table leaves the fallback radio checked.
  QRadioButton* reader = rbtReaderTypeOther;
  for (const TReaderTypeChoice& choice : ReaderTypes)
    if (Config->CardReaderType() == QLatin1String(choice.Value))
      reader = this->*choice.Button;
  reader->setChecked(true);
  // The full port text is kept because the field shows only its digits; SaveConfig compares
  // against it to tell whether the port was edited.
  FEditorReaderPort = Config->CardReaderPort();
  edtReaderPort->setText(DigitsOf(FEditorReaderPort));
  edtTerminalPsw->setText(Config->TerminalPsw());
  // 3 is extra large, 2 large, and 1 or any other value medium.
  const int fontSize = Config->FontSizeFoodName();
  (fontSize == 3   ? rbtFontExtraLarge
   : fontSize == 2 ? rbtFontLarge
                   : rbtFontMedium)
      ->setChecked(true);
  edtAmountReportDays->setText(QString::number(Config->AmountReportDays()));
  TabControlAdmin->setCurrentWidget(tabConfig);
  edtServerIP->setFocus();
}

// Only a number outside 1 to 30 becomes 2: "45" and "0" give "2"; an empty field is left for
// DayCount to reject.
void TfrmAdmin::edtAmountReportDaysExit() {
  bool ok = false;
  const int days = edtAmountReportDays->text().toInt(&ok);
  if (ok && (days < 1 || days > 30))
    edtAmountReportDays->setText(QStringLiteral("2"));
}

void TfrmAdmin::keyPressEvent(QKeyEvent* AEvent) {
  // Escape (also from the on-screen keyboard) must not close the screen behind the
  // administrator's back and lose the result of a saved configuration.
  if (AEvent->key() == Qt::Key_Escape) {
    AEvent->accept();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}

bool TfrmAdmin::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Focus loss is acted on, then the event goes on to the base filter as usual.
  if (AWatched == edtAmountReportDays && AEvent->type() == QEvent::FocusOut)
    edtAmountReportDaysExit();
  return QDialog::eventFilter(AWatched, AEvent);
}

// Returns an empty type when the fallback radio, or none, is checked.
QString TfrmAdmin::SelectedReaderType() const {
  for (const TReaderTypeChoice& choice : ReaderTypes)
    if ((this->*choice.Button)->isChecked())
      return QLatin1String(choice.Value);
  return QString();
}

void TfrmAdmin::SaveConfig() {
  // Save does not take the focus, so the day count may never have been left: the range rule
  // must hold for what is saved, not only for what was typed and left.
  edtAmountReportDaysExit();
  try {
    Config->SetServerIP(edtServerIP->text());
    Config->SetServerPort(edtServerPort->text());
    Config->SetServerHTTPS(chbHttps->isChecked());
    Config->SetCardReaderType(SelectedReaderType());
    // The field holds only the number, so a device path (/dev/ttyUSB0) or a link name shows
    // as its digits at most: saving other settings must not turn such a port into "COM".
    Config->SetCardReaderPort(edtReaderPort->text() == DigitsOf(FEditorReaderPort)
                                  ? FEditorReaderPort
                                  : QStringLiteral("COM") + edtReaderPort->text());
    Config->SetTerminalCode(edtTerminalCode->text());
    Config->SetTerminalPsw(edtTerminalPsw->text());
    Config->SetCanteen(edtCanteen->text());
    Config->SetFontSizeFoodName(rbtFontExtraLarge->isChecked() ? 3
                                : rbtFontLarge->isChecked()    ? 2
                                                               : 1);
    // Raises for empty text, and the error shows in the dialog's message below.
    Config->SetAmountReportDays(DayCount(edtAmountReportDays->text()));
    Config->SetShowCustomerName(chbShowCustomerName->isChecked());
    Config->SetShowAllergens(chbShowAllergens->isChecked());
    // A file that could not be written must not be reported as saved.
    if (!Config->SaveToFile())
      throw EZorbenuError(QStringLiteral("Konfigurácia nebola uložená."));
    // Makes Close end the dialog with mrYes rather than mrCancel.
    FConfigChanged = true;
    ShowMessageOk(QStringLiteral("Konfigurácia bola uložená."), TMsgDlgKind::mkInfo);
  } catch (const EZorbenuError& E) {
    ShowMessageOk(E.Message(), TMsgDlgKind::mkError);
  } catch (const std::exception& E) {
    ShowMessageOk(QString::fromLocal8Bit(E.what()), TMsgDlgKind::mkError);
  }
}

void TfrmAdmin::SaveAdminPsw() {
  const QString first = edtNewAdmPsw1->text();
  const QString second = edtNewAdmPsw2->text();
  // On these warnings the page stays open with what was typed.
  if (first.isEmpty() || second.isEmpty()) {
    ShowMessageOk(QStringLiteral("Heslo musí byť zadané!"), TMsgDlgKind::mkWarning);
    return;
  }
  if (first != second) {
    ShowMessageOk(QStringLiteral("Heslá nie sú totožné!"), TMsgDlgKind::mkWarning);
    return;
  }
  // The stored form of the current password, kept to put back if the new one cannot be written.
  const QString previous = Config->AdminPswStored();
  QString error;
  bool saved = false;
  try {
    Config->SetAdminPsw(first);
    saved = Config->SaveToFile();
    if (!saved)
      error = QStringLiteral("Heslo nebolo zmenené.");
  } catch (const EZorbenuError& E) {
    error = E.Message();
  } catch (const std::exception& E) {
    error = QString::fromLocal8Bit(E.what());
  }
  if (saved) {
    WriteDebugLog(QStringLiteral("Admin password changed"));
    ShowMessageOk(QStringLiteral("Heslo bolo zmenené."), TMsgDlgKind::mkInfo);
  } else {
    // The password in memory must stay the one in the file, or the next login fails.
    Config->SetAdminPsw(Config->DecryptPassword(previous));
    ShowMessageOk(error, TMsgDlgKind::mkError);
  }
  // Reached after any save attempt, written or not.
  CloseSubPage();
}

void TfrmAdmin::btnSaveClick() {
  if (!Config)
    return;
  if (TabControlAdmin->currentWidget() == tabConfig) {
    SaveConfig();
    // The configuration page closes after each attempt, whether it was written or an error was
    // shown.
    CloseSubPage();
  } else if (TabControlAdmin->currentWidget() == tabAdmChangePsw) {
    SaveAdminPsw();
  }
}

void TfrmAdmin::btnChangeAdminPswClick() {
  SetEditing(true);
  edtNewAdmPsw1->clear();
  edtNewAdmPsw2->clear();
  TabControlAdmin->setCurrentWidget(tabAdmChangePsw);
  edtNewAdmPsw1->setFocus();
}

void TfrmAdmin::btnCloseClick() {
  // With a sub-page open, Close discards its fields and returns to the function page without
  // saving.
  if (Editing()) {
    CloseSubPage();
    return;
  }
  // mrYes tells the caller that the configuration was saved during this session.
  done(FConfigChanged ? mrYes : mrCancel);
}

void TfrmAdmin::btnCloseAppClick() {
  // A separate result from both cancel and yes.
  done(mrEndProgram);
}

void TfrmAdmin::btnKeybdClick() {
  ShowTouchKeyboard(this);
}

void TfrmAdmin::AutoCancelTimeout() {
  // Ends like a plain close without a saved configuration, even when one was saved.
  done(mrCancel);
}

void TfrmAdmin::done(int AResult) {
  // FClosing lets the stop procedure and the keyboard close run only once, even when done is
  // called again; QDialog::done still runs every time.
  if (!FClosing) {
    FClosing = true;
    if (FAutoCancelStopProc)
      FAutoCancelStopProc();
    CloseTouchKeyboard();
  }
  QDialog::done(AResult);
  // Compared first, like the destructor, so another dialog's registration stays.
  if (frmAdmin == this)
    frmAdmin = nullptr;
}
