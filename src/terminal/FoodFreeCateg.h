#pragma once

#include "terminal/Rectangle.h"

#include <QChar>

class QLabel;

// One food category of the free sale as a tile in the category column; the category the
// staff touched last is highlighted. Tiles do not react to touches.
class TFoodFreeCateg : public TRectangle {
  Q_OBJECT
public:
  static constexpr QRgb TileColor = 0xFF005587;

  // Joins AOwner (its layout, when it has one).
  explicit TFoodFreeCateg(QWidget* AOwner);

  bool Active() const { return FActive; }
  void SetActive(bool AValue);
  QChar CategCode() const { return FCategCode; }
  void SetCategCode(QChar AValue);
  const QString& CategName() const { return FCategName; }
  void SetCategName(const QString& AValue);

  // For the screen's checks and tests.
  QColor TextColor() const;

private:
  void UpdateColors();

  QLabel* FLabelCategCode = nullptr;
  QLabel* FLabelCategName = nullptr;
  bool FActive = false;
  QChar FCategCode;
  QString FCategName;
};
