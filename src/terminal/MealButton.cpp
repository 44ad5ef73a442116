/*
 * Builds a meal-period button. A number label sits on the left, and a right column holds the code
 * at the top, the serving time at the bottom and the info text in between. Every label lets mouse
 * events through, so the whole area presses the button. Each setter stores its value and writes it
 * into its label. SetActive recolours the number and code through UpdateColors: yellow when
 * active, white otherwise.
 */
#include "terminal/MealButton.h"

#include "core/General.h"
#include "terminal/AlignLayout.h"
#include "terminal/LabelStyle.h"
#include "terminal/LayoutSupport.h"

#include <QLabel>

namespace {
QLabel* NewLabel(QWidget* AParent) {
  auto* label = new QLabel(QStringLiteral(" "), AParent);
  label->setTextFormat(Qt::PlainText); // server texts: never markup
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QColor StateColor(bool AActive) {
  return AActive ? QColor(0xFF, 0xFF, 0x00) : QColor(Qt::white);
}
} // namespace

TMealButton::TMealButton(QWidget* AOwner) : QPushButton(AOwner) {
  resize(160, 60);
  // These outer margins are read by the owner's align layout when it places the button.
  SetOuterMargins(this, {5, 5, 5, 5});
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new TAlignLayout(this);

  FLabelNumber = NewLabel(this);
  FLabelNumber->resize(20, FLabelNumber->height());
  FLabelNumber->setWordWrap(false);
  layout->Add(FLabelNumber, TAlign::Left, {3, 0, 0, 0});

  FRightLayout = new QWidget(this);
  FRightLayout->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->Add(FRightLayout, TAlign::Client);
  auto* rightLayout = new TAlignLayout(FRightLayout);

  FLabelCode = NewLabel(FRightLayout);
  FLabelCode->resize(FLabelCode->width(), 20);
  rightLayout->Add(FLabelCode, TAlign::Top, {3, 3, 3, 0});

  FLabelTime = NewLabel(FRightLayout);
  FLabelTime->resize(FLabelTime->width(), 20);
  FLabelTime->setObjectName(QStringLiteral("MealTimeLabel"));
  rightLayout->Add(FLabelTime, TAlign::Bottom, {3, 0, 3, 0});

  FLabelTextInfo = NewLabel(FRightLayout);
  SetTextStyle(FLabelTextInfo, 12, false, QColor(Qt::white));
  rightLayout->Add(FLabelTextInfo, TAlign::Client, {3, 0, 3, 0});

  // The info starts as a single space, like the other labels. UpdateColors applies the inactive
  // white, because FActive starts false. The button joins its owner only after all its children
  // exist.
  SetTextInfo(QStringLiteral(" "));
  UpdateColors();
  JoinOwnerLayout(AOwner, this);
}

void TMealButton::UpdateColors() {
  SetTextStyle(FLabelNumber, 30, true, StateColor(FActive));
  SetTextStyle(FLabelCode, 18, true, StateColor(FActive));
}

void TMealButton::SetActive(bool AValue) {
  FActive = AValue;
  UpdateColors();
}

void TMealButton::SetCode(const QString& AValue) {
  FCode = AValue;
  FLabelCode->setText(AValue);
}

void TMealButton::SetNumber(int AValue) {
  FNumber = AValue;
  FLabelNumber->setText(QString::number(AValue));
  // The label widens for numbers of two or more digits, for example 7 gives 20 pixels and 12 gives
  // 35. Any value below 10, negative ones included, keeps 20.
  FLabelNumber->resize(AValue < 10 ? 20 : 35, FLabelNumber->height());
}

void TMealButton::SetTextInfo(const QString& AValue) {
  FTextInfo = AValue;
  FLabelTextInfo->setText(AValue);
}

void TMealButton::SetTime(int AMinutesStart, int AMinutesEnd) {
  // Both ends are kept as TDateTime for TimeStart and TimeEnd, and the label joins them with '-'.
  // For example, 660 and 870 minutes give 11:00 and 14:30.
  FTimeStart = MinutesToTime(AMinutesStart);
  FTimeEnd = MinutesToTime(AMinutesEnd);
  FLabelTime->setText(TimeToText(false, FTimeStart) + QLatin1Char('-') +
                      TimeToText(false, FTimeEnd));
}

QString TMealButton::NumberText() const {
  return FLabelNumber->text();
}

int TMealButton::NumberWidth() const {
  return FLabelNumber->width();
}

QString TMealButton::TimeText() const {
  return FLabelTime->text();
}

QString TMealButton::TextInfoText() const {
  return FLabelTextInfo->text();
}
