#pragma once

#include "core/DateTime.h"

#include <QPushButton>

class QLabel;
class QWidget;

// One meal period in the meal strip: its number (the digit key that selects it) at the
// left, its code, the day and its serving window at the right. The active period's number
// and code turn yellow.
class TMealButton : public QPushButton {
  Q_OBJECT
public:
  // Joins AOwner (its layout, when it has one).
  explicit TMealButton(QWidget* AOwner);

  bool Active() const { return FActive; }
  void SetActive(bool AValue);
  const QString& Code() const { return FCode; }
  void SetCode(const QString& AValue);
  int Number() const { return FNumber; }
  void SetNumber(int AValue);
  const QString& TextInfo() const { return FTextInfo; }
  void SetTextInfo(const QString& AValue);
  int MealIndex() const { return FMealIndex; }
  void SetMealIndex(int AValue) { FMealIndex = AValue; }
  // The serving window from minutes after midnight; shown as "11:00-14:30".
  void SetTime(int AMinutesStart, int AMinutesEnd);
  TDateTime TimeStart() const { return FTimeStart; }
  TDateTime TimeEnd() const { return FTimeEnd; }
  // General-purpose mark the screen keeps on the button (1: a period of a later day).
  int Tag() const { return FTag; }
  void SetTag(int AValue) { FTag = AValue; }

  // The labels' texts and widths, for the screen's checks and tests.
  QString NumberText() const;
  int NumberWidth() const;
  QString TimeText() const;
  QString TextInfoText() const;

private:
  void UpdateColors();

  QLabel* FLabelNumber = nullptr;
  QWidget* FRightLayout = nullptr;
  QLabel* FLabelCode = nullptr;
  QLabel* FLabelTextInfo = nullptr;
  QLabel* FLabelTime = nullptr;
  bool FActive = false;
  QString FCode;
  int FNumber = 0;
  QString FTextInfo;
  int FMealIndex = -1;
  TDateTime FTimeStart;
  TDateTime FTimeEnd;
  int FTag = 0;
};
