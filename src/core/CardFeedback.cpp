/*
 * Maps each card outcome to a resource sound and an ARGB flash colour. Signal plays the sound
 * through the player, if there is one, and then emits FlashRequested with that colour and the
 * fixed FlashDurationMs, so that a connected view can paint the flash.
 */
#include "core/CardFeedback.h"

TCardFeedback::TCardFeedback(std::unique_ptr<TAudioPlayer> APlayer, QObject* AParent)
    : QObject(AParent), FPlayer(std::move(APlayer)) {}

TCardFeedback::~TCardFeedback() = default;

void TCardFeedback::Signal(TCardOutcome AOutcome) {
  // A null player means silence, but the flash is still requested.
  if (FPlayer)
    FPlayer->Play(SoundFor(AOutcome));
  emit FlashRequested(FlashColorFor(AOutcome), FlashDurationMs);
}

QString TCardFeedback::SoundFor(TCardOutcome AOutcome) {
  switch (AOutcome) {
  case TCardOutcome::PanelsQueued:
    return QStringLiteral("qrc:/sounds/card_queued.wav");
  case TCardOutcome::NoOrder:
    return QStringLiteral("qrc:/sounds/card_no_order.wav");
  case TCardOutcome::Refused:
    // Refused, and any value outside the enum, leaves the switch and gets the refused sound below.
    break;
  }
  return QStringLiteral("qrc:/sounds/card_refused.wav");
}

std::uint32_t TCardFeedback::FlashColorFor(TCardOutcome AOutcome) {
  // Green for food to hand out, amber for a diner with nothing ordered, red for a card that
  // gets nothing.
  switch (AOutcome) {
  case TCardOutcome::PanelsQueued:
    return 0xFF2EB82E;
  case TCardOutcome::NoOrder:
    return 0xFFFFB000;
  case TCardOutcome::Refused:
    break;
  }
  return 0xFFE02020;
}
