/*
 * Keeps one process-wide hook in a function-local static; ShowMessage calls it only when set.
 */
#include "core/MessageHook.h"

namespace {
TMessageHook& Hook() {
  static TMessageHook hook;
  return hook;
}
} // namespace

void SetMessageHook(TMessageHook AHook) {
  Hook() = std::move(AHook);
}

void ShowMessage(const QString& AText, TMsgDlgKind AKind) {
  if (Hook())
    Hook()(AText, AKind);
}
