#pragma once

#include <QString>

#include <pugixml.hpp>

// Reading the server's XML documents. Field texts reach the record handlers exactly as the
// server wrote them: line ends untouched and numeric character references ("&#xD;") left
// as written; only the five named entities are decoded.

// Parses AText. A text without any element is no error: the document simply has no root.
// False with AError set when the text is not well-formed.
bool ParseRESTXml(const QString& AText, pugi::xml_document& ADocument, QString& AError);

// Element names of the canteen service are compared without regard to case.
bool SameName(const char* AName, const char* AExpected);
QString NodeName(const pugi::xml_node& ANode);

// The first child element called AName, or an empty node.
pugi::xml_node ChildElement(const pugi::xml_node& AParent, const char* AName,
                            bool ACaseSensitive = false);

// The text of the first child element called AName; empty when there is none or when it
// holds nothing but blanks, tabs and line ends.
QString FieldText(const pugi::xml_node& ARecord, const char* AName, bool ACaseSensitive = false);

// Replaces &lt; &gt; &quot; &apos; &amp; in one pass; every other '&' stays as it is.
QString DecodeNamedEntities(const QString& AText);
