/*
 * Wraps pugixml for the service's documents. ParseRESTXml loads the text as UTF-8 with entity and
 * end-of-line processing left off. FieldText finds a record's field through ChildElement and
 * decodes only the five named entities, and only in ordinary text, through DecodeNamedEntities;
 * CDATA passes through as written. Element names are compared without regard to case unless the
 * caller asks otherwise.
 */
#include "server/RESTXml.h"

#include <cstring>
#include <strings.h>

bool ParseRESTXml(const QString& AText, pugi::xml_document& ADocument, QString& AError) {
  // Escapes and line ends are left alone so a field's text is what was sent.
  const unsigned options = pugi::parse_cdata | pugi::parse_wconv_attribute;
  const QByteArray utf8 = AText.toUtf8();
  const pugi::xml_parse_result result = ADocument.load_buffer(
      utf8.constData(), static_cast<size_t>(utf8.size()), options, pugi::encoding_utf8);
  // Empty or comment-only text yields status_no_document_element; it is accepted and the document
  // is reset to empty.
  if (result || result.status == pugi::status_no_document_element) {
    if (!result)
      ADocument.reset();
    return true;
  }
  ADocument.reset();
  // Yields, for example, "<parser description> at offset 17", the offset counting bytes of the
  // UTF-8 buffer.
  AError = QStringLiteral("%1 at offset %2")
               .arg(QString::fromUtf8(result.description()))
               .arg(result.offset);
  return false;
}

bool SameName(const char* AName, const char* AExpected) {
  // strcasecmp folds ASCII letters only.
  return strcasecmp(AName, AExpected) == 0;
}

QString NodeName(const pugi::xml_node& ANode) {
  return QString::fromUtf8(ANode.name());
}

pugi::xml_node ChildElement(const pugi::xml_node& AParent, const char* AName, bool ACaseSensitive) {
  for (pugi::xml_node child = AParent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element)
      continue;
    if (ACaseSensitive ? std::strcmp(child.name(), AName) == 0 : SameName(child.name(), AName))
      return child;
  }
  return {};
}

QString FieldText(const pugi::xml_node& ARecord, const char* AName, bool ACaseSensitive) {
  const pugi::xml_node field = ChildElement(ARecord, AName, ACaseSensitive);
  QString text;
  for (pugi::xml_node part = field.first_child(); part; part = part.next_sibling()) {
    if (part.type() == pugi::node_pcdata)
      text += DecodeNamedEntities(QString::fromUtf8(part.value()));
    else if (part.type() == pugi::node_cdata)
      text += QString::fromUtf8(part.value());
  }
  // Text with any non-blank character is returned whole, surrounding blanks included; only
  // all-blank text becomes empty.
  for (const QChar c : text)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
      return text;
  return {};
}

QString DecodeNamedEntities(const QString& AText) {
  if (!AText.contains(u'&'))
    return AText;
  static const struct {
    QLatin1String Entity;
    QChar Character;
  } entities[] = {{QLatin1String("&lt;"), u'<'},
                  {QLatin1String("&gt;"), u'>'},
                  {QLatin1String("&quot;"), u'"'},
                  {QLatin1String("&apos;"), u'\''},
                  {QLatin1String("&amp;"), u'&'}};
  QString result;
  result.reserve(AText.size());
  // Single pass: "&amp;lt;" becomes "&lt;" and is not decoded again, while "&#xD;" and "&x" stay
  // as written.
  for (qsizetype i = 0; i < AText.size();) {
    bool replaced = false;
    if (AText[i] == u'&') {
      for (const auto& e : entities) {
        if (QStringView(AText).mid(i).startsWith(e.Entity)) {
          result += e.Character;
          i += e.Entity.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced)
      result += AText[i++];
  }
  return result;
}
