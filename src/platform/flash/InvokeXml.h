#pragma once

#include <string>
#include <vector>

#include "platform/flash/FlashValue.h"

namespace platform::flash {

// The Flash control's XML form of an external call:
//   <invoke name="NAME" returntype="xml"><arguments>...</arguments></invoke>
// with each argument as <string>text</string>, <number>n</number>, <true/>, <false/>, <null/>,
// <undefined/>, <array><property id="0">...</property></array> or
// <object><property id="key">...</property></object>.

// Writes a movie's call as the control does: every text XML-escaped.
std::string BuildInvokeXml(const std::string& name, const std::vector<FlashValue>& arguments);

// A host-to-movie call read from the host's invoke XML.
struct InvokeRequest {
    std::string name;
    std::vector<FlashValue> arguments;
};

// Reads a host's request leniently. The client writes its arguments without escaping them ("a=1&b=2",
// "<", quotes), so this is no XML parser: the name is the text between the first two double quotes
// after "<invoke", each <string> argument is every byte up to the next "</string>", delivered as it
// stands, and entities are not decoded. <number>, <true/>, <false/>, <null/> and <undefined/>
// arguments are read too. Answers false when there is no name.
bool ReadInvokeRequest(const std::string& xml, InvokeRequest& request);

// Escapes &, <, >, " and ' for XML text and attribute values.
std::string XmlEscape(const std::string& text);

}  // namespace platform::flash
