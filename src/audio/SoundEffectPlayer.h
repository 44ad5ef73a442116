#pragma once

#include "core/CardFeedback.h"

#include <QHash>

#include <memory>

class QSoundEffect;

// Plays through Qt Multimedia's sound effects. Each sound is loaded on its first use and
// kept, so that playing it again starts at once. Without an audio output nothing is loaded
// and nothing plays.
class TSoundEffectPlayer : public TAudioPlayer {
public:
  TSoundEffectPlayer();
  ~TSoundEffectPlayer() override;
  void Play(const QString& ASound) override;
  // Whether the system offered an audio output when the player was made.
  bool HasOutput() const { return FHasOutput; }

private:
  bool FHasOutput = false;
  QHash<QString, QSoundEffect*> FEffects;
};

// The player the terminal uses: the sound effect player, or the one a test installed.
std::unique_ptr<TAudioPlayer> NewAudioPlayer();

// Installs APlayer for as long as the guard lives (tests never play real audio); players
// made meanwhile forward to it.
class TAudioPlayerOverride {
public:
  explicit TAudioPlayerOverride(TAudioPlayer& APlayer);
  ~TAudioPlayerOverride();
  TAudioPlayerOverride(const TAudioPlayerOverride&) = delete;
  TAudioPlayerOverride& operator=(const TAudioPlayerOverride&) = delete;

private:
  TAudioPlayer* FPrevious;
};
