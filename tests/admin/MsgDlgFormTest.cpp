/*
 * Tests the message dialog through TModalHelper, which answers each modal window with the next
 * queued expectation and records what it showed. Shown dialogs block inside ShowMsgDlg until
 * answered, so each answer is queued with Expect before the call. Build creates a dialog without
 * showing it, so its layout, caption and picture can be inspected directly. TearDown resets the
 * timeout setting and flushes deferred deletions so no state or dialog passes to the next test.
 */
#include "admin/MsgDlgForm.h"
#include "admin/DataModule.h"
#include "core/Texts.h"
#include "support/ModalHelper.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {
// Button sets are given in varying orders; the dialog always lays them out as Yes, No, OK, Cancel.
const TMsgDlgButtons OkOnly{TMsgDlgButton::dbOK};
const TMsgDlgButtons YesNo{TMsgDlgButton::dbYes, TMsgDlgButton::dbNo};
const TMsgDlgButtons AllFour{TMsgDlgButton::dbYes, TMsgDlgButton::dbNo, TMsgDlgButton::dbOK,
                             TMsgDlgButton::dbCancel};

// Leaves an answer unanswered so that the dialog's own timer ends it.
void Ignore(QWidget*) {}

class MsgDlg : public ::testing::Test {
protected:
  void TearDown() override {
    // Resets the timeout setting that TimeOutClosesWithTheDefaultButtonsResult lowers, so later
    // tests do not inherit it.
    SetMsgDlgAutoCloseMs(0);
    // Destroys objects queued with deleteLater before the next test starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // A dialog built but not shown is released here; a shown one releases itself on close.
  static std::unique_ptr<TfrmMsgDlg> Build(TMsgDlgKind AKind, int AImageIndex = -1,
                                           TMsgDlgButtons AButtons = OkOnly) {
    // The caller owns the result; dbNone means no default button.
    return std::unique_ptr<TfrmMsgDlg>(
        CreateMsgDlg(QStringLiteral("Text"), AKind, AImageIndex, AButtons, TMsgDlgButton::dbNone));
  }

  static QString Caption(const QWidget* ADialog) {
    // The dialog must have a QLabel with this name, since the result is dereferenced without a
    // check.
    return ADialog->findChild<QLabel*>(QStringLiteral("lblCaption"))->text();
  }
  static QPixmap Picture(const QWidget* ADialog) {
    // Returns a null pixmap when the label has no picture set.
    return ADialog->findChild<QLabel*>(QStringLiteral("imgIcon"))->pixmap();
  }

  TModalHelper FModals;
};
} // namespace

TEST_F(MsgDlg, ClosesWithTheResultOfButtonKeyOrClose) {
  const struct {
    const char* Name;
    TMsgDlgButtons Buttons;
    TModalAction Answer;
    int Expected;
  } cases[] = {
      {"OK button", OkOnly, ClickButton(QStringLiteral("OK")), mrOk},
      {"Yes button", YesNo, ClickButton(QStringLiteral("Áno")), mrYes},
      {"No button", YesNo, ClickButton(QStringLiteral("Nie")), mrNo},
      {"Cancel button", AllFour, ClickButton(QStringLiteral("Zrušiť")), mrCancel},
      {"Return", OkOnly, PressKey(Qt::Key_Return), mrOk},
      {"keypad Enter", OkOnly, PressKey(Qt::Key_Enter), mrOk},
      {"Escape", OkOnly, PressKey(Qt::Key_Escape), mrCancel},
      // The keys do not depend on the buttons present.
      {"Return without OK", YesNo, PressKey(Qt::Key_Return), mrOk},
      {"Escape without Cancel", YesNo, PressKey(Qt::Key_Escape), mrCancel},
      {"window closed", YesNo, CloseWindow(), mrCancel},
  };
  // Each case shows exactly one dialog, which uses up the one expectation queued for it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FModals.Expect(c.Answer);
    EXPECT_EQ(ShowMsgDlg(QStringLiteral("Otázka?"), TMsgDlgKind::mkQuestion, c.Buttons,
                         TMsgDlgButton::dbYes),
              c.Expected);
  }
  // Confirms that every case really showed its dialog rather than returning without one.
  EXPECT_EQ(FModals.Shown().size(), std::size(cases));
}

TEST_F(MsgDlg, TimeOutClosesWithTheDefaultButtonsResult) {
  // Without an override the timeout is 5000 ms; the 1 ms override lets unanswered dialogs close at
  // once.
  EXPECT_EQ(Build(TMsgDlgKind::mkInfo)->AutoCancelInterval(), 5000);
  SetMsgDlgAutoCloseMs(1);
  EXPECT_EQ(Build(TMsgDlgKind::mkInfo)->AutoCancelInterval(), 1);

  const struct {
    TMsgDlgButtons Buttons;
    TMsgDlgButton Default;
    int Expected;
  } cases[] = {
      {OkOnly, TMsgDlgButton::dbNone, mrCancel},    {OkOnly, TMsgDlgButton::dbOK, mrOk},
      {OkOnly, TMsgDlgButton::dbYes, mrCancel},     {YesNo, TMsgDlgButton::dbYes, mrYes},
      {YesNo, TMsgDlgButton::dbNo, mrNo},           {YesNo, TMsgDlgButton::dbOK, mrCancel},
      {AllFour, TMsgDlgButton::dbCancel, mrCancel}, {AllFour, TMsgDlgButton::dbOK, mrOk},
      {{}, TMsgDlgButton::dbOK, mrCancel},
  };
  // With no answer given, only the dialog's own timer ends it. The result comes from the default
  // button only if that button is present: OkOnly with dbYes gives mrCancel, and an empty set with
  // dbOK gives mrCancel.
  FModals.SetDefaultAction(Ignore);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "buttons " << int(c.Buttons.Bits()) << " default " << int(c.Default));
    // The static rule and the real timed-out dialog must agree.
    EXPECT_EQ(TfrmMsgDlg::DefaultResultFor(c.Buttons, c.Default), c.Expected);
    EXPECT_EQ(
        ShowMsgDlg(QStringLiteral("Nikto nereaguje"), TMsgDlgKind::mkWarning, c.Buttons, c.Default),
        c.Expected);
  }
}

TEST_F(MsgDlg, ButtonsReadYesNoOkCancelInARowOf120PerButton) {
  const struct {
    TMsgDlgButtons Buttons;
    QStringList Texts;
  } cases[] = {
      {OkOnly, {QStringLiteral("OK")}},
      {YesNo, {QStringLiteral("Áno"), QStringLiteral("Nie")}},
      {{TMsgDlgButton::dbCancel, TMsgDlgButton::dbOK},
       {QStringLiteral("OK"), QStringLiteral("Zrušiť")}},
      {AllFour,
       {QStringLiteral("Áno"), QStringLiteral("Nie"), QStringLiteral("OK"),
        QStringLiteral("Zrušiť")}},
      {{}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Texts.join(QLatin1Char(',')).toStdString());
    auto dialog = Build(TMsgDlgKind::mkQuestion, -1, c.Buttons);
    dialog->show();
    const auto* row = dialog->findChild<QWidget*>(QStringLiteral("ButtonsLayout"));
    ASSERT_NE(row, nullptr);
    // The row is 120 pixels per button: four buttons give 480, and an empty set gives 0.
    EXPECT_EQ(row->width(), 120 * c.Texts.size());

    QList<QAbstractButton*> buttons = row->findChildren<QAbstractButton*>();
    // Sorting by x turns the children into visual order, which is what the expected captions list.
    std::sort(buttons.begin(), buttons.end(),
              [](auto* ALeft, auto* ARight) { return ALeft->x() < ARight->x(); });
    QStringList texts;
    for (const QAbstractButton* button : buttons) {
      texts.append(button->text());
      EXPECT_EQ(button->width(), 100);
      EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
      // Every button lies inside the window.
      const QRect inWindow(button->mapTo(dialog.get(), QPoint(0, 0)), button->size());
      // Checks, in window coordinates, that the whole button lies inside the dialog and is not
      // clipped by it.
      EXPECT_TRUE(dialog->rect().contains(inWindow));
    }
    EXPECT_EQ(texts, c.Texts);
    // Hidden before the unique_ptr deletes the dialog at the end of the iteration.
    dialog->hide();
  }
}

TEST_F(MsgDlg, KindsShowTheirCaptionAndPicture) {
  const struct {
    TMsgDlgKind Kind;
    int ImageIndex;
    const char* Caption;
    QSize Picture; // empty: no picture
  } cases[] = {
      {TMsgDlgKind::mkInfo, -1, "Oznam", {64, 64}},
      {TMsgDlgKind::mkQuestion, -1, "Otázka", {64, 64}},
      {TMsgDlgKind::mkWarning, -1, "UPOZORNENIE", {64, 64}},
      {TMsgDlgKind::mkError, -1, "CHYBA", {64, 64}},
      {TMsgDlgKind::mkImage, 18, "UPOZORNENIE", {32, 32}},
      {TMsgDlgKind::mkImage, 2, "UPOZORNENIE", {32, 32}},
      {TMsgDlgKind::mkImage, -1, "UPOZORNENIE", {}},
      {TMsgDlgKind::mkImage, 5, "UPOZORNENIE", {}},
      {TMsgDlgKind::mkImage, 999, "UPOZORNENIE", {}},
  };
  // A live module is kept for the whole test; the last check compares the dialog's picture with
  // this module's image list.
  TData module;
  QList<QImage> kindPictures;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << int(c.Kind) << " image " << c.ImageIndex);
    const auto dialog = Build(c.Kind, c.ImageIndex);
    EXPECT_EQ(Caption(dialog.get()), QString::fromUtf8(c.Caption));
    const QPixmap picture = Picture(dialog.get());
    // The empty QSize marks cases with no picture: mkImage with -1, with 5 (not in use) or with
    // 999 leaves the label without one.
    if (c.Picture.isEmpty()) {
      EXPECT_TRUE(picture.isNull());
      continue;
    }
    EXPECT_EQ(picture.size(), c.Picture);
    // Only the four kind pictures, each 64 x 64, are collected, to check below that they all
    // differ.
    if (c.Kind != TMsgDlgKind::mkImage)
      kindPictures.append(picture.toImage());
  }
  // An mkImage dialog shows entry 18 exactly as the image list draws it at 32 x 32.
  EXPECT_EQ(Picture(Build(TMsgDlgKind::mkImage, 18).get()).toImage(),
            module.ImageList.Image(18, QSize(32, 32)).toImage());
  for (qsizetype i = 0; i < kindPictures.size(); ++i)
    for (qsizetype j = i + 1; j < kindPictures.size(); ++j)
      EXPECT_NE(kindPictures[i], kindPictures[j]);
}

TEST_F(MsgDlg, TextKeepsItsLineBreaksAndIsNeverMarkup) {
  // Two expectations are queued, one for each of the two dialogs shown next.
  FModals.Expect(CloseWindow());
  FModals.Expect(CloseWindow());
  ShowMsgDlg(GetText(TTextId::rsUnknownPrice), TMsgDlgKind::mkWarning, OkOnly,
             TMsgDlgButton::dbNone);
  ShowMsgDlg(QStringLiteral("<b>500</b> & <i>x</i>"), TMsgDlgKind::mkError, OkOnly,
             TMsgDlgButton::dbNone);
  ASSERT_EQ(FModals.Shown().size(), 2);
  // The text is recorded exactly as passed, line break included.
  EXPECT_EQ(FModals.Shown()[0].Text,
            QStringLiteral("Neznáma cena pre zvolenú položku!\nKontaktujte správcu systému."));

  const auto dialog = Build(TMsgDlgKind::mkError);
  auto* text = dialog->findChild<QLabel*>(QStringLiteral("lblMsgText"));
  // Plain text makes the markup in the second message show literally instead of being rendered.
  EXPECT_EQ(text->textFormat(), Qt::PlainText);
  EXPECT_TRUE(text->wordWrap());
  EXPECT_TRUE(text->alignment() & Qt::AlignHCenter);
  EXPECT_EQ(FModals.Shown()[1].Text, QStringLiteral("<b>500</b> & <i>x</i>"));
}

// A long server text grows the window until every wrapped line shows; a short one keeps the
// designed 500 x 200.
TEST_F(MsgDlg, LongTextGrowsTheWindowInsteadOfBeingCut) {
  // Long enough to wrap into more lines than the designed 200-pixel height holds.
  const QString longText = QStringLiteral(
      "Stravník Ján Novák nemá na účte dostatok prostriedkov na zakúpenie zvoleného jedla. "
      "Obráťte sa prosím na vedúcu jedálne alebo na správcu systému, ktorý vám pomôže s "
      "nabitím konta.");
  for (const QString& text : {QStringLiteral("Krátky text."), longText}) {
    SCOPED_TRACE(text.toStdString());
    const std::unique_ptr<TfrmMsgDlg> dialog(
        CreateMsgDlg(text, TMsgDlgKind::mkWarning, -1, OkOnly, TMsgDlgButton::dbNone));
    dialog->show();
    // Lets the layout settle before the sizes are measured.
    QCoreApplication::processEvents();
    const auto* label = dialog->findChild<QLabel*>(QStringLiteral("lblMsgText"));
    ASSERT_NE(label, nullptr);
    // The label is at least as tall as its wrapped text needs at its width, so no line is cut off.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    // Only the height grows; the width stays at 500.
    EXPECT_EQ(dialog->width(), 500);
    if (text != longText)
      EXPECT_EQ(dialog->height(), 200);
    else
      EXPECT_GT(dialog->height(), 200);
  }
}

TEST_F(MsgDlg, IsCentredOverTheMainWindowAndReleasedOnClose) {
  QWidget mainWindow;
  mainWindow.setObjectName(QStringLiteral("frmMain"));
  // Placed away from the origin so that centring over this window can be told apart from placement
  // at the origin.
  mainWindow.setGeometry(40, 30, 1024, 768);
  mainWindow.show();

  QPointer<QWidget> seen;
  QRect geometry;
  // The geometry is captured while the dialog is still up, before the button click closes it.
  FModals.Expect([&](QWidget* AModal) {
    seen = AModal;
    geometry = AModal->geometry();
    ClickButtonIn(AModal, QStringLiteral("OK"));
  });
  EXPECT_EQ(ShowMsgDlg(QStringLiteral("Oznam"), TMsgDlgKind::mkInfo, OkOnly, TMsgDlgButton::dbNone),
            mrOk);
  ASSERT_FALSE(geometry.isNull());
  EXPECT_EQ(geometry.size(), QSize(500, 200));
  // Allows 2 pixels of rounding where halving an odd size loses a pixel.
  EXPECT_LE((geometry.center() - mainWindow.geometry().center()).manhattanLength(), 2);
  // A null guard means the dialog was destroyed by the time ShowMsgDlg returned.
  EXPECT_TRUE(seen.isNull()) << "the dialog outlived its call";
}

TEST_F(MsgDlg, MessageHookShowsAnOkOnlyMessage) {
  InstallMsgDlgMessageHook();
  ShowMessage(QStringLiteral("Server neodpovedá"), TMsgDlgKind::mkError);
  // Clears the hook so later tests do not route ShowMessage through the dialog.
  SetMessageHook({});
  ASSERT_EQ(FModals.Shown().size(), 1);
  EXPECT_EQ(FModals.Shown()[0].Caption, QStringLiteral("CHYBA"));
  EXPECT_EQ(FModals.Shown()[0].Buttons, QStringList{QStringLiteral("OK")});
  EXPECT_TRUE(FModals.WasShown(QStringLiteral("Server neodpovedá")));
}

TEST_F(MsgDlg, ModalHelperAnswersNestedAndSuccessiveWindowsInOrder) {
  int inner = -1;
  // The outer answer shows a second dialog, which takes the next queued expectation (Áno, so
  // mrYes). Only after that does it click Nie on the outer dialog, giving mrNo.
  FModals.Expect([&](QWidget* AOuter) {
    // A message shown while another is up gets the next answer.
    inner =
        ShowMsgDlg(QStringLiteral("vnútorná"), TMsgDlgKind::mkInfo, YesNo, TMsgDlgButton::dbNone);
    ClickButtonIn(AOuter, QStringLiteral("Nie"));
  });
  FModals.Expect(ClickButton(QStringLiteral("Áno")));
  FModals.Expect(PressKey(Qt::Key_Escape));
  EXPECT_EQ(ShowMsgDlg(QStringLiteral("vonkajšia"), TMsgDlgKind::mkQuestion, YesNo,
                       TMsgDlgButton::dbNone),
            mrNo);
  EXPECT_EQ(inner, mrYes);
  // The third expectation, Escape, answers this image dialog with mrCancel.
  EXPECT_EQ(ShowMsgDlgImage(FormatText(TTextId::rsUnknownCard, QStringLiteral("1234567890")), 18,
                            OkOnly, TMsgDlgButton::dbNone),
            mrCancel);
  // Every queued answer was used, none left over for a later dialog.
  EXPECT_EQ(FModals.PendingExpectations(), 0);

  QStringList texts;
  for (const TShownModal& shown : FModals.Shown())
    texts.append(shown.Text);
  // Shown follows the order in which dialogs appeared, so the outer dialog comes before the nested
  // one.
  EXPECT_EQ(texts, (QStringList{QStringLiteral("vonkajšia"), QStringLiteral("vnútorná"),
                                QStringLiteral("Neznáma karta (1234567890).")}));

  bool done = false;
  QTimer::singleShot(0, [&] { done = true; });
  // ProcessEventsUntil returns true once the condition holds within the given milliseconds, and
  // false when time runs out first.
  EXPECT_TRUE(ProcessEventsUntil([&] { return done; }, 50));
  EXPECT_FALSE(ProcessEventsUntil([] { return false; }, 3));
}
