#include "audio/SoundEffectPlayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
TAudioPlayer* InstalledPlayer = nullptr;

// Hands every sound to the player a test installed when this one was made.
class TForwardingPlayer : public TAudioPlayer {
public:
  explicit TForwardingPlayer(TAudioPlayer& ATarget) : FTarget(ATarget) {}
  void Play(const QString& ASound) override { FTarget.Play(ASound); }

private:
  TAudioPlayer& FTarget;
};
} // namespace

// Outside any namespace, as the resource macro requires; the sounds live in a static
// library, whose resource initialiser the linker would otherwise leave out.
static void InitSoundResources() {
  Q_INIT_RESOURCE(sounds);
}

TSoundEffectPlayer::TSoundEffectPlayer()
    : FHasOutput(!QMediaDevices::defaultAudioOutput().isNull()) {
  InitSoundResources();
}

TSoundEffectPlayer::~TSoundEffectPlayer() {
  qDeleteAll(FEffects);
}

void TSoundEffectPlayer::Play(const QString& ASound) {
  if (!FHasOutput)
    return;
  QSoundEffect*& effect = FEffects[ASound];
  if (!effect) {
    effect = new QSoundEffect;
    effect->setSource(QUrl(ASound));
  }
  // A sound still playing from the card before starts again from its beginning.
  effect->stop();
  effect->play();
}

std::unique_ptr<TAudioPlayer> NewAudioPlayer() {
  if (InstalledPlayer)
    return std::make_unique<TForwardingPlayer>(*InstalledPlayer);
  return std::make_unique<TSoundEffectPlayer>();
}

TAudioPlayerOverride::TAudioPlayerOverride(TAudioPlayer& APlayer) : FPrevious(InstalledPlayer) {
  InstalledPlayer = &APlayer;
}

TAudioPlayerOverride::~TAudioPlayerOverride() {
  InstalledPlayer = FPrevious;
}
