#pragma once

#include <QHash>
#include <QString>

// The terminal's user-facing texts, looked up by name when they are needed.
// A translation plugs in with LoadTextOverrides(); the Slovak texts stay the fallback.
enum class TTextId {
  rsConfigNotFound,
  rsConnecting,
  rsWaitingForConnection,
  rsConnectionError,
  rsPresentCard,
  rsUnknownCard,
  rsUnknownPid,
  rsNoMealAvailable,
  rsUnknownPrice,
  rsOrderNotFound,
  rsDelivered,
  rsCancelled,
  rsFoodOrdered,
  rsFoodFree,
  rsAmountReport,
  rsNoFoodFree,
  rsDeliveryLog,
  rsPrice,
  rsConfirm,
  rsCancel,
  rsMsgInfo,
  rsMsgQuestion,
  rsMsgWarning,
  rsMsgError,
  rsYes,
  rsNo,
  rsBtnOK,
  rsBtnCancel,
  rsMonday,
  rsTuesday,
  rsWednesday,
  rsThursday,
  rsFriday,
  rsSaturday,
  rsSunday,
  rsMon,
  rsTue,
  rsWed,
  rsThu,
  rsFri,
  rsSat,
  rsSun,
  Count
};

// The text of a named entry; a fresh string on every call.
QString GetText(TTextId AId);
// The entry's name as the code spells it ("rsUnknownCard"); empty for an unknown id.
QString TextName(TTextId AId);
// The text with its first "%s" replaced by AValue.
QString FormatText(TTextId AId, const QString& AValue);
// Replaces entries by name ("rsYes" -> "Ja"); unknown names are ignored. An empty map
// restores the built-in texts. Returns the number of entries replaced.
int LoadTextOverrides(const QHash<QString, QString>& ATextsByName);
