/*
 * Builds indented XML answers as text: Open and Close keep a stack of element names that sets the
 * indentation, Field writes one escaped leaf element, and Text closes whatever remains, the root
 * included.
 */
#include "XmlWriter.h"

namespace refserver {

std::string XmlEscape(const std::string& AText) {
  std::string Result;
  Result.reserve(AText.size());
  for (const char C : AText) {
    switch (C) {
    case '&':
      Result += "&amp;";
      break;
    case '<':
      Result += "&lt;";
      break;
    case '>':
      Result += "&gt;";
      break;
    case '"':
      Result += "&quot;";
      break;
    case '\'':
      Result += "&apos;";
      break;
    case '\r':
      // An XML parser would normalize a literal carriage return away; the character reference
      // keeps it.
      Result += "&#xD;";
      break;
    default:
      Result += C;
    }
  }
  return Result;
}

TXmlWriter::TXmlWriter(const std::string& ARoot) {
  FText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  Open(ARoot);
}

void TXmlWriter::Indent() {
  FText.append(2 * FOpen.size(), ' ');
}

TXmlWriter& TXmlWriter::Open(const std::string& AName) {
  // Open indents before pushing and Close after popping, so an element's closing tag lines up with
  // its opening tag.
  Indent();
  FText += "<" + AName + ">\n";
  FOpen.push_back(AName);
  return *this;
}

TXmlWriter& TXmlWriter::Close() {
  if (FOpen.empty())
    return *this;
  const std::string Name = FOpen.back();
  FOpen.pop_back();
  Indent();
  FText += "</" + Name + ">\n";
  return *this;
}

TXmlWriter& TXmlWriter::Field(const std::string& AName, const std::string& AValue) {
  Indent();
  // Only the value is escaped; element names are written as given.
  FText += "<" + AName + ">" + XmlEscape(AValue) + "</" + AName + ">\n";
  return *this;
}

TXmlWriter& TXmlWriter::Field(const std::string& AName, std::int64_t AValue) {
  return Field(AName, std::to_string(AValue));
}

TXmlWriter& TXmlWriter::Flag(const std::string& AName, bool AValue) {
  return Field(AName, AValue ? "true" : "false");
}

std::string TXmlWriter::Text() {
  while (!FOpen.empty())
    Close();
  return FText;
}

} // namespace refserver
