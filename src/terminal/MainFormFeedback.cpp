// Card feedback: with CardFeedback=1 each card ends with its own short sound and a brief
// coloured flash of the diner area, so that staff hear what happened without looking.
#include "terminal/MainForm.h"

#include "audio/SoundEffectPlayer.h"
#include "core/CardFeedback.h"
#include "core/ConfigClass.h"
#include "core/Globals.h"
#include "terminal/FlashOverlay.h"
#include "terminal/TouchArea.h"

void TfrmMain::CardFeedback(TCardOutcome AOutcome) {
  if (!Config || !Config->CardFeedback())
    return;
  if (!FCardFeedback) {
    // Nothing of the feedback exists before it is first used: a terminal with the key off
    // loads no sounds and has no overlay.
    FCardFeedback = new TCardFeedback(NewAudioPlayer(), this);
    auto* flash = new TFlashOverlay(CustomerInfoLayout);
    connect(FCardFeedback, &TCardFeedback::FlashRequested, flash,
            [flash](std::uint32_t AArgb, int ADurationMs) {
              flash->Flash(QColor::fromRgba(AArgb), ADurationMs);
            });
  }
  FCardFeedback->Signal(AOutcome);
}
