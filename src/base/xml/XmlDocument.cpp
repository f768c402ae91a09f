#include "base/xml/XmlDocument.h"

#include <expat.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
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
// carriage return and printable ASCII stand for themselves, every other byte b for the character
// U+0100 + b (a letter, valid anywhere). Every value is turned back into bytes afterwards, so a
// document in GBK, Latin-1 or UTF-8 comes out exactly as it went in.
constexpr const char* kByteEncodingName = "x-launcher-bytes";
constexpr int kMappedBase = 0x100;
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

int XMLCALL ByteEncoding(void* /*data*/, const XML_Char* name, XML_Encoding* info) {
    if (std::strcmp(name, kByteEncodingName) != 0) {
        return XML_STATUS_ERROR;
    }
    for (int b = 0; b < 256; ++b) {
        const bool plain = b == '\t' || b == '\n' || b == '\r' || (b >= 0x20 && b < 0x80);
        info->map[b] = plain ? b : kMappedBase + b;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

// Expat's UTF-8 back to the document's bytes. Every character beyond ASCII that expat reports comes
// from the byte encoding (character references beyond ASCII never reach expat), so each one is a
// U+0100..U+01FF pair.
std::string ToBytes(const char* text, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xC4 && lead <= 0xC7 && i + 1 < length) {
            const int character = ((lead & 0x1F) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F);
            out += static_cast<char>(character - kMappedBase);
            ++i;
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
size_t ReadCharacterReference(std::string_view text, size_t at, uint32_t& value) {
    size_t i = at + 2;
    const bool hex = i < text.size() && text[i] == 'x';
    if (hex) {
        ++i;
    }
    const size_t digits = i;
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
    if (i == digits || i >= text.size() || text[i] != ';') {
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
        } else if (value != 0) {
            AppendUtf8(out, value);  // as bytes of the text, which the byte encoding keeps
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

// The content as expat is to read it: inside the top element, with every ampersand outside comments,
// CDATA sections and processing instructions made well-formed.
std::string PrepareContent(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 64);
    out.append("<").append(kTopName).append(">");
    size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '&') {
            at += AppendReference(out, text, at);
            continue;
        }
        if (text[at] == '<') {
            struct Section {
                std::string_view open;
                std::string_view close;
            };
            bool copied = false;
            for (const Section& section :
                 {Section{"<![CDATA[", "]]>"}, Section{"<!--", "-->"}, Section{"<?", "?>"}}) {
                if (StartsWith(text, at, section.open)) {
                    const size_t close = text.find(section.close, at + section.open.size());
                    const size_t end =
                        close == std::string_view::npos ? text.size() : close + section.close.size();
                    out.append(text.substr(at, end - at));
                    at = end;
                    copied = true;
                    break;
                }
            }
            if (copied) {
                continue;
            }
        }
        out += text[at];
        ++at;
    }
    out.append("</").append(kTopName).append(">");
    return out;
}

}  // namespace

// Turns expat's events into the document's nodes.
class CXmlTreeBuilder {
public:
    CXmlTreeBuilder(CXmlDocument& document, XML_Parser parser) : m_document(document), m_parser(parser) {
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(parser, &OnCharacters);
        XML_SetCdataSectionHandler(parser, &OnCDataStart, &OnCDataEnd);
        XML_SetCommentHandler(parser, &OnComment);
        XML_SetProcessingInstructionHandler(parser, &OnInstruction);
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
            self.m_document.m_nodes[index].attributes.emplace_back(ToBytes(attributes[i]),
                                                                   ToBytes(attributes[i + 1]));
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

    static void XMLCALL OnComment(void* data, const XML_Char* text) {
        CXmlTreeBuilder& self = Self(data);
        self.FlushText();
        self.m_document.Add(self.m_open.back(), Kind::kComment, ToBytes(text));
    }

    static void XMLCALL OnInstruction(void* data, const XML_Char* target, const XML_Char* text) {
        CXmlTreeBuilder& self = Self(data);
        self.FlushText();
        std::string value = ToBytes(target);
        if (text != nullptr && *text != '\0') {
            value += ' ';
            value += ToBytes(text);
        }
        self.m_document.Add(self.m_open.back(), Kind::kInstruction, std::move(value));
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
    std::vector<int> m_open;  // the elements open at this point, the top level first
    std::string m_text;
    bool m_tooDeep = false;
};

bool CXmlDocument::Parse(const char* data, size_t length) {
    m_nodes.clear();
    m_error.clear();
    std::string_view text(data, data == nullptr ? 0 : strnlen(data, length));
    if (StartsWith(text, 0, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    // A declaration and a document type line at the start are read past, as whole lines in angle
    // brackets.
    size_t at = SkipBlanks(text, 0);
    if (StartsWith(text, at, "<?xml") &&
        (StartsWith(text, at + 5, "?") || (at + 5 < text.size() && IsBlank(text[at + 5])))) {
        const size_t close = text.find("?>", at + 5);
        if (close == std::string_view::npos) {
            m_error = "unclosed declaration";
            return false;
        }
        at = SkipBlanks(text, close + 2);
    }
    if (StartsWith(text, at, "<!DOCTYPE")) {
        const size_t close = text.find('>', at);
        if (close == std::string_view::npos) {
            m_error = "unclosed document type";
            return false;
        }
        at = close + 1;
    }
    const std::string content = PrepareContent(text.substr(at));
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
    CXmlTreeBuilder builder(*this, parser);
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

CXmlNode CXmlNode::FirstChildElement(std::string_view name) const {
    if (m_document == nullptr) {
        return {};
    }
    for (int i = m_document->m_nodes[static_cast<size_t>(m_index)].firstChild; i >= 0;
         i = m_document->m_nodes[static_cast<size_t>(i)].next) {
        const auto& node = m_document->m_nodes[static_cast<size_t>(i)];
        if (node.kind == CXmlDocument::Kind::kElement && node.value == name) {
            return CXmlNode(m_document, i);
        }
    }
    return {};
}

CXmlNode CXmlNode::NextSiblingElement(std::string_view name) const {
    if (m_document == nullptr) {
        return {};
    }
    for (int i = m_document->m_nodes[static_cast<size_t>(m_index)].next; i >= 0;
         i = m_document->m_nodes[static_cast<size_t>(i)].next) {
        const auto& node = m_document->m_nodes[static_cast<size_t>(i)];
        if (node.kind == CXmlDocument::Kind::kElement && node.value == name) {
            return CXmlNode(m_document, i);
        }
    }
    return {};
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
