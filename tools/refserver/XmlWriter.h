#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace refserver {

// Element text as the canteen service writes it: the five named entities, and a carriage
// return as "&#xD;" (what the terminals expect from this service in public messages).
std::string XmlEscape(const std::string& AText);

// Builds one answer document. Data travels only in element text, one field per element,
// never with white space around a value (the terminal reads a field's text as sent).
class TXmlWriter {
public:
  explicit TXmlWriter(const std::string& ARoot);

  TXmlWriter& Open(const std::string& AName);
  TXmlWriter& Close();
  TXmlWriter& Field(const std::string& AName, const std::string& AValue);
  TXmlWriter& Field(const std::string& AName, const char* AValue) {
    return Field(AName, std::string(AValue));
  }
  TXmlWriter& Field(const std::string& AName, std::int64_t AValue);
  TXmlWriter& Field(const std::string& AName, int AValue) {
    return Field(AName, static_cast<std::int64_t>(AValue));
  }
  TXmlWriter& Flag(const std::string& AName, bool AValue);

  // The finished document; closes what is still open.
  std::string Text();

private:
  void Indent();

  std::string FText;
  std::vector<std::string> FOpen;
};

} // namespace refserver
