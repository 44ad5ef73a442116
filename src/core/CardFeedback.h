#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// How a presented card ended, as far as the serving staff need to hear it.
enum class TCardOutcome { PanelsQueued, NoOrder, Refused };

// Plays short sounds without waiting for them to end. A terminal without a sound device
// stays silent; playing never fails.
class TAudioPlayer {
public:
  virtual ~TAudioPlayer() = default;
  // ASound: the resource URL of a WAV file ("qrc:/...").
  virtual void Play(const QString& ASound) = 0;
};

// Turns the outcome of a card into its own sound and a brief coloured flash, so that staff
// who do not watch the screen for every card still notice what happened.
class TCardFeedback : public QObject {
  Q_OBJECT
public:
  static constexpr int FlashDurationMs = 450;

  explicit TCardFeedback(std::unique_ptr<TAudioPlayer> APlayer, QObject* AParent = nullptr);
  ~TCardFeedback() override;

  void Signal(TCardOutcome AOutcome);

  static QString SoundFor(TCardOutcome AOutcome);
  // 0xAARRGGBB.
  static std::uint32_t FlashColorFor(TCardOutcome AOutcome);

signals:
  void FlashRequested(std::uint32_t AArgb, int ADurationMs);

private:
  std::unique_ptr<TAudioPlayer> FPlayer;
};
