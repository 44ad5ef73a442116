#pragma once

#include <QString>

#include <functional>

// The kinds of message the terminal shows; the numbers match the message dialog's kinds.
enum class TMsgDlgKind : unsigned char { mkInfo = 0, mkQuestion = 1, mkWarning = 2, mkError = 3, mkImage = 4 };

// Libraries without a user interface show messages through this hook; the program wires it
// to the message dialog. Without a hook the message is only written to the debug log.
using TMessageHook = std::function<void(const QString& AText, TMsgDlgKind AKind)>;
void SetMessageHook(TMessageHook AHook);
void ShowMessage(const QString& AText, TMsgDlgKind AKind);
