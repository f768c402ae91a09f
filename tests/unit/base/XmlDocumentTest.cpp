/*
 * Pins down how leniently the XML parser treats odd input and where it still refuses. Most checks
 * are rows of one table, each parsed by a fresh document and reduced to a single optional string.
 * The other tests walk a parsed tree by name and probe the nesting limit. Nodes act as handles
 * that may be empty: a failed lookup gives an empty node, which can be asked further without a
 * check, so whole chains of calls are written in one line.
 */
#include "base/xml/XmlDocument.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kolib::CXmlDocument;
using kolib::CXmlNode;

// The text of the first child of the first top-level element "a", or none when parsing fails or the
// element has no child.
std::optional<std::string> TextOfA(const std::string& document) {
    CXmlDocument xml;
    if (!xml.Parse(document.data(), document.size())) {
        return std::nullopt;
    }
    // No check is needed between the steps: when there is no "a", the empty node it yields answers
    // FirstChild with another empty node.
    const CXmlNode child = xml.Top().FirstChildElement("a").FirstChild();
    // The node is tested, not its text, so an empty CDATA section gives "" while an element
    // without children gives none.
    return child ? std::optional<std::string>(child.Value()) : std::nullopt;
}

TEST(XmlDocument, ReadsTextTheLenientWay) {
    struct Case {
        const char* label;
        std::string document;
        std::optional<std::string> text;
    };
    // A row expecting none does not tell a refused document from an "a" without a child, since
    // TextOfA folds both into one answer. The zero-byte row passes its length, 8 + 1 + 3 = 12,
    // because a string built from the bare literal would end at the zero byte and lose the junk
    // behind it. An empty reference "&#;" counts as zero and so cuts the value just as "&#0;"
    // does.
    const Case cases[] = {
        {"plain", "<a>x</a>", "x"},
        {"GBK bytes kept", "<a>\xd6\xd0\xce\xc4</a>", "\xd6\xd0\xce\xc4"},
        {"declared encoding not converted", "<?xml version=\"1.0\" encoding=\"gb2312\"?><a>\xd6\xd0</a>",
         "\xd6\xd0"},
        {"UTF-8 kept", "<a>caf\xc3\xa9</a>", "caf\xc3\xa9"},
        {"Latin-1 byte kept", "<a>caf\xe9</a>", "caf\xe9"},
        {"control byte kept", "<a>x\x01y</a>", "x\x01y"},
        {"predefined entities", "<a>&lt;&amp;&gt;&quot;&apos;</a>", "<&>\"'"},
        {"character references as UTF-8", "<a>&#233;&#x4E2D;&#60;&#x1F600;</a>",
         "\xc3\xa9\xe4\xb8\xad<\xf0\x9f\x98\x80"},
        {"bare ampersands", "<a>uid=1&k=2&</a>", "uid=1&k=2&"},
        {"unknown entity", "<a>&nbsp;x</a>", "&nbsp;x"},
        {"broken character references, then an empty one (zero)", "<a>&#zz;&#12 ;&#;z</a>", "&#zz;&#12 ;"},
        {"CDATA as it stands", "<a><![CDATA[a&amp;b<c>]]></a>", "a&amp;b<c>"},
        {"empty CDATA is a node", "<a><![CDATA[]]></a>", ""},
        {"blanks alone are no node", "<a> \n\t </a>", std::nullopt},
        {"blanks around text kept", "<a> x </a>", " x "},
        {"line ends made line feeds", "<a>x\r\ny\rz\n\rw</a>", "x\ny\nz\nw"},
        {"ampersand after a decoded entity", "<a>a=1&amp;b=2&c=3</a>", "a=1&b=2&c=3"},
        {"]]> in text", "<a>x]]>y</a>", "x]]>y"},
        {"zero reference ends the value", "<a>x&#0;y</a>", "x"},
        {"comment", "<a><!--c&d--></a>", "c&d"},
        {"element's name", "<a> <b>x</b></a>", "b"},
        {"document type line as a comment", "<a><!DOCTYPE x></a>", "DOCTYPE x"},
        {"comment with double hyphens", "<a><!-- x -- y --></a>", " x -- y "},
        {"byte-order mark and declaration", "\xef\xbb\xbf  <?xml version=\"1.0\"?>\n<a>x</a>", "x"},
        {"document type line", "<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a>x</a>", "x"},
        {"several top-level nodes", "text<b/><a>x</a><a>y</a>", "x"},
        {"zero byte ends the document", std::string("<a>x</a>\0<<<", 12), "x"},
        {"unclosed element", "<a>x", std::nullopt},
        {"crossed elements", "<a><b>x</a></b>", std::nullopt},
        {"duplicate attribute", "<a n=\"1\" n=\"2\">x</a>", std::nullopt},
        {"attributes without a blank between them", "<a n=\"1\"m='<\t'>x</a>", "x"},
        {"unquoted attribute", "<a n=1>x</a>", std::nullopt},
        {"unclosed declaration", "<?xml version=\"1.0\"<a>x</a>", std::nullopt},
        {"declaration in the middle", "<a>x</a><?xml version=\"1.0\"?>", std::nullopt},
        {"instruction inside an element", "<a><?job run?>x</a>", std::nullopt},
        {"blanks alone", " \n\t", std::nullopt},
        {"end tag that closes nothing ends the document", "<a>x</a></b>junk<<<", "x"},
        {"malformed end tag that closes nothing", "<a>x</a></>", std::nullopt},
        {"end tag written as an empty element", "<a></b/>x</a>", "b"},
        {"blanks inside tags", "< a\fn='1'\v>x</a >", "x"},
        {"text after the last element", "<a>x</a>y", std::nullopt},
        {"no name", "<a>x</a><!--c--><1/>", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(TextOfA(c.document), c.text);
    }
}

TEST(XmlDocument, FindsElementsAndAttributesByExactName) {
    // Raw bytes above 0x7F appear both in a value and in an attribute name, so neither may depend
    // on the input being valid UTF-8.
    const std::string document =
        "<top n=\"caf\xe9 &amp; &#233;\" m='2'\tl=\"a\tb\nc\" "
        "\xe9\x81='3'><x>1</x><X>2</X><x>3</x><y>4</y><x/></top><top/>";
    CXmlDocument xml;
    ASSERT_TRUE(xml.Parse(document.data(), document.size())) << xml.Error();
    const CXmlNode top = xml.Top().FirstChildElement("top");
    ASSERT_TRUE(top);
    ASSERT_NE(top.Attribute("n"), nullptr);
    // The raw byte E9 stays a single byte, while the reference &#233; for the same letter becomes
    // the two UTF-8 bytes C3 A9.
    EXPECT_EQ(*top.Attribute("n"), "caf\xe9 & \xc3\xa9");
    EXPECT_EQ(*top.Attribute("m"), "2");
    ASSERT_NE(top.Attribute("l"), nullptr);
    EXPECT_EQ(*top.Attribute("l"), "a\tb\nc");  // tabs and line ends kept, not made blanks
    ASSERT_NE(top.Attribute("\xe9\x81"), nullptr);
    EXPECT_EQ(*top.Attribute("\xe9\x81"), "3");
    EXPECT_EQ(top.Attribute("N"), nullptr);

    std::string walked;
    // The walk must pass over "X", whose case differs, and "y", then reach the last x, which has
    // no child and adds "-": 1, 3 and - give "13-".
    for (CXmlNode x = top.FirstChildElement("x"); x; x = x.NextSiblingElement("x")) {
        walked += x.FirstChild() ? x.FirstChild().Value() : "-";
    }
    EXPECT_EQ(walked, "13-");
    EXPECT_TRUE(top.FirstChildElement("x").FirstChild().IsText());
    EXPECT_FALSE(top.FirstChild().IsText());
    EXPECT_FALSE(top.FirstChildElement("z"));
    // Two lookups are made on nodes that are already empty; each must answer with an empty node
    // again.
    EXPECT_FALSE(top.FirstChildElement("z").FirstChild().FirstChildElement("x"));
    EXPECT_EQ(top.FirstChildElement("z").Value(), "");
}

TEST(XmlDocument, NestingIsLimited) {
    const auto nested = [](int depth) {
        std::string document;
        for (int i = 0; i < depth; ++i) {
            document += "<a>";
        }
        for (int i = 0; i < depth; ++i) {
            document += "</a>";
        }
        return document;
    };
    CXmlDocument xml;
    // The limit itself is still allowed and one level more is refused, so both sides of the
    // boundary are held.
    const std::string deepest = nested(CXmlDocument::kMaxDepth);
    EXPECT_TRUE(xml.Parse(deepest.data(), deepest.size())) << xml.Error();
    const std::string tooDeep = nested(CXmlDocument::kMaxDepth + 1);
    EXPECT_FALSE(xml.Parse(tooDeep.data(), tooDeep.size()));
    EXPECT_EQ(xml.Error(), "elements nested too deep");
    // The same object held the tree of the deepest allowed document before; a failed parse must
    // not leave that tree reachable.
    EXPECT_FALSE(xml.Top());
}

}  // namespace
