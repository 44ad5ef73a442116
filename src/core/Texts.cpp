/*
 * Keeps one built-in text per TTextId in an array indexed by the enum's value, plus a process-wide
 * override map keyed by the same index. GetText prefers an override and otherwise converts the
 * built-in UTF-16 text. LoadTextOverrides rebuilds the map by matching each entry's Name against
 * the names it is given. The array order must therefore follow the enum order exactly, and
 * TextName and FormatText rest on the same indexing.
 */
#include "core/Texts.h"

#include <array>

namespace {
struct TTextEntry {
  const char* Name;
  const char16_t* Text;
};

// Entry i must describe TTextId value i: GetText and TextName index the array by the enum value,
// and LoadTextOverrides stores each override under the array index.
constexpr std::array<TTextEntry, static_cast<size_t>(TTextId::Count)> BuiltIn{{
    {"rsConfigNotFound", u"Konfiguračný súbor nebol nájdený."},
    {"rsConnecting", u"PRIPÁJANIE..."},
    {"rsWaitingForConnection", u"ČAKÁ SA NA OBNOVENIE PRIPOJENIA..."},
    {"rsConnectionError", u"CHYBA PRIPOJENIA..."},
    {"rsPresentCard", u"Priložte kartu..."},
    {"rsUnknownCard", u"Neznáma karta (%s)."},
    {"rsUnknownPid", u"Unknown PID."},
    {"rsNoMealAvailable", u"Nie je dostupný žiaden výdaj."},
    {"rsUnknownPrice", u"Neznáma cena pre zvolenú položku!\r\nKontaktujte správcu systému."},
    {"rsOrderNotFound", u"Neexistujúca objednávka"},
    {"rsDelivered", u"VYDANÉ"},
    {"rsCancelled", u"ZRUŠENÉ"},
    {"rsFoodOrdered", u"Objednané jedlá"},
    {"rsFoodFree", u"Voľné\r\njedlá"},
    {"rsAmountReport", u"Rekapitulácia množstva"},
    {"rsNoFoodFree", u"Pre zvolený výdaj nie je v ponuke žiadne voľné jedlo."},
    {"rsDeliveryLog", u"Výpis vydaných jedál"},
    {"rsPrice", u"Cena"},
    {"rsConfirm", u"Potvrdiť"},
    {"rsCancel", u"Zrušiť"},
    {"rsMsgInfo", u"Oznam"},
    {"rsMsgQuestion", u"Otázka"},
    {"rsMsgWarning", u"UPOZORNENIE"},
    {"rsMsgError", u"CHYBA"},
    {"rsYes", u"Áno"},
    {"rsNo", u"Nie"},
    {"rsBtnOK", u"OK"},
    {"rsBtnCancel", u"Zrušiť"},
    {"rsMonday", u"Pondelok"},
    {"rsTuesday", u"Utorok"},
    {"rsWednesday", u"Streda"},
    {"rsThursday", u"Štvrtok"},
    {"rsFriday", u"Piatok"},
    {"rsSaturday", u"Sobota"},
    {"rsSunday", u"Nedeľa"},
    {"rsMon", u"Pon"},
    {"rsTue", u"Uto"},
    {"rsWed", u"Str"},
    {"rsThu", u"Štv"},
    {"rsFri", u"Pia"},
    {"rsSat", u"Sob"},
    {"rsSun", u"Ned"},
}};

// Translated texts by id; empty while the built-in Slovak texts apply.
QHash<int, QString>& Overrides() {
  // A function-local static, built on first use, shared by every caller in the process; it is read
  // and cleared without any locking.
  static QHash<int, QString> overrides;
  return overrides;
}

// Rejects Count and any integer cast into the enum outside 0..Count-1, so the array indexing in
// the callers stays in bounds.
bool ValidId(TTextId AId) {
  const int id = static_cast<int>(AId);
  return id >= 0 && id < static_cast<int>(TTextId::Count);
}
} // namespace

QString GetText(TTextId AId) {
  if (!ValidId(AId))
    return {};
  // The map is keyed by the enum's int value, the same index LoadTextOverrides inserts under.
  const auto found = Overrides().constFind(static_cast<int>(AId));
  if (found != Overrides().constEnd())
    return *found;
  return QString::fromUtf16(BuiltIn[static_cast<size_t>(AId)].Text);
}

QString TextName(TTextId AId) {
  if (!ValidId(AId))
    return {};
  return QString::fromLatin1(BuiltIn[static_cast<size_t>(AId)].Name);
}

// Only the first "%s" is replaced, and any later one stays literal; e.g. "Card (%s)" with "1A2B"
// gives "Card (1A2B)". A text without "%s" comes back unchanged and AValue is dropped.
QString FormatText(TTextId AId, const QString& AValue) {
  QString text = GetText(AId);
  const qsizetype at = text.indexOf(QLatin1String("%s"));
  if (at >= 0)
    text.replace(at, 2, AValue);
  return text;
}

int LoadTextOverrides(const QHash<QString, QString>& ATextsByName) {
  // Cleared first, so an entry whose name is missing from the new map falls back to its built-in
  // text instead of keeping an earlier translation.
  Overrides().clear();
  int replaced = 0;
  for (size_t i = 0; i < BuiltIn.size(); ++i) {
    // Names must match exactly, case included; keys of ATextsByName that match no entry are never
    // looked at, which is why they are ignored.
    const auto found = ATextsByName.constFind(QString::fromLatin1(BuiltIn[i].Name));
    if (found != ATextsByName.constEnd()) {
      Overrides().insert(static_cast<int>(i), *found);
      ++replaced;
    }
  }
  // At most the number of entries, since each entry is looked up once.
  return replaced;
}
