// The debug strip: hidden for the whole run, kept so that a developer can show it and feed
// the terminal a card without a reader.
#include "terminal/MainForm.h"

#include <QPlainTextEdit>

namespace {
// Two fixed cards of the demo data set: one diner with orders, one without.
const QString StartTestCard = QStringLiteral("1000000001");
const QString TestCard = QStringLiteral("1000000002");
} // namespace

void TfrmMain::btnExitClick() {
  close();
}

void TfrmMain::btnStartClick() {
  CardNumberReady(StartTestCard);
}

void TfrmMain::btnTestClick() {
  CardNumberReady(TestCard);
}

void TfrmMain::btnClearMemoClick() {
  DebugMemo->clear();
}
