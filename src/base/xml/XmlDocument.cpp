#include "base/xml/XmlDocument.h"

#include <expat.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Expat salts its hash tables against collision floods with arc4random_buf when it was built on glibc
// 2.36 or later. The programs must start on glibc 2.34, so the link sends that one call here
// (-Wl,--wrap=arc4random_buf): the kernel's randomness through getrandom (glibc 2.25). Should that fail
// for good, a salt from the clock and the process still differs from run to run.
extern "C" void __wrap_arc4random_buf(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = getrandom(bytes, size, 0);
        if (got > 0) {
            bytes += got;
            size -= static_cast<size_t>(got);
        } else if (got < 0 && errno != EINTR) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
                           (static_cast<uint64_t>(getpid()) << 12);
            for (; size > 0; --size, ++bytes) {
                mix = mix * 6364136223846793005ULL + 1442695040888963407ULL;
                *bytes = static_cast<uint8_t>(mix >> 56);
            }
        }
    }
}

namespace kolib {

namespace {

// Expat is handed the bytes under an encoding of our own that keeps every byte: tab, line feed,
// carriage return and printable ASCII stand for themselves; a byte beyond ASCII, which may be part of a
// name as TinyXML reads names, stands for the ideograph U+4E00 + b (a name character); any other
// control byte for the box-drawing character U+2500 + b (valid text, no name character). Every value is
// turned back into bytes afterwards, so a document in GBK, Latin-1 or UTF-8 comes out exactly as it
// went in.
constexpr const char* kByteEncodingName = "x-launcher-bytes";
constexpr int kHighByteBase = 0x4E00;
constexpr int kControlByteBase = 0x2500;
// The element around the whole content, so that several top-level nodes are one document to expat.
constexpr std::string_view kTopName = "launcher-top";

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool StartsWith(std::string_view text, size_t at, std::string_view prefix) {
    return at <= text.size() && text.substr(at).substr(0, prefix.size()) == prefix;
}

size_t SkipBlanks(std::string_view text, size_t at) {
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    return at;
}

// The length of the line end at `at` as TinyXML reads line ends ("\r\n", "\n\r", "\r" or "\n", each
// one line feed), or 0.
size_t LineEndLength(std::string_view text, size_t at) {
    if (at >= text.size() || (text[at] != '\r' && text[at] != '\n')) {
        return 0;
    }
    const bool pair =
        at + 1 < text.size() && (text[at + 1] == '\r' || text[at + 1] == '\n') && text[at + 1] != text[at];
    return pair ? 2 : 1;
}

// `text` with its line ends made line feeds.
std::string WithLineFeeds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const size_t lineEnd = LineEndLength(text, at);
        out += lineEnd > 0 ? '\n' : text[at];
        at += lineEnd > 0 ? lineEnd : 1;
    }
    return out;
}

int XMLCALL ByteEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
    if (std::strcmp(name, kByteEncodingName) != 0) {
        return XML_STATUS_ERROR;
    }
    for (int b = 0; b < 256; ++b) {
        if (b >= 0x80) {
            info->map[b] = kHighByteBase + b;
        } else if (b == '\t' || b == '\n' || b == '\r' || b >= 0x20) {
            info->map[b] = b;
        } else {
            info->map[b] = kControlByteBase + b;
        }
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Expat's UTF-8 back to the document's bytes. Every character beyond ASCII that expat reports comes
// from the byte encoding (character references beyond ASCII never reach expat), so each one is a
// three-byte sequence of one of its two ranges.
std::string ToBytes(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xE0 && lead < 0xF0 && i + 2 < length) {
            const int character = ((lead & 0x0F) << 12) |
                                  ((static_cast<unsigned char>(text[i + 1]) & 0x3F) << 6) |
                                  (static_cast<unsigned char>(text[i + 2]) & 0x3F);
            out += static_cast<char>(character -
                                     (character >= kHighByteBase ? kHighByteBase : kControlByteBase));
            i += 2;
        } else {
            out += static_cast<char>(lead);
        }
    }
    return out;
}

std::string ToBytes(const char* text) {
    return ToBytes(text, std::strlen(text));
}

// A character reference, "&#DIGITS;" or "&#xHEX;", at `at`: its length, or 0 when there is none.
// Values beyond 32 bits stop growing.
size_t ReadCharacterReference(std::string_view text, size_t at, uint32_t& value) {
    size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) {
        ++i;
    }
    uint64_t number = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            break;
        }
        number = std::min<uint64_t>(number * (hex ? 16 : 10) + static_cast<uint64_t>(digit), UINT32_MAX);
    }
    // No digits at all before the ";" reads as 0.
    if (i >= text.size() || text[i] != ';') {
        return 0;
    }
    value = static_cast<uint32_t>(number);
    return i + 1 - at;
}

// A referenced character as UTF-8 bytes, up to four of them as TinyXML writes it; larger values give
// nothing.
void AppendUtf8(std::string& out, uint32_t value) {
    if (value < 0x80) {
        out += static_cast<char>(value);
    } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    } else if (value < 0x200000) {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
    }
}

// One ampersand of the content at `at`, written for expat; returns the bytes it took.
size_t AppendReference(std::string& out, std::string_view text, size_t at) {
    if (StartsWith(text, at, "&#")) {
        uint32_t value = 0;
        const size_t length = ReadCharacterReference(text, at, value);
        if (length == 0) {
            out += "&amp;";
            return 1;
        }
        if ((value >= 0x20 && value < 0x80) || value == '\t' || value == '\n' || value == '\r') {
            out.append(text.substr(at, length));  // expat reads these itself (markup characters too)
        } else {
            AppendUtf8(out, value);  // as bytes of the text, which the byte encoding keeps (a zero too)
        }
        return length;
    }
    for (const std::string_view entity : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
        if (StartsWith(text, at + 1, entity)) {
            out.append(text.substr(at, 1 + entity.size()));
            return 1 + entity.size();
        }
    }
    out += "&amp;";
    return 1;
}

// The end of the tag that starts at `at` (its ">", or the end of the text), quoted attribute values
// read past.
size_t TagEnd(std::string_view text, size_t at) {
    char quote = 0;
    for (size_t i = at + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i;
        }
    }
    return text.size();
}

// The end of the name at `at` with TinyXML's name characters (any byte beyond ASCII, letters, ":" and
// "_" to start, digits, "." and "-" after); `at` when there is none.
size_t NameEnd(std::string_view text, size_t at) {
    const auto startsName = [](char c) {
        return static_cast<unsigned char>(c) >= 0x80 || std::isalpha(static_cast<unsigned char>(c)) ||
               c == ':' || c == '_';
    };
    if (at >= text.size() || !startsName(text[at])) {
        return at;
    }
    while (at < text.size() && (startsName(text[at]) || std::isdigit(static_cast<unsigned char>(text[at])) ||
                                text[at] == '.' || text[at] == '-')) {
        ++at;
    }
    return at;
}

// TinyXML's reading of a tag's attributes from `at`, just after its name: the position past the tag,
// with `empty` telling whether it ended with "/>"; npos when they are malformed or one comes twice.
size_t AttributesEnd(std::string_view text, size_t at, bool& empty) {
    std::vector<std::string_view> names;
    while (true) {
        at = SkipBlanks(text, at);
        if (at >= text.size()) {
            return std::string_view::npos;
        }
        if (text[at] == '>' || StartsWith(text, at, "/>")) {
            empty = text[at] == '/';
            return at + (empty ? 2 : 1);
        }
        const size_t nameEnd = NameEnd(text, at);
        const std::string_view name = text.substr(at, nameEnd - at);
        if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) {
            return std::string_view::npos;
        }
        names.push_back(name);
        at = SkipBlanks(text, nameEnd);
        if (at >= text.size() || text[at] != '=') {
            return std::string_view::npos;
        }
        at = SkipBlanks(text, at + 1);
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) {
            return std::string_view::npos;
        }
        const size_t close = text.find(text[at], at + 1);
        if (close == std::string_view::npos) {
            return std::string_view::npos;
        }
        at = close + 1;
    }
}

// A start or end tag, written for expat: ampersands as in text; inside an attribute value a "<" as the
// character it is, and tabs and line ends kept as they are (expat would make them blanks); a blank
// between attributes where the document has none.
void AppendTag(std::string& out, std::string_view tag) {
    char quote = 0;
    for (size_t i = 0; i < tag.size();) {
        const char c = tag[i];
        if (c == '&') {
            i += AppendReference(out, tag, i);
            continue;
        }
        const size_t lineEnd = LineEndLength(tag, i);
        if (quote != 0 && lineEnd > 0) {
            out += "&#10;";
            i += lineEnd;
            continue;
        }
        if (quote != 0 && c == '<') {
            out += "&lt;";
        } else if (quote != 0 && c == '\t') {
            out += "&#9;";
        } else if (quote == 0 && (c == '\v' || c == '\f')) {
            out += ' ';  // blanks between a tag's parts to TinyXML
        } else {
            out += c;
        }
        if (quote != 0 && c == quote) {
            quote = 0;
            // Attributes need no blank between them.
            if (i + 1 < tag.size() && !IsBlank(tag[i + 1]) && tag[i + 1] != '>' && tag[i + 1] != '/') {
                out += ' ';
            }
        } else if (quote == 0 && (c == '"' || c == '\'')) {
            quote = c;
        }
        ++i;
    }
}

// The content as expat is to read it, inside the top element, or an error text when TinyXML would
// refuse it:
// - every ampersand outside comments and CDATA sections made well-formed, a "]]>" in text and a "<" in
//   an attribute value made characters;
// - declarations ("<?...?>") only at the top level before any other node, where they are dropped;
// - comments and "<!...>" (a document type line, up to its first ">") become notes: processing
//   instructions "<?n K?>" whose text is notes[K] (a document's own instructions never reach expat);
// - line ends ("\r\n", "\n\r", "\r") made line feeds;
// - the document ends early at an end tag that closes nothing, and text at the very end that is not
//   blank makes it no document.
bool PrepareContent(std::string_view text, std::string& out, std::vector<std::string>& notes,
                    std::string& error) {
    out.clear();
    notes.clear();
    out.reserve(text.size() + 64);
    out.append("<").append(kTopName).append(">");
    int depth = 0;
    bool nodeSeen = false;        // a node other than a declaration at the top level
    bool textAtTopLevel = false;  // text that is not blank since the last markup at the top level
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '&') {
            at += AppendReference(out, text, at);
            textAtTopLevel = textAtTopLevel || depth == 0;
            continue;
        }
        if (c != '<') {
            if (const size_t lineEnd = LineEndLength(text, at); lineEnd > 0) {
                out += '\n';
                at += lineEnd;
                continue;
            }
            if (StartsWith(text, at, "]]>")) {
                out += "]]&gt;";
                at += 3;
            } else {
                out += c;
                ++at;
            }
            textAtTopLevel = textAtTopLevel || (depth == 0 && !IsBlank(c));
            continue;
        }
        nodeSeen = nodeSeen || textAtTopLevel;
        textAtTopLevel = false;
        if (StartsWith(text, at, "<?")) {
            if (depth > 0 || nodeSeen) {
                error = "declaration after the start";
                return false;
            }
            const size_t close = text.find("?>", at + 2);
            if (close == std::string_view::npos) {
                error = "unclosed declaration";
                return false;
            }
            at = close + 2;
            continue;
        }
        nodeSeen = nodeSeen || depth == 0;
        if (StartsWith(text, at, "<![CDATA[")) {
            const size_t close = text.find("]]>", at + 9);
            const size_t end = close == std::string_view::npos ? text.size() : close + 3;
            out += WithLineFeeds(text.substr(at, end - at));
            at = end;
            continue;
        }
        if (StartsWith(text, at, "<!")) {
            const bool comment = StartsWith(text, at, "<!--");
            const size_t close = comment ? text.find("-->", at + 4) : text.find('>', at);
            if (close == std::string_view::npos) {
                error = comment ? "unclosed comment" : "unclosed <!";
                return false;
            }
            const size_t start = at + (comment ? 4 : 2);
            notes.push_back(WithLineFeeds(text.substr(start, close - start)));
            out.append("<?n ").append(std::to_string(notes.size() - 1)).append("?>");
            at = close + (comment ? 3 : 1);
            continue;
        }
        // Blanks may stand between "<" and the name or "/".
        const size_t name = SkipBlanks(text, at + 1);
        if (StartsWith(text, name, "/")) {
            const size_t nameEnd = NameEnd(text, name + 1);
            bool empty = false;
            const size_t after =
                nameEnd == name + 1 ? std::string_view::npos : AttributesEnd(text, nameEnd, empty);
            if (after == std::string_view::npos) {
                error = "malformed end tag";
                return false;
            }
            if (empty) {
                // "</name .../>" is an empty element to TinyXML.
                out += '<';
                AppendTag(out, text.substr(name + 1, after - name - 1));
            } else if (depth == 0) {
                break;  // an end tag that closes nothing ends the document
            } else {
                // Attributes of an end tag are read past.
                out.append("</").append(text.substr(name + 1, nameEnd - name - 1)).append(">");
                --depth;
            }
            at = after;
            continue;
        }
        if (NameEnd(text, name) == name) {
            error = "malformed tag";
            return false;
        }
        const size_t end = std::min(TagEnd(text, at), text.size() - 1);
        out += '<';
        if (name <= end) {
            AppendTag(out, text.substr(name, end + 1 - name));
        }
        if (text[end] == '>' && text[end - 1] != '/') {
            ++depth;
        }
        at = end + 1;
    }
    if (textAtTopLevel) {
        error = "text after the last element";
        return false;
    }
    out.append("</").append(kTopName).append(">");
    return true;
}

}  // namespace

// Turns expat's events into the document's nodes.
class CXmlTreeBuilder {
public:
    CXmlTreeBuilder(CXmlDocument& document, XML_Parser parser, const std::vector<std::string>& notes)
        : m_document(document), m_parser(parser), m_notes(notes) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser, &OnCharacters);
        XML_SetCdataSectionHandler(parser, &OnCDataStart, &OnCDataEnd);
        XML_SetProcessingInstructionHandler(parser, &OnNote);
    }

    bool TooDeep() const { return m_tooDeep; }

private:
    using Kind = CXmlDocument::Kind;

    static CXmlTreeBuilder& Self(void* data) { return *static_cast<CXmlTreeBuilder*>(data); }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes) {
        CXmlTreeBuilder& self = Self(data);
        if (self.m_open.empty()) {
            self.m_open.push_back(0);  // the top element: the document's top level
            return;
        }
        self.FlushText();
        if (self.m_open.size() > static_cast<size_t>(CXmlDocument::kMaxDepth)) {
            self.m_tooDeep = true;
            XML_StopParser(self.m_parser, XML_FALSE);
            return;
        }
        const int index = self.m_document.Add(self.m_open.back(), Kind::kElement, ToBytes(name));
        for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            std::string value = ToBytes(attributes[i + 1]);
            value.resize(std::strlen(value.c_str()));
            self.m_document.m_nodes[index].attributes.emplace_back(ToBytes(attributes[i]), std::move(value));
        }
        self.m_open.push_back(index);
    }

    static void XMLCALL OnEnd(void* data, const XML_Char* /*name*/) {
        CXmlTreeBuilder& self = Self(data);
        self.FlushText();
        self.m_open.pop_back();
    }

    static void XMLCALL OnCharacters(void* data, const XML_Char* text, int length) {
        Self(data).m_text += ToBytes(text, static_cast<size_t>(length));
    }

    static void XMLCALL OnCDataStart(void* data) { Self(data).FlushText(); }

    // A CDATA section is a node even when it is empty or blank.
    static void XMLCALL OnCDataEnd(void* data) {
        CXmlTreeBuilder& self = Self(data);
        self.m_document.Add(self.m_open.back(), Kind::kCData, std::move(self.m_text));
        self.m_text.clear();
    }

    // A comment or "<!...>" of the document, left as a note by the preparation.
    static void XMLCALL OnNote(void* data, const XML_Char* /*target*/, const XML_Char* text) {
        CXmlTreeBuilder& self = Self(data);
        self.FlushText();
        const size_t index = std::strtoul(text, nullptr, 10);
        self.m_document.Add(self.m_open.back(), Kind::kComment,
                            index < self.m_notes.size() ? self.m_notes[index] : "");
    }

    // Character data collected so far becomes a node unless it is nothing but blanks.
    void FlushText() {
        bool blank = true;
        for (const char c : m_text) {
            blank = blank && IsBlank(c);
        }
        if (!blank) {
            m_document.Add(m_open.back(), Kind::kText, std::move(m_text));
        }
        m_text.clear();
    }

    CXmlDocument& m_document;
    XML_Parser m_parser;
    const std::vector<std::string>& m_notes;
    std::vector<int> m_open;  // the elements open at this point, the top level first
    std::string m_text;
    bool m_tooDeep = false;
};

bool CXmlDocument::Parse(const char* data, size_t length) {
    m_nodes.clear();
    m_error.clear();
    std::string_view text(data, data == nullptr ? 0 : strnlen(data, length));
    // Blanks, then a UTF-8 byte-order mark; nothing at all after them is no document.
    size_t start = SkipBlanks(text, 0);
    if (StartsWith(text, start, "\xEF\xBB\xBF")) {
        start += 3;
    }
    if (start == text.size()) {
        m_error = "empty document";
        return false;
    }
    text.remove_prefix(start);
    std::string content;
    std::vector<std::string> notes;
    if (!PrepareContent(text, content, notes, m_error)) {
        return false;
    }
    if (content.size() > static_cast<size_t>(INT_MAX)) {
        m_error = "document too large";
        return false;
    }

    XML_Parser parser = XML_ParserCreate(kByteEncodingName);
    if (parser == nullptr) {
        m_error = "out of memory";
        return false;
    }
    XML_SetUnknownEncodingHandler(parser, &ByteEncoding, nullptr);
    Add(-1, Kind::kTop, std::string());
    CXmlTreeBuilder builder(*this, parser, notes);
    const bool parsed =
        XML_Parse(parser, content.data(), static_cast<int>(content.size()), XML_TRUE) == XML_STATUS_OK;
    if (!parsed) {
        m_error = builder.TooDeep() ? "elements nested too deep"
                                    : std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                                          std::to_string(XML_GetCurrentLineNumber(parser));
        m_nodes.clear();
    }
    XML_ParserFree(parser);
    return parsed;
}

CXmlNode CXmlDocument::Top() const {
    return m_nodes.empty() ? CXmlNode() : CXmlNode(this, 0);
}

int CXmlDocument::Add(int parent, Kind kind, std::string value) {
    // A value ends at a zero, which only a reference "&#0;" can bring.
    value.resize(std::strlen(value.c_str()));
    const int index = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{kind, std::move(value), {}, -1, -1, -1});
    if (parent >= 0) {
        Node& owner = m_nodes[static_cast<size_t>(parent)];
        if (owner.lastChild < 0) {
            owner.firstChild = index;
        } else {
            m_nodes[static_cast<size_t>(owner.lastChild)].next = index;
        }
        owner.lastChild = index;
    }
    return index;
}

CXmlNode CXmlNode::FirstChild() const {
    if (m_document == nullptr) {
        return {};
    }
    const int child = m_document->m_nodes[static_cast<size_t>(m_index)].firstChild;
    return child < 0 ? CXmlNode() : CXmlNode(m_document, child);
}

CXmlNode CXmlNode::ElementFrom(int index, std::string_view name, bool anyName) const {
    for (int i = index; i >= 0; i = m_document->m_nodes[static_cast<size_t>(i)].next) {
        const auto& node = m_document->m_nodes[static_cast<size_t>(i)];
        if (node.kind == CXmlDocument::Kind::kElement && (anyName || node.value == name)) {
            return CXmlNode(m_document, i);
        }
    }
    return {};
}

CXmlNode CXmlNode::FirstChildElement(std::string_view name) const {
    return m_document == nullptr
               ? CXmlNode()
               : ElementFrom(m_document->m_nodes[static_cast<size_t>(m_index)].firstChild, name, false);
}

CXmlNode CXmlNode::NextSiblingElement(std::string_view name) const {
    return m_document == nullptr
               ? CXmlNode()
               : ElementFrom(m_document->m_nodes[static_cast<size_t>(m_index)].next, name, false);
}

CXmlNode CXmlNode::FirstChildElement() const {
    return m_document == nullptr
               ? CXmlNode()
               : ElementFrom(m_document->m_nodes[static_cast<size_t>(m_index)].firstChild, {}, true);
}

CXmlNode CXmlNode::NextSiblingElement() const {
    return m_document == nullptr
               ? CXmlNode()
               : ElementFrom(m_document->m_nodes[static_cast<size_t>(m_index)].next, {}, true);
}

bool CXmlNode::IsText() const {
    if (m_document == nullptr) {
        return false;
    }
    const CXmlDocument::Kind kind = m_document->m_nodes[static_cast<size_t>(m_index)].kind;
    return kind == CXmlDocument::Kind::kText || kind == CXmlDocument::Kind::kCData;
}

const std::string& CXmlNode::Value() const {
    static const std::string kNone;
    return m_document == nullptr ? kNone : m_document->m_nodes[static_cast<size_t>(m_index)].value;
}

const std::string* CXmlNode::Attribute(std::string_view name) const {
    if (m_document == nullptr) {
        return nullptr;
    }
    for (const auto& [key, value] : m_document->m_nodes[static_cast<size_t>(m_index)].attributes) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

}  // namespace kolib
