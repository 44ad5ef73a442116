/*
 * Reads one answer of the canteen service into the record or list that its root element names.
 * ReadCanteenDocument parses the text, looks the root's name up in a fixed table and calls the
 * first matching reader once. Each reader first resolves its target through Target, which raises
 * when the pointer is null, and then passes named fields as text to that object's setter or
 * AddItem. Roots that only confirm an action go to Accept, which reads nothing, and any other root
 * is logged and left unread. The one-argument overload fills the objects that
 * TCanteenDocumentTargets::ProgramWide collects.
 */
#include "server/CanteenDocuments.h"

#include "core/CustomerClass.h"
#include "core/Errors.h"
#include "core/FoodClasses.h"
#include "core/Globals.h"
#include "core/InfoClass.h"
#include "core/LogUtils.h"
#include "server/RESTXml.h"

namespace {

// Every reader calls this before it reads a single field, so a missing target raises EZorbenuError
// naming AName, and that document then adds nothing.
template <class T> T& Target(T* AObject, const char* AName) {
  if (!AObject)
    throw EZorbenuError(QStringLiteral("%1 does not exist").arg(QLatin1String(AName)));
  return *AObject;
}

// Item elements of one name under the root, in document order; others are skipped.
template <class TProc>
void ForEachItem(const pugi::xml_node& ARoot, const char* AName, TProc AProc) {
  // Only direct children of ARoot are visited, not deeper descendants; the element test drops text
  // and comment nodes before the name is compared.
  for (pugi::xml_node item = ARoot.first_child(); item; item = item.next_sibling())
    if (item.type() == pugi::node_element && SameName(item.name(), AName))
      AProc(item);
}

void ReadInfo(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  // The Info values are fields of the root element itself, not of child items.
  Target(ATargets.Info, "Info")
      .SetValues(FieldText(ARoot, "version"), FieldText(ARoot, "time"),
                 FieldText(ARoot, "exchangeEnabled"));
}

void ReadCustomer(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  Target(ATargets.Customer, "Customer")
      .SetValues(FieldText(ARoot, "pid"), FieldText(ARoot, "name"), FieldText(ARoot, "canteen"),
                 FieldText(ARoot, "accountType"), FieldText(ARoot, "orderingSelf"),
                 FieldText(ARoot, "orderingOthers"), FieldText(ARoot, "publicMsg"),
                 FieldText(ARoot, "validFrom"), FieldText(ARoot, "validTo"));
}

void ReadCanteens(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  TCanteens& canteens = Target(ATargets.Canteens, "Canteens");
  // Each "canteen" child becomes one AddItem call, in document order, with its fields still as
  // text.
  ForEachItem(ARoot, "canteen", [&](const pugi::xml_node& AItem) {
    canteens.AddItem(FieldText(AItem, "code"), FieldText(AItem, "name"),
                     FieldText(AItem, "mandatory"));
  });
}

void ReadMeals(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  TMeals& meals = Target(ATargets.Meals, "Meals");
  ForEachItem(ARoot, "meal", [&](const pugi::xml_node& AItem) {
    meals.AddItem(FieldText(AItem, "code"), FieldText(AItem, "name"), FieldText(AItem, "date"),
                  FieldText(AItem, "actual"), FieldText(AItem, "closed"),
                  FieldText(AItem, "finished"), FieldText(AItem, "minutesStart"),
                  FieldText(AItem, "minutesEnd"), FieldText(AItem, "minutesClose"),
                  FieldText(AItem, "dayClose"));
  });
}

void ReadMenu(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  TFoodMenu& menu = Target(ATargets.FoodMenu, "FoodMenu");
  // The notice is a field of the root, cleaned by MenuNoticeText before it is stored.
  menu.SetNotice(MenuNoticeText(FieldText(ARoot, "notice")));
  // The menu walks the children itself rather than through ForEachItem, because it handles two
  // element names in one pass in document order; a second "limits" element calls SetLimits again,
  // and other names are skipped.
  for (pugi::xml_node child = ARoot.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    if (SameName(child.name(), "limits")) {
      menu.SetLimits(FieldText(child, "limitAmountDay"), FieldText(child, "limitAmountMonth"),
                     FieldText(child, "limitA"), FieldText(child, "limitB"),
                     FieldText(child, "limitC"), FieldText(child, "limitD"),
                     FieldText(child, "limitE"), FieldText(child, "limitF"),
                     FieldText(child, "claimTransfer"));
    } else if (SameName(child.name(), "row")) {
      // Each "row" becomes one menu item; its field texts, prices and remains included, go to
      // AddItem unconverted.
      menu.AddItem(FieldText(child, "pxCode"), FieldText(child, "pxName"),
                   FieldText(child, "number"), FieldText(child, "code"), FieldText(child, "name"),
                   FieldText(child, "description"), FieldText(child, "allergens"),
                   FieldText(child, "priceFull"), FieldText(child, "priceSubvenced"),
                   FieldText(child, "remains"));
    }
  }
}

void ReadRemains(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  TFoodRemains& remains = Target(ATargets.FoodRemains, "FoodRemains");
  // Each "remain" child becomes one item, with its counts passed as text.
  ForEachItem(ARoot, "remain", [&](const pugi::xml_node& AItem) {
    remains.AddItem(FieldText(AItem, "pxCode"), FieldText(AItem, "number"),
                    FieldText(AItem, "name"), FieldText(AItem, "orderCount"),
                    FieldText(AItem, "orderRemain"), FieldText(AItem, "freeCount"),
                    FieldText(AItem, "freeRemain"));
  });
}

void ReadOrders(const pugi::xml_node& ARoot, const TCanteenDocumentTargets& ATargets) {
  TOrders& orders = Target(ATargets.Orders, "Orders");
  ForEachItem(ARoot, "order", [&](const pugi::xml_node& AItem) {
    // The card is not part of the document.
    TOrderItem* order = orders.AddItem(
        FieldText(AItem, "id"), FieldText(AItem, "date"), FieldText(AItem, "pid"), QString(),
        FieldText(AItem, "name"), FieldText(AItem, "canteenCode"), FieldText(AItem, "canteenName"),
        FieldText(AItem, "mealCode"), FieldText(AItem, "mealName"), FieldText(AItem, "price"),
        FieldText(AItem, "transaction"), FieldText(AItem, "storno"), FieldText(AItem, "exchange"),
        FieldText(AItem, "delivered"), FieldText(AItem, "ordering"));
    // Rows are read from the direct children of this order element and attached to the order that
    // AddItem just returned, so every order carries only its own dishes.
    ForEachItem(AItem, "row", [&](const pugi::xml_node& ARow) {
      order->Rows().AddItem(FieldText(ARow, "pxCode"), FieldText(ARow, "number"),
                            FieldText(ARow, "code"), FieldText(ARow, "name"),
                            FieldText(ARow, "allergens"));
    });
  });
}

// Confirmation documents carry nothing to store; listing them in the table keeps them out of the
// unknown-root log.
void Accept(const pugi::xml_node&, const TCanteenDocumentTargets&) {}

} // namespace

// For example, "Soup&#xD;#$ANext \t\r\n" becomes "Soup\r\nNext \t\r\n" after both replacements
// (either mark matches in any case), and then "Soup\r\nNext" after the trim.
QString MenuNoticeText(const QString& AText) {
  QString text = AText;
  text.replace(QLatin1String("&#xD;"), QLatin1String("\r"), Qt::CaseInsensitive);
  text.replace(QLatin1String("#$A"), QLatin1String("\n"), Qt::CaseInsensitive);
  qsizetype end = text.size();
  // Every trailing character with a code of 32 or less goes, which covers space, tab, CR and LF;
  // leading blanks stay, and an all-blank text comes back empty.
  while (end > 0 && text[end - 1].unicode() <= 32)
    --end;
  text.truncate(end);
  return text;
}

// Copies the global pointers as they are at the call, so targets taken before a global is created
// keep its null.
TCanteenDocumentTargets TCanteenDocumentTargets::ProgramWide() {
  TCanteenDocumentTargets targets;
  targets.Info = ::Info;
  targets.Config = ::Config;
  targets.Customer = ::Customer;
  targets.Canteens = ::Canteens;
  targets.Meals = ::Meals;
  targets.FoodMenu = ::FoodMenu;
  targets.FoodRemains = ::FoodRemains;
  targets.Orders = ::Orders;
  return targets;
}

void ReadCanteenDocument(const QString& AText) {
  ReadCanteenDocument(AText, TCanteenDocumentTargets::ProgramWide());
}

void ReadCanteenDocument(const QString& AText, const TCanteenDocumentTargets& ATargets) {
  pugi::xml_document document;
  QString error;
  // A text that cannot be parsed raises with the parser's message before any target is touched.
  if (!ParseRESTXml(AText, document, error))
    throw EZorbenuError(error);
  const pugi::xml_node root = document.document_element();
  // A document without a root element is treated as carrying nothing: no raise, no log.
  if (!root)
    return;

  // Names are matched in table order and the first match wins; "order" and "orders" are separate
  // entries, with only the latter read.
  static const struct {
    const char* Name;
    void (*Read)(const pugi::xml_node&, const TCanteenDocumentTargets&);
  } readers[] = {{"info", ReadInfo},     {"customer", ReadCustomer}, {"canteens", ReadCanteens},
                 {"meals", ReadMeals},   {"menu", ReadMenu},         {"order", Accept},
                 {"orders", ReadOrders}, {"remains", ReadRemains},   {"account", Accept},
                 {"success", Accept}};
  for (const auto& reader : readers) {
    if (SameName(root.name(), reader.Name)) {
      reader.Read(root, ATargets);
      return;
    }
  }
  // An unknown root is logged with its name and never raises, so the caller carries on as if
  // nothing was read.
  WriteDebugLog(QStringLiteral("!!Unknown XML response: ") + NodeName(root));
}
