// The two opt-in additions of the serving screen: allergens (ShowAllergens) and card
// feedback (CardFeedback), on and off.
#include "MainFormFixture.h"

#include "admin/MsgDlgForm.h"
#include "audio/SoundEffectPlayer.h"
#include "core/CardFeedback.h"
#include "core/MessageHook.h"
#include "terminal/AllergenLine.h"
#include "terminal/AllergensLegend.h"
#include "terminal/CustomerPanel.h"
#include "terminal/FlashOverlay.h"
#include "terminal/FoodFreeButton.h"
#include "terminal/TouchArea.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <QTextBrowser>
#include <QUrlQuery>

#include <mutex>

namespace {
QString Field(const char* AName, const QString& AValue) {
  return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(AName), AValue.toHtmlEscaped());
}

QByteArray Document(const QString& ABody) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + ABody).toUtf8();
}

// A dish as the server lists it in an order and in the menu; the allergens exactly as sent.
struct TDish {
  QString Category;
  QString Name;
  QString Allergens;
};

// Markup in a server text must be shown as the characters it is.
const QList<TDish> Lunch = {{"A", u"Rezeň s prílohou"_qs, "1, 3, 7"},
                            {"B", u"Paradajková polievka"_qs, "<b>9</b> & 12"},
                            {"C", u"Chlieb"_qs, ""}};
const QString LunchAllergenLine =
    u"Alergény: Rezeň s prílohou (1, 3, 7); Paradajková polievka (<b>9</b> & 12)"_qs;

const QString NovakCard = QStringLiteral("1000000001");
const QString KovacCard = QStringLiteral("1000000003"); // nothing ordered
const QString BlockedCard = QStringLiteral("1000000500");

class TRecordingPlayer : public TAudioPlayer {
public:
  void Play(const QString& ASound) override { Played.append(ASound); }
  QStringList Played;
};

QImage Grab(QWidget* AWidget) {
  return AWidget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

// Lunch (OBED) is served; Novák has one order of three dishes, Kováč none; the server's
// documents carry the dishes' allergens unless a test takes them out.
class CardExtrasTest : public MainFormTest {
protected:
  CardExtrasTest() { InstallMsgDlgMessageHook(); }
  ~CardExtrasTest() override { SetMessageHook({}); }

  void StartServing() {
    SetMeals({{QStringLiteral("OBED"), Monday, 660, 870, true}});
    Start();
    FServer.SetHandler([this](const TLoopbackRequest& ARequest) { return Reply(ARequest); });
  }

  TLoopbackReply Reply(const TLoopbackRequest& ARequest) {
    const std::lock_guard lock(FReplyLock);
    const QString command = ARequest.Path.section(QLatin1Char('/'), -1);
    const QUrlQuery query(ARequest.Query());
    TLoopbackReply reply;
    QString pid = query.queryItemValue(QStringLiteral("pid"));
    const QString card = query.queryItemValue(QStringLiteral("card"));
    if (card == NovakCard)
      pid = QStringLiteral("P1");
    else if (card == KovacCard)
      pid = QStringLiteral("P3");
    if (command == QLatin1String("customer") && card == BlockedCard) {
      reply.Status = 500;
      reply.ContentType = "text/plain; charset=utf-8";
      reply.Body = QStringLiteral(u"Karta je zablokovaná").toUtf8();
    } else if (command == QLatin1String("customer")) {
      const QString name = pid == QLatin1String("P1")   ? u"Novák Ján"_qs
                           : pid == QLatin1String("P3") ? u"Kováč Peter"_qs
                                                        : QString();
      reply.Body = Document(QStringLiteral("<customer>") + Field("pid", name.isEmpty() ? "" : pid) +
                            Field("name", name) + QStringLiteral("</customer>"));
    } else if (command == QLatin1String("orders.actual")) {
      QString body = QStringLiteral("<orders>");
      if (pid == QLatin1String("P1")) {
        body += QStringLiteral("<order>") + Field("id", QStringLiteral("O1")) +
                Field("date", Monday.toString(Qt::ISODate)) + Field("pid", pid) +
                Field("name", u"Novák Ján"_qs) + Field("canteenCode", QStringLiteral("J2")) +
                Field("mealCode", QStringLiteral("OBED"));
        for (int i = 0; i < Lunch.size(); ++i)
          body += QStringLiteral("<row>") + Field("pxCode", Lunch[i].Category) +
                  Field("number", QString::number(i + 1)) + Field("name", Lunch[i].Name) +
                  AllergensField(Lunch[i]) + QStringLiteral("</row>");
        body += QStringLiteral("</order>");
      }
      reply.Body = Document(body + QStringLiteral("</orders>"));
    } else if (command == QLatin1String("remains")) {
      QString body = QStringLiteral("<remains>");
      for (const TDish& dish : Lunch)
        body += QStringLiteral("<remain>") + Field("pxCode", dish.Category) +
                Field("number", QStringLiteral("1")) + Field("name", dish.Name) +
                Field("freeCount", QStringLiteral("3")) + Field("freeRemain", QStringLiteral("3")) +
                QStringLiteral("</remain>");
      reply.Body = Document(body + QStringLiteral("</remains>"));
    } else if (command == QLatin1String("menu")) {
      QString body = QStringLiteral("<menu>");
      for (const TDish& dish : Lunch)
        body += QStringLiteral("<row>") + Field("pxCode", dish.Category) +
                Field("number", QStringLiteral("1")) + Field("name", dish.Name) +
                AllergensField(dish) + Field("priceFull", QStringLiteral("3.80")) +
                Field("remains", QStringLiteral("3")) + QStringLiteral("</row>");
      reply.Body = Document(body + QStringLiteral("</menu>"));
    } else {
      reply.Body = Document(QStringLiteral("<success/>"));
    }
    return reply;
  }

  QString AllergensField(const TDish& ADish) const {
    return FSendAllergens ? Field("allergens", ADish.Allergens) : QString();
  }

  void SendAllergens(bool AValue) {
    const std::lock_guard lock(FReplyLock);
    FSendAllergens = AValue;
  }

  TCustomerPanel* TopPanel() const {
    const QList<TCustomerPanel*> panels = FForm->DeliveryPanels();
    return panels.isEmpty() ? nullptr : panels.first();
  }

  void WriteLegend(const QByteArray& AHtml) {
    FConfig.SetAllergensFile(FDir.filePath(QStringLiteral("allergens.html")));
    QFile file(FConfig.AllergensFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AHtml);
  }

  TAllergensLegendForm* OpenLegend() const {
    return FForm->findChild<TAllergensLegendForm*>(QString(), Qt::FindDirectChildrenOnly);
  }

  // The free-food view with Novák identified (prices and menu loaded).
  void IdentifyForFreeFood() {
    FForm->btnFoodFreeClick();
    FForm->CardNumberReady(NovakCard);
  }

  std::mutex FReplyLock;
  bool FSendAllergens = true;
};

TEST_F(CardExtrasTest, PanelListsTheAllergensOfItsDishesAsTheServerSentThem) {
  FConfig.SetShowAllergens(true);
  StartServing();
  FForm->CardNumberReady(NovakCard);
  TCustomerPanel* panel = TopPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FoodAllergens(), LunchAllergenLine);
  const auto* line = panel->findChild<TAllergenLine*>();
  ASSERT_NE(line, nullptr);
  EXPECT_TRUE(line->isVisible());
  EXPECT_EQ(line->Text(), LunchAllergenLine);

  // The line sits below the food names and the panel has grown by it, so the queue scrolls
  // through all of it.
  QWidget plainOwner;
  plainOwner.resize(panel->width(), 100);
  TCustomerPanel plain(&plainOwner, 1, false);
  plain.SetFoodName(panel->FoodName());
  EXPECT_GT(panel->height(), plain.height());
  EXPECT_GE(line->mapTo(panel, QPoint(0, 0)).y(), plain.height() - 15 - 5);
  EXPECT_LE(line->mapTo(panel, QPoint(0, line->height())).y(), panel->height());
  EXPECT_EQ(FForm->FoodOrderedLayout->height(), panel->height() + 5 + 10);

  // Kováč's no-order panel has no dishes and so no allergen line.
  FForm->CardNumberReady(KovacCard);
  ASSERT_EQ(FForm->DeliveryPanels().size(), 2);
  EXPECT_EQ(FForm->DeliveryPanels().last()->FoodAllergens(), QString());
}

TEST_F(CardExtrasTest, DishButtonsShowTheMenuAllergensOnceTheDinerIsKnown) {
  FConfig.SetShowAllergens(true);
  StartServing();
  IdentifyForFreeFood();
  const QList<TFoodFreeButton*> buttons = FForm->FoodFreeButtons();
  ASSERT_EQ(buttons.size(), 3);
  for (int i = 0; i < buttons.size(); ++i) {
    EXPECT_EQ(buttons[i]->FoodAllergens(), Lunch[i].Allergens) << i;
    EXPECT_EQ(buttons[i]->AllergensText(), Lunch[i].Allergens) << i;
    EXPECT_EQ(buttons[i]->height(), 74) << i;
  }
  const QLabel* shown = nullptr;
  for (const QLabel* label : buttons[1]->findChildren<QLabel*>())
    if (label->text() == Lunch[1].Allergens)
      shown = label;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->textFormat(), Qt::PlainText);
}

// With the key off, what the server sends about allergens leaves no trace on the screen:
// the panel and the free-food view draw the same pixels whether or not the documents carry
// allergens, and nothing of the addition exists or shows. (AllergensOffPixelTest compares the
// two widgets with the drawing of the tree before the addition.)
TEST_F(CardExtrasTest, WithTheKeyOffAllergensChangeNothingOnScreen) {
  WriteLegend("<p>1 Obilniny</p>");
  StartServing();
  FForm->CardNumberReady(NovakCard);
  ASSERT_NE(TopPanel(), nullptr);
  const QImage panelWith = Grab(TopPanel());
  FForm->CancelFoodOrderedDelivery();
  SendAllergens(false);
  FForm->CardNumberReady(NovakCard);
  ASSERT_NE(TopPanel(), nullptr);
  EXPECT_EQ(Grab(TopPanel()), panelWith);

  IdentifyForFreeFood();
  const QImage freeWithout = Grab(FForm->FoodFreeMainLayout);
  FForm->CustomerInfoLayoutClick();
  SendAllergens(true);
  FForm->CardNumberReady(NovakCard);
  EXPECT_EQ(Grab(FForm->FoodFreeMainLayout), freeWithout);
  for (const TFoodFreeButton* button : FForm->FoodFreeButtons()) {
    EXPECT_EQ(button->height(), 60);
    EXPECT_EQ(button->AllergensText(), QString());
  }

  EXPECT_EQ(FForm->findChild<TAllergenLine*>(), nullptr);
  auto* legendButton = FForm->findChild<TAllergensLegendButton*>();
  ASSERT_NE(legendButton, nullptr);
  EXPECT_FALSE(legendButton->isVisible());
}

TEST_F(CardExtrasTest, LegendOpensFromAPanelAndFromTheFreeFoodView) {
  FConfig.SetShowAllergens(true);
  WriteLegend(u"<h1>Zoznam alergénov</h1><p>1 Obilniny obsahujúce lepok</p>"
              "<a href=\"http://example.invalid/\">viac</a>"_qs.toUtf8());
  StartServing();
  FForm->CardNumberReady(NovakCard);
  ASSERT_NE(TopPanel(), nullptr);
  auto* line = TopPanel()->findChild<TAllergenLine*>();
  ASSERT_NE(line, nullptr);
  QTest::mouseClick(line, Qt::LeftButton);
  TAllergensLegendForm* legend = OpenLegend();
  ASSERT_NE(legend, nullptr);
  EXPECT_TRUE(legend->isVisible());
  EXPECT_TRUE(legend->Viewer()->toPlainText().contains(u"1 Obilniny obsahujúce lepok"_qs));
  EXPECT_TRUE(legend->Viewer()->isReadOnly());
  EXPECT_FALSE(legend->Viewer()->openLinks());
  EXPECT_FALSE(legend->Viewer()->openExternalLinks());
  EXPECT_EQ(legend->Viewer()->textInteractionFlags(), Qt::NoTextInteraction);
  // A second tap brings the same legend forward instead of a second one.
  QTest::mouseClick(line, Qt::LeftButton);
  EXPECT_EQ(FForm->findChildren<TAllergensLegendForm*>().size(), 1);
  ASSERT_TRUE(ClickButtonIn(legend, u"Zatvoriť"_qs));
  EXPECT_TRUE(ProcessEventsUntil([this] { return OpenLegend() == nullptr; }));

  FForm->btnFoodFreeClick();
  auto* legendButton = FForm->findChild<TAllergensLegendButton*>();
  ASSERT_NE(legendButton, nullptr);
  ASSERT_TRUE(legendButton->isVisible());
  legendButton->click();
  ASSERT_NE(OpenLegend(), nullptr);
  OpenLegend()->close();
  EXPECT_TRUE(ProcessEventsUntil([this] { return OpenLegend() == nullptr; }));

  // Without the file there is nothing to open: the button goes and a tap does nothing.
  ASSERT_TRUE(QFile::remove(FConfig.AllergensFile()));
  FForm->btnFoodOrderedClick();
  FForm->btnFoodFreeClick();
  EXPECT_FALSE(legendButton->isVisible());
  FForm->btnFoodOrderedClick();
  QTest::mouseClick(line, Qt::LeftButton);
  EXPECT_EQ(OpenLegend(), nullptr);
}

TEST_F(CardExtrasTest, EachCardOutcomeHasItsOwnSoundAndFlash) {
  TRecordingPlayer player;
  const TAudioPlayerOverride audio(player);
  FConfig.SetCardFeedback(true);
  StartServing();

  struct TCase {
    QString Card;
    TCardOutcome Outcome;
    // The card ends in this Part's message, which the sound must not wait for. (A card the
    // server refuses has its message shown by the request itself, before the outcome is
    // known; its sound follows that message.)
    bool Message;
  };
  const QList<TCase> cases = {{NovakCard, TCardOutcome::PanelsQueued, false},
                              {KovacCard, TCardOutcome::NoOrder, false},
                              {QStringLiteral("1000000099"), TCardOutcome::Refused, true},
                              {BlockedCard, TCardOutcome::Refused, false}};
  for (const TCase& c : cases) {
    player.Played.clear();
    QStringList playedWhenMessageShown;
    if (c.Card == BlockedCard)
      FModals.Expect(ClickButton(QStringLiteral("OK")));
    if (c.Message) {
      FModals.Expect([&](QWidget* AModal) {
        playedWhenMessageShown = player.Played;
        ClickButtonIn(AModal, QStringLiteral("OK"));
      });
    }
    FForm->CardNumberReady(c.Card);
    EXPECT_EQ(player.Played, QStringList({TCardFeedback::SoundFor(c.Outcome)}))
        << c.Card.toStdString();
    if (c.Message) {
      EXPECT_EQ(playedWhenMessageShown, player.Played) << c.Card.toStdString();
    }
    auto* flash = FForm->CustomerInfoLayout->findChild<TFlashOverlay*>();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->Flashing()) << c.Card.toStdString();
    EXPECT_EQ(flash->Color().rgb(), QColor::fromRgba(TCardFeedback::FlashColorFor(c.Outcome)).rgb())
        << c.Card.toStdString();
    EXPECT_EQ(flash->geometry(), FForm->CustomerInfoLayout->rect());
    EXPECT_TRUE(ProcessEventsUntil([flash] { return !flash->isVisible(); }, 5000))
        << c.Card.toStdString();
  }
  EXPECT_EQ(FModals.PendingExpectations(), 0);
}

TEST_F(CardExtrasTest, WithTheKeyOffCardsMakeNoSoundAndNoFlash) {
  TRecordingPlayer player;
  const TAudioPlayerOverride audio(player);
  StartServing();
  FForm->CardNumberReady(NovakCard);
  FForm->CardNumberReady(KovacCard);
  FModals.Expect(ClickButton(QStringLiteral("OK")));
  FForm->CardNumberReady(QStringLiteral("1000000099"));
  EXPECT_TRUE(player.Played.isEmpty());
  EXPECT_EQ(FForm->findChild<TFlashOverlay*>(), nullptr);
}

// The test machines have no sound device, as a counter PC may not: the real player then plays
// nothing, raises nothing, and the flash still comes.
TEST_F(CardExtrasTest, MissingAudioDeviceIsHarmless) {
  FConfig.SetCardFeedback(true);
  StartServing();
  FForm->CardNumberReady(NovakCard);
  FForm->CardNumberReady(KovacCard);
  auto* flash = FForm->CustomerInfoLayout->findChild<TFlashOverlay*>();
  ASSERT_NE(flash, nullptr);
  EXPECT_TRUE(flash->Flashing());
  EXPECT_EQ(FForm->DeliveryPanels().size(), 2);

  TSoundEffectPlayer real;
  for (const TCardOutcome outcome :
       {TCardOutcome::PanelsQueued, TCardOutcome::NoOrder, TCardOutcome::Refused}) {
    real.Play(TCardFeedback::SoundFor(outcome));
    // The sounds are our own WAV files in the program's resources.
    QFile file(TCardFeedback::SoundFor(outcome).mid(3));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray wav = file.readAll();
    EXPECT_TRUE(wav.startsWith("RIFF") && wav.mid(8, 4) == "WAVE");
    EXPECT_LT(wav.size(), 64 * 1024);
  }
  QCoreApplication::processEvents();
}
