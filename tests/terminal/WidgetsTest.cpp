/*
 * Tests the terminal's display widgets (the delivery-queue customer panel, meal buttons, free-sale
 * food buttons and category tiles) by building them under throwaway parent widgets and reading
 * back their sizes, shown texts and colours. TQueue stands in for the delivery queue: each panel
 * made through it takes the container's width, so a panel's height depends on how its food name
 * wraps at that width. A panel's sizes come from TCustomerPanelSizes for a size setting, passed
 * per panel or read from the global Config when none is passed. The one test that sets Config
 * clears it again afterwards. Label colours and fonts are read only after ensurePolished, so style
 * applied at polish time is counted.
 */
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "terminal/CustomerPanel.h"
#include "terminal/FlowLayout.h"
#include "terminal/FoodFreeButton.h"
#include "terminal/FoodFreeCateg.h"

#include "terminal/MealButton.h"
#include <QFontMetrics>
#include <QLabel>
#include <QPalette>

#include <QWidget>

#include <gtest/gtest.h>

namespace {
// The delivery queue's container: panels take its width when they are created.
struct TQueue {
  QWidget Container;
  TQueue() {
    Container.resize(600, 2000);
    new TFlowLayout(&Container, 0, 5);
  }
  // Panels are parented to Container, so the queue deletes every panel it made; callers only
  // borrow the returned pointer.
  TCustomerPanel* Panel(const QString& AFoodName, int ASizeColumn = 1) {
    auto* panel = new TCustomerPanel(&Container, ASizeColumn);
    panel->SetFoodName(AFoodName);
    return panel;
  }
};

// Long enough to wrap at the 600-pixel queue width, which the height test relies on to get a panel
// taller than the minimum.
const QString ThreeLineName = QStringLiteral(
    "Bravčový rezeň vyprážaný so zemiakovou kašou, kyslou uhorkou a citrónom, podávaný s "
    "domácou tatárskou omáčkou a čerstvým chlebom z pekárne");
} // namespace

TEST(CustomerPanelTest, SizeColumnFollowsTheSettingWithMediumForAnythingElse) {
  const TCustomerPanelSizes medium = TCustomerPanelSizes::ForSetting(1);
  EXPECT_EQ(medium.MinPanelHeight, 100);
  EXPECT_EQ(medium.BarHeight, 35);
  EXPECT_EQ(medium.MealCodeWidth, 110);
  EXPECT_EQ(medium.FoodNumberFontSize, 30);
  const TCustomerPanelSizes large = TCustomerPanelSizes::ForSetting(2);
  EXPECT_EQ(large.MinPanelHeight, 115);
  EXPECT_EQ(large.BarFontSize, 26);
  const TCustomerPanelSizes extraLarge = TCustomerPanelSizes::ForSetting(3);
  EXPECT_EQ(extraLarge.MinPanelHeight, 130);
  EXPECT_EQ(extraLarge.FoodNumberWidth, 55);
  EXPECT_EQ(extraLarge.FoodNameFontSize, 32);
  // Any setting other than 1, 2 or 3 falls back to the medium sizes, checked here through
  // MinPanelHeight 100.
  for (int setting : {0, -1, 4, 99})
    EXPECT_EQ(TCustomerPanelSizes::ForSetting(setting).MinPanelHeight, 100) << setting;
}

TEST(CustomerPanelTest, ShownTexts) {
  TQueue queue;
  TCustomerPanel* panel = queue.Panel(QStringLiteral("Guláš"));
  EXPECT_EQ(panel->width(), 600);

  // A number of zero or below is shown as a single space, while FoodNumber still returns the value
  // as set.
  struct {
    int Number;
    QString Shown;
  } numbers[] = {{0, QStringLiteral(" ")},
                 {-4, QStringLiteral(" ")},
                 {1, QStringLiteral("1")},
                 {12, QStringLiteral("12")}};
  for (const auto& row : numbers) {
    panel->SetFoodNumber(row.Number);
    EXPECT_EQ(panel->FoodNumberText(), row.Shown) << row.Number;
    EXPECT_EQ(panel->FoodNumber(), row.Number);
  }

  // A message is wrapped in asterisks, keeping its own spaces. A message that is only spaces, or
  // empty, is shown unchanged.
  struct {
    QString Message;
    QString Shown;
  } messages[] = {{QStringLiteral("Dlh"), QStringLiteral("*Dlh*")},
                  {QStringLiteral(" Zaplaťte "), QStringLiteral("* Zaplaťte *")},
                  {QStringLiteral("   "), QStringLiteral("   ")},
                  {QString(), QString()}};
  for (const auto& row : messages) {
    panel->SetCustomerPublicMsg(row.Message);
    EXPECT_EQ(panel->CustomerPublicMsg(), row.Shown) << row.Message.toStdString();
  }

  // Surrounding spaces and the trailing CR LF are trimmed; the inner space stays.
  panel->SetFoodName(QStringLiteral("  Guláš s knedľou \r\n"));
  EXPECT_EQ(panel->FoodName(), QStringLiteral("Guláš s knedľou"));
  panel->SetBarColor(QColor::fromRgba(TCustomerPanel::HeadBarColor));
  EXPECT_EQ(panel->BarColor().rgba(), TCustomerPanel::HeadBarColor);
  // A panel that never had SetBarColor called reports DefaultBarColor.
  EXPECT_EQ(queue.Panel(QStringLiteral("x"))->BarColor().rgba(), TCustomerPanel::DefaultBarColor);
}

// The panel is as tall as its wrapped food names need, never below its column's minimum.
TEST(CustomerPanelTest, HeightGrowsWithWrappedLines) {
  TQueue queue;
  for (int column : {1, 2, 3}) {
    const int minimum = TCustomerPanelSizes::ForSetting(column).MinPanelHeight;
    const int oneWord = queue.Panel(QStringLiteral("Guláš"), column)->height();
    const int padded = queue.Panel(QStringLiteral("   Guláš   "), column)->height();
    const int long1 = queue.Panel(ThreeLineName, column)->height();
    const int long2 =
        queue.Panel(ThreeLineName + QStringLiteral("\r\n") + ThreeLineName, column)->height();
    EXPECT_EQ(oneWord, minimum) << column;
    EXPECT_EQ(padded, minimum) << column;
    EXPECT_GT(long1, minimum) << column;
    // Each extra copy must add more height than the first copy's overflow. For example, with
    // minimum 100 and long1 130, long2 must be above 160.
    EXPECT_GT(long2, long1 + (long1 - minimum)) << column;
  }
  // A narrower queue wraps the same name into more lines.
  TQueue narrow;
  // Resized before Panel is called, so the new panel takes the 300-pixel width when it is created.
  narrow.Container.resize(300, 2000);
  EXPECT_GT(narrow.Panel(ThreeLineName)->height(), queue.Panel(ThreeLineName)->height());
}

TEST(CustomerPanelTest, MealCodeWidthFollowsItsText) {
  TQueue queue;
  TCustomerPanel* panel = queue.Panel(QStringLiteral("x"));
  // Before any code is set, the width is the medium size's 110. An empty code shrinks it to 20,
  // and a code's width grows with its text.
  EXPECT_EQ(panel->MealCodeWidth(), 110);
  panel->SetMealCode(QString());
  EXPECT_EQ(panel->MealCodeWidth(), 20);
  panel->SetMealCode(QStringLiteral("OB"));
  const int shortWidth = panel->MealCodeWidth();
  panel->SetMealCode(QStringLiteral("OBED VEČERA"));
  EXPECT_GT(shortWidth, 20);
  EXPECT_GT(panel->MealCodeWidth(), shortWidth);
  EXPECT_EQ(panel->MealCode(), QStringLiteral("OBED VEČERA"));
}

// The configured size applies to panels created afterwards; panels already queued keep theirs.
TEST(CustomerPanelTest, ChangedSizeSettingAffectsOnlyNewPanels) {
  // Panels made without a column read the size from the global Config. The path does not exist, so
  // the config starts from its defaults, and Config is reset to null at the end for the tests that
  // follow.
  TConfig config(QStringLiteral("/nonexistent/Zorbenu"));
  Config = &config;
  TQueue queue;
  config.SetFontSizeFoodName(1);
  // Created while the setting is 1, so it keeps the medium minimum of 100 even after the setting
  // becomes 3 (minimum 130).
  auto* before = new TCustomerPanel(&queue.Container);
  config.SetFontSizeFoodName(3);
  auto* after = new TCustomerPanel(&queue.Container);
  before->SetFoodName(QStringLiteral("Guláš"));
  after->SetFoodName(QStringLiteral("Guláš"));
  EXPECT_EQ(before->height(), 100);
  EXPECT_EQ(after->height(), 130);
  Config = nullptr;
}

TEST(MealButtonTest, NumberWidthTimeAndDefaults) {
  QWidget strip;
  TMealButton button(&strip);
  EXPECT_EQ(button.MealIndex(), -1);
  EXPECT_FALSE(button.Active());
  EXPECT_EQ(button.TextInfo(), QStringLiteral(" "));
  EXPECT_EQ(button.size(), QSize(160, 60));
  EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);

  // A one-digit number gets a 20-pixel column and a two-digit number a 35-pixel column.
  button.SetNumber(9);
  EXPECT_EQ(button.NumberWidth(), 20);
  EXPECT_EQ(button.NumberText(), QStringLiteral("9"));
  button.SetNumber(10);
  EXPECT_EQ(button.NumberWidth(), 35);

  // Times are minutes since midnight: 660 is 11*60, which is 11:00, and 870 is 14*60+30, which is
  // 14:30.
  button.SetTime(660, 870);
  EXPECT_EQ(button.TimeText(), QStringLiteral("11:00-14:30"));
  EXPECT_EQ(button.TimeStart().ToQTime(), QTime(11, 0));
  EXPECT_EQ(button.TimeEnd().ToQTime(), QTime(14, 30));
}

TEST(FoodFreeButtonTest, PriceShownOnlyWhenKnown) {
  QWidget layout;
  TFoodFreeButton button(&layout, 130);
  EXPECT_EQ(button.size(), QSize(130, 60));
  EXPECT_FALSE(button.PriceShown());

  // A Missing price stays hidden even after ShowPrice, while a zero price is known and shows as
  // "0,00" with a decimal comma.
  button.SetFoodPrice(TCurrency::Missing());
  button.ShowPrice();
  EXPECT_FALSE(button.PriceShown());

  button.SetFoodPrice(TCurrency());
  button.ShowPrice();
  EXPECT_TRUE(button.PriceShown());
  EXPECT_EQ(button.PriceText(), QStringLiteral("0,00"));

  // The raw value 32500 shows as "3,25", so raw units are ten-thousandths. HidePrice below blanks
  // only the text and keeps the stored price.
  button.SetFoodPrice(TCurrency::FromRaw(32500));
  button.ShowPrice();
  EXPECT_EQ(button.PriceText(), QStringLiteral("3,25"));

  button.HidePrice();
  EXPECT_FALSE(button.PriceShown());
  EXPECT_EQ(button.PriceText(), QStringLiteral(" "));
  EXPECT_EQ(button.FoodPrice(), TCurrency::FromRaw(32500));
}

TEST(FoodFreeButtonTest, SelectionColoursTheButton) {
  QWidget layout;
  TFoodFreeButton button(&layout, 160);
  // The unselected fill is fully transparent; selection sets an opaque fill and deselection makes
  // it transparent again.
  EXPECT_EQ(button.FillColor().alpha(), 0);
  button.SetSelected(true);
  EXPECT_EQ(button.FillColor().rgba(), 0xFFFFA500u);
  button.SetSelected(false);
  EXPECT_EQ(button.FillColor().alpha(), 0);
}

TEST(FoodFreeCategTest, ActiveTileTurnsYellow) {
  QWidget column;
  TFoodFreeCateg tile(&column);
  EXPECT_EQ(tile.size(), QSize(50, 60));
  EXPECT_EQ(tile.Fill().rgba(), TFoodFreeCateg::TileColor);
  // The tile ignores the mouse, so clicks go to whatever lies beneath it.
  EXPECT_TRUE(tile.testAttribute(Qt::WA_TransparentForMouseEvents));
  tile.SetCategCode(QLatin1Char('B'));
  tile.SetCategName(QStringLiteral("Polievka"));
  EXPECT_EQ(tile.TextColor(), QColor(Qt::white));
  tile.SetActive(true);
  EXPECT_EQ(tile.TextColor(), QColor(0xFF, 0xFF, 0x00));
}

TEST(FoodFreeCategTest, EveryCategoryNameFitsItsTile) {
  QWidget column;
  for (const char* name : {"Hlavné jedlo", "Polievka", "Príloha 1"}) {
    TFoodFreeCateg tile(&column);
    tile.SetCategName(QString::fromUtf8(name));
    // Assumes the last QLabel child is the one that holds the category name.
    auto* label = tile.findChildren<QLabel*>().constLast();
    ASSERT_EQ(label->text(), QString::fromUtf8(name));
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    // Each word must fit in 40 pixels and the font may not go below 8 pixels, so the tile shrinks
    // its font for long names only down to that floor.
    for (const QString& word : label->text().split(u' '))
      EXPECT_LE(metrics.horizontalAdvance(word), 40) << name;
    EXPECT_GE(label->font().pixelSize(), 8) << name;
  }
}

TEST(MealButtonTest, ActiveNumberAndCodeTurnYellowTheRestStaysWhite) {
  QWidget strip;
  TMealButton button(&strip);
  button.SetNumber(3);
  button.SetCode(QStringLiteral("OBED"));
  // Finds a label by its text and reads its polished text colour. If no label matches, an invalid
  // QColor is returned, which fails any comparison.
  const auto colour = [&button](const QString& AText) {
    for (QLabel* label : button.findChildren<QLabel*>())
      if (label->text() == AText) {
        label->ensurePolished();
        return label->palette().color(QPalette::WindowText);
      }
    return QColor();
  };
  const QColor white(Qt::white), yellow(0xFF, 0xFF, 0x00);
  EXPECT_EQ(colour(QStringLiteral("3")), white);
  EXPECT_EQ(colour(QStringLiteral("OBED")), white);
  button.SetActive(true);
  EXPECT_EQ(colour(QStringLiteral("3")), yellow);
  EXPECT_EQ(colour(QStringLiteral("OBED")), yellow);
  button.SetActive(false);
  EXPECT_EQ(colour(QStringLiteral("3")), white);
  EXPECT_EQ(colour(QStringLiteral("OBED")), white);
}

TEST(CustomerPanelTest, OneRowPanelSizePerFontSize) {
  TQueue queue;
  const struct {
    int Column;
    QSize Size;
  } cases[] = {{1, {600, 100}}, {2, {600, 115}}, {3, {600, 130}}};
  // With each size setting, a one-word name gives the full 600-pixel width and that setting's
  // minimum height.
  for (const auto& c : cases)
    EXPECT_EQ(queue.Panel(QStringLiteral("Guláš"), c.Column)->size(), c.Size) << c.Column;
}

// Names from the server are shown as typed: markup stays literal text, never big red letters
// or a picture from a local file.
TEST(WidgetTexts, ServerTextsAreNeverMarkup) {
  const QString markup =
      QStringLiteral("<b><font color=red size=7>Rezeň</font></b><img src=/etc/x.png>");
  QWidget parent;
  TMealButton meal(&parent);
  meal.SetCode(markup);
  TFoodFreeButton dish(&parent, 160);
  dish.SetFoodName(markup);
  TFoodFreeCateg categ(&parent);
  categ.SetCategName(markup);
  // The casts let the three different widget types share one initializer list.
  for (QWidget* widget : {static_cast<QWidget*>(&meal), static_cast<QWidget*>(&dish),
                          static_cast<QWidget*>(&categ)}) {
    SCOPED_TRACE(widget->metaObject()->className());
    bool shown = false;
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
      // Each label must use PlainText, and at least one must show the markup literally, so tags
      // are never rendered.
      EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
      shown = shown || label->text() == markup;
    }
    EXPECT_TRUE(shown);
  }
  // The delivery panel draws its texts itself, as plain text.
  TQueue queue;
  TCustomerPanel* panel = queue.Panel(markup);
  panel->SetCustomerName(markup);
  EXPECT_EQ(panel->FoodName(), markup);
  EXPECT_EQ(panel->CustomerName(), markup);
}
