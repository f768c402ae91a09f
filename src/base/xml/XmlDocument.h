#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kolib {

class CXmlDocument;

// One node of a parsed document: a light reference that stays valid while its document lives and is
// not parsed again. A default node is empty (false); asking an empty node gives empty nodes.
class CXmlNode {
public:
    CXmlNode() = default;

    explicit operator bool() const { return m_document != nullptr; }

    // The first child node. Runs of blanks between nodes are not nodes (a child that is nothing but
    // blanks does not exist).
    CXmlNode FirstChild() const;
    // The first child element with exactly this name, and the next sibling element with it; without a
    // name, the first or next element of any name.
    CXmlNode FirstChildElement(std::string_view name) const;
    CXmlNode NextSiblingElement(std::string_view name) const;
    CXmlNode FirstChildElement() const;
    CXmlNode NextSiblingElement() const;

    // Character data or a CDATA section.
    bool IsText() const;
    // An element's name; the text of character data, a CDATA section or a comment (a document type
    // line is a comment holding what stands between "<!" and ">"). Empty for an empty node.
    const std::string& Value() const;
    // The value of the attribute with exactly this name, or null.
    const std::string* Attribute(std::string_view name) const;

private:
    friend class CXmlDocument;
    CXmlNode(const CXmlDocument* document, int index) : m_document(document), m_index(index) {}

    // The first element from node `index` on along the siblings, with this name unless `anyName`.
    CXmlNode ElementFrom(int index, std::string_view name, bool anyName) const;

    const CXmlDocument* m_document = nullptr;
    int m_index = -1;
};

// An XML document read the lenient way the game's servers and movies have always been read (the way
// TinyXML reads), on top of expat:
// - bytes are text as they stand: no encoding is assumed or converted, the declaration's encoding is
//   ignored, and a value holds exactly the bytes of the document (a character reference gives UTF-8);
// - an ampersand that does not start one of the five predefined entities or a character reference is
//   an ampersand;
// - any number of nodes may stand at the top level, after an optional byte-order mark and declarations
//   ("<?...?>", only there); "<!...>" is a node like a comment; an end tag that closes nothing ends the
//   document, text after the last element that is not blank fails it;
// - a "]]>" in text and a "<" in an attribute value are characters;
// - reading stops at a zero byte; elements nest at most kMaxDepth deep.
// Everything else must be well-formed: unclosed or crossed elements, bad attributes and the like make
// the whole document fail, and so does a document of nothing but blanks.
class CXmlDocument {
public:
    static constexpr int kMaxDepth = 100;

    // Reads `length` bytes; false (and an error text) when they are not a document.
    bool Parse(const char* data, size_t length);

    // The top level: its children are the document's top-level nodes. Empty when parsing failed.
    CXmlNode Top() const;
    const std::string& Error() const { return m_error; }

private:
    friend class CXmlNode;
    friend class CXmlTreeBuilder;

    enum class Kind { kTop, kElement, kText, kCData, kComment };
    struct Node {
        Kind kind;
        std::string value;
        std::vector<std::pair<std::string, std::string>> attributes;
        int firstChild = -1;
        int lastChild = -1;
        int next = -1;
    };

    int Add(int parent, Kind kind, std::string value);

    std::vector<Node> m_nodes;
    std::string m_error;
};

}  // namespace kolib
