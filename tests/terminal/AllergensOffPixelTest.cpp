// With the allergen display off, a diner panel and a free-food dish button must draw exactly
// what they drew before the display existed. The reference hashes below were taken by running
// this very file, unchanged, against the tree as it was before the allergen line was added
// (same offscreen platform and fonts); this file therefore uses only what that tree had.
// To take them again on such a tree: ZORBENU_PRINT_PIXEL_HASHES=1 terminal_tests
// --gtest_filter='AllergensOffPixelTest.*'.
#include "core/Money.h"
#include "terminal/CustomerPanel.h"
#include "terminal/FlowLayout.h"
#include "terminal/FoodFreeButton.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

#include <gtest/gtest.h>

namespace {
QByteArray PixelHash(QWidget& AWidget, const char* AName) {
  const QImage image = AWidget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()),
                         static_cast<qsizetype>(image.sizeInBytes()));
  const QByteArray hash =
      QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':' +
      QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(32);
  if (qEnvironmentVariableIsSet("ZORBENU_PRINT_PIXEL_HASHES"))
    std::printf("%s %s\n", AName, hash.constData());
  return hash;
}

// The drawing is compared as a fresh program draws it: without the style sheet a window of an
// earlier test in the same process may have applied.
class TFreshStyle {
public:
  TFreshStyle() : FSheet(qApp->styleSheet()) { qApp->setStyleSheet(QString()); }
  ~TFreshStyle() { qApp->setStyleSheet(FSheet); }

private:
  QString FSheet;
};
} // namespace

TEST(AllergensOffPixelTest, PanelAndDishButtonDrawAsBeforeTheAllergenDisplay) {
  const TFreshStyle freshStyle;
  QWidget queue;
  queue.resize(600, 400);
  new TFlowLayout(&queue, 0, 5);
  auto* panel = new TCustomerPanel(&queue, 1);
  panel->SetCustomerName(QStringLiteral(u"Novák Ján"));
  panel->SetCustomerPublicMsg(QStringLiteral(u"Dlh 5 €"));
  panel->SetMealCode(QStringLiteral("OBED"));
  panel->SetFoodNumber(3);
  panel->SetFoodName(QStringLiteral(u"Rezeň s prílohou\r\nParadajková polievka\r\n"));
  panel->SetBarColor(QColor::fromRgba(TCustomerPanel::HeadBarColor));
  queue.show();

  QWidget row;
  row.resize(400, 100);
  TFoodFreeButton button(&row, 160);
  button.SetFoodNumber(2);
  button.SetFoodRemains(7);
  button.SetFoodName(QStringLiteral(u"Vyprážaný syr"));
  button.SetFoodPrice(TCurrency::FromRaw(38000));
  button.ShowPrice();
  row.show();

  EXPECT_EQ(PixelHash(*panel, "panel"), "600x100:a8fbe4dc47fd9a8db2f265fff6252016");
  EXPECT_EQ(PixelHash(button, "button"), "160x60:609c963148a734d25ec7d90adeb20109");
}
