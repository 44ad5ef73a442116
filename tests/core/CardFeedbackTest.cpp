#include "core/CardFeedback.h"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace {
class TRecordingPlayer : public TAudioPlayer {
public:
  explicit TRecordingPlayer(QStringList& APlayed) : FPlayed(APlayed) {}
  void Play(const QString& ASound) override { FPlayed.append(ASound); }

private:
  QStringList& FPlayed;
};
} // namespace

// Each outcome plays one sound and asks for one flash, and no two outcomes sound or look
// alike: staff tell them apart without looking.
TEST(CardFeedbackTest, EachOutcomeHasItsOwnSoundAndFlashColour) {
  QStringList played;
  TCardFeedback feedback(std::make_unique<TRecordingPlayer>(played));
  QSignalSpy flashes(&feedback, &TCardFeedback::FlashRequested);
  std::set<QString> sounds;
  std::set<std::uint32_t> colours;
  for (const TCardOutcome outcome :
       {TCardOutcome::PanelsQueued, TCardOutcome::NoOrder, TCardOutcome::Refused}) {
    played.clear();
    flashes.clear();
    feedback.Signal(outcome);
    ASSERT_EQ(played.size(), 1);
    EXPECT_EQ(played.first(), TCardFeedback::SoundFor(outcome));
    EXPECT_TRUE(played.first().startsWith(QStringLiteral("qrc:/sounds/")));
    ASSERT_EQ(flashes.size(), 1);
    EXPECT_EQ(flashes.first().at(0).value<std::uint32_t>(), TCardFeedback::FlashColorFor(outcome));
    EXPECT_GT(flashes.first().at(1).toInt(), 0);
    // Opaque colours: the overlay sets its own translucency.
    EXPECT_EQ(TCardFeedback::FlashColorFor(outcome) >> 24, 0xFFu);
    sounds.insert(played.first());
    colours.insert(TCardFeedback::FlashColorFor(outcome));
  }
  EXPECT_EQ(sounds.size(), 3u);
  EXPECT_EQ(colours.size(), 3u);
}

// Without a player (nothing to play through) the flash still comes.
TEST(CardFeedbackTest, NoPlayerStillFlashes) {
  TCardFeedback feedback(nullptr);
  QSignalSpy flashes(&feedback, &TCardFeedback::FlashRequested);
  feedback.Signal(TCardOutcome::Refused);
  EXPECT_EQ(flashes.size(), 1);
}
