/*
 * Writes external calls as the control's XML and reads the host's calls back from it. Writing
 * walks each argument recursively and escapes all text on the way out. Reading is a forward scan
 * over the raw text with one position, which moves past a recognised argument as a whole and past
 * anything else byte by byte. The two directions are not mirror images: the reader leaves entities
 * undecoded.
 */
#include "platform/flash/InvokeXml.h"

#include <cstdlib>

namespace platform::flash {

namespace {

// Appends one value to the output, calling itself for the members of arrays and objects. Members
// are held by value, so a value cannot contain itself and the recursion ends. A Kind without a
// case here would write nothing, so a new one needs its own.
void AppendValue(std::string& out, const FlashValue& value) {
    using Kind = FlashValue::Kind;
    switch (value.kind) {
        case Kind::kString:
            out += "<string>" + XmlEscape(value.text) + "</string>";
            break;
        case Kind::kNumber:
            out += "<number>" + NumberText(value.number) + "</number>";
            break;
        case Kind::kTrue:
            out += "<true/>";
            break;
        case Kind::kFalse:
            out += "<false/>";
            break;
        case Kind::kNull:
            out += "<null/>";
            break;
        case Kind::kUndefined:
            out += "<undefined/>";
            break;
        case Kind::kArray:
        case Kind::kObject:
            out += value.kind == Kind::kArray ? "<array>" : "<object>";
            for (const auto& [id, member] : value.members) {
                // The id is the member's stored name, for arrays as well; indices are not counted
                // here, so whoever builds an array must fill them in.
                out += "<property id=\"" + XmlEscape(id) + "\">";
                AppendValue(out, member);
                out += "</property>";
            }
            out += value.kind == Kind::kArray ? "</array>" : "</object>";
            break;
    }
}

// Compares in place without copying. Near the end of the text fewer characters are compared, which
// makes them unequal to the prefix; the position must not lie beyond the end, or compare throws.
bool StartsWithAt(const std::string& text, size_t at, const char* prefix) {
    return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
    std::string out;
    // A lower bound only: each escaped character makes the result longer.
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                // Each input character is looked at once, so the ampersands of the entities
                // written here are not escaped again. Text that already holds an entity has its
                // ampersand escaped like any other.
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string BuildInvokeXml(const std::string& name, const std::vector<FlashValue>& arguments) {
    std::string out = "<invoke name=\"" + XmlEscape(name) + "\" returntype=\"xml\"><arguments>";
    for (const FlashValue& argument : arguments) {
        AppendValue(out, argument);
    }
    out += "</arguments></invoke>";
    return out;
}

bool ReadInvokeRequest(const std::string& xml, InvokeRequest& request) {
    // Clears what an earlier call left, so a false answer comes with an empty name and no
    // arguments.
    request = {};
    const size_t invoke = xml.find("<invoke");
    if (invoke == std::string::npos) {
        return false;
    }
    const size_t open = xml.find('"', invoke);
    const size_t close = open == std::string::npos ? std::string::npos : xml.find('"', open + 1);
    // An empty pair of quotes counts as no name.
    if (close == std::string::npos || close == open + 1) {
        return false;
    }
    request.name = xml.substr(open + 1, close - open - 1);

    // The search starts after the name, so a name containing this tag does not count. A call
    // without arguments is still a valid request.
    const size_t arguments = xml.find("<arguments>", close);
    if (arguments == std::string::npos) {
        return true;
    }
    // The arguments end at the last "</arguments>"; a string argument may itself contain that text.
    size_t end = xml.rfind("</arguments>");
    // Without a closing tag after the opening one, the arguments run to the end of the text.
    if (end == std::string::npos || end < arguments) {
        end = xml.size();
    }
    size_t at = arguments + std::char_traits<char>::length("<arguments>");
    while (at < end) {
        if (StartsWithAt(xml, at, "<string>")) {
            const size_t from = at + std::char_traits<char>::length("<string>");
            size_t to = xml.find("</string>", from);
            if (to == std::string::npos || to > end) {
                to = end;  // an unterminated last string runs to the end of the arguments
            }
            request.arguments.push_back(FlashValue::String(xml.substr(from, to - from)));
            // The limit matters for an unterminated string, where adding the tag's length to the
            // end would overshoot it.
            at = std::min(end, to + std::char_traits<char>::length("</string>"));
        } else if (StartsWithAt(xml, at, "<string/>")) {
            request.arguments.push_back(FlashValue::String(""));
            at += std::char_traits<char>::length("<string/>");
        } else if (StartsWithAt(xml, at, "<number>")) {
            const size_t from = at + std::char_traits<char>::length("<number>");
            const size_t to = xml.find("</number>", from);
            // An unterminated number ends the reading, but the arguments gathered so far are kept
            // and the call still succeeds.
            if (to == std::string::npos || to > end) {
                break;
            }
            // strtod reads as far as the text makes sense, so "12px" gives 12 and "px" gives 0; it
            // also accepts the "NaN" and "Infinity" that NumberText writes.
            request.arguments.push_back(
                FlashValue::Number(std::strtod(xml.substr(from, to - from).c_str(), nullptr)));
            at = to + std::char_traits<char>::length("</number>");
        } else if (StartsWithAt(xml, at, "<true/>")) {
            request.arguments.push_back(FlashValue::Boolean(true));
            at += std::char_traits<char>::length("<true/>");
        } else if (StartsWithAt(xml, at, "<false/>")) {
            request.arguments.push_back(FlashValue::Boolean(false));
            at += std::char_traits<char>::length("<false/>");
        } else if (StartsWithAt(xml, at, "<null/>")) {
            request.arguments.push_back(FlashValue::Of(FlashValue::Kind::kNull));
            at += std::char_traits<char>::length("<null/>");
        } else if (StartsWithAt(xml, at, "<undefined/>")) {
            request.arguments.push_back(FlashValue::Of(FlashValue::Kind::kUndefined));
            at += std::char_traits<char>::length("<undefined/>");
        } else {
            // Advancing by a single byte lets the next known tag be found wherever it starts.
            ++at;  // white space or anything this reader does not know
        }
    }
    return true;
}

}  // namespace platform::flash
