/*
 * Checks the XML text exchanged with the movie, in both directions. An incoming invoke element is
 * parsed into a list of strings, whose first value is then read as a number that names the
 * command. Outgoing reports start as comma-separated text, which is cut, split and wrapped into a
 * similar invoke element behind a report code. The start parameters are the exception: they travel
 * as one string, neither cut nor split.
 */
#include "embed/MovieCallProtocol.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using embed::ParseMovieRequest;
using Values = std::vector<std::string>;

// Pastes both parts in without escaping, so a case that needs an ampersand or angle bracket in a
// value must pass it as an entity.
std::string Invoke(const std::string& name, const std::string& strings) {
    return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + strings + "</arguments></invoke>";
}

std::string Strings(const Values& values) {
    std::string out;
    for (const std::string& value : values) {
        out += "<string>" + value + "</string>";
    }
    return out;
}

TEST(MovieRequest, ParsesTheValuesOfAJsCallClientRequest) {
    struct Case {
        const char* label;
        std::string request;
        std::optional<Values> expected;
    };
    const Values nine = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // An empty list and no list differ: a well-formed JsCallClient call without string values
    // gives an empty list, while a wrong name, a missing element or broken XML gives none. Skipped
    // empty elements leave no gap, so in "4", "", "u" the last value moves up to index 1.
    const Case cases[] = {
        {"one value", Invoke("JsCallClient", Strings({"7"})), Values{"7"}},
        {"entities decoded", Invoke("JsCallClient", "<string>6</string><string>a&amp;b &lt;c&gt;</string>"),
         Values{"6", "a&b <c>"}},
        {"nine values: the ninth dropped", Invoke("JsCallClient", Strings(nine)),
         Values(nine.begin(), nine.begin() + 8)},
        {"empty element skipped",
         Invoke("JsCallClient", "<string>4</string><string></string><string>u</string>"), Values{"4", "u"}},
        {"self-closed element skipped",
         Invoke("JsCallClient", "<string>4</string><string/><string>u</string>"), Values{"4", "u"}},
        {"other children not read", Invoke("JsCallClient", "<number>3</number><string>1</string><true/>"),
         Values{"1"}},
        {"no string element", Invoke("JsCallClient", ""), Values{}},
        {"leading blank kept", Invoke("JsCallClient", Strings({" 7"})), Values{" 7"}},
        {"wrong function name", Invoke("jsCallClient", Strings({"1"})), std::nullopt},
        {"longer function name", Invoke("JsCallClientX", Strings({"1"})), std::nullopt},
        {"no name", "<invoke><arguments><string>1</string></arguments></invoke>", std::nullopt},
        {"no arguments element", "<invoke name=\"JsCallClient\"><string>1</string></invoke>", std::nullopt},
        {"no invoke element", "<call name=\"JsCallClient\"><arguments/></call>", std::nullopt},
        {"malformed", "<invoke name=\"JsCallClient\"><arguments><string>1</arguments></invoke>",
         std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ParseMovieRequest(c.request), c.expected);
    }
}

TEST(MovieRequest, LengthLimitCountsTheBytesWithTheirTerminator) {
    const std::string head = "<invoke name=\"JsCallClient\"><arguments><string>6</string><string>";
    const std::string tail = "</string></arguments></invoke>";
    // The protocol's limit is 1024 bytes, stated here as the known answer rather than read from the
    // constant under test: 1023 bytes and the terminator fit exactly; one byte more does not.
    const size_t filler = 1023 - head.size() - tail.size();
    // The head is 65 bytes and the tail 30, so the filler is 1023 - 95 = 928 bytes.
    const std::string fits = head + std::string(filler, 'a') + tail;
    ASSERT_EQ(fits.size(), 1023u);
    ASSERT_TRUE(ParseMovieRequest(fits).has_value());
    // Index 1 is the filler; index 0 holds the command value "6" from the head.
    EXPECT_EQ((*ParseMovieRequest(fits))[1].size(), filler);
    EXPECT_FALSE(ParseMovieRequest(head + std::string(filler + 1, 'a') + tail).has_value());

    // The limit is in bytes of UTF-8, not in characters: a two-byte character pushes it over.
    const std::string wide = head + std::string(filler - 1, 'a') + "\xc3\xa9" + tail;
    // The text has as many characters as the one that fits, but 65 + 927 + 2 + 30 = 1024 bytes,
    // which leaves no room for the terminator.
    EXPECT_EQ(wide.size(), 1024u);
    EXPECT_FALSE(ParseMovieRequest(wide).has_value());
}

TEST(MovieRequest, CommandCodeIsReadTheCWay) {
    struct Case {
        const char* text;
        int code;
    };
    // Reading skips leading blanks, takes at most one sign and stops at the first character that
    // is no digit, so "10,5" gives 10 and "0x7" gives 0. Text without leading digits gives 0, the
    // same as a real zero. Values beyond the int range stop at its limits instead of wrapping.
    const Case cases[] = {
        {"7", 7},
        {"07", 7},
        {" 7", 7},
        {"\t 7", 7},
        {"7x", 7},
        {"x7", 0},
        {"", 0},
        {"+10", 10},
        {"-3", -3},
        {"- 3", 0},
        {"10,5", 10},
        {"99999999999", 2147483647},
        {"1 2", 1},
        {" ", 0},
        {"0x7", 0},
        {"--7", 0},
        {"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(embed::ReadCommandCode(c.text), c.code);
    }
}

// Markup characters and commas reach the movie exactly as given, so the result need not be
// well-formed XML.
TEST(MovieCall, InitGameParamsCarriesTheTextUnescaped) {
    EXPECT_EQ(embed::BuildInitGameParamsCall("a=1&b=<x>\"y\",z"),
              "<invoke name=\"_InitGameParams\"><arguments><string>a=1&b=<x>\"y\",z</string></arguments>"
              "</invoke>");
    // Long parameters are neither cut nor split.
    const std::string longText(500, 'p');
    EXPECT_NE(embed::BuildInitGameParamsCall(longText).find(longText), std::string::npos);
}

// The order of steps matters: the text is first cut to 63 bytes, then split at commas, then empty
// pieces are dropped and at most eight values kept.
TEST(MovieCall, ReportValuesAreCutSplitAndCounted) {
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> values;
    };
    const std::string sixtyThree(63, 'a');
    // In the case cut inside the last value, 60 letters, a comma and "bcdef" make 66 bytes. The
    // cut leaves 60 + 1 + 2, so the second value shrinks to "bc". A comma at byte 64 is already
    // gone when the splitting starts.
    const Case cases[] = {
        {"two values", "10,20", {"10", "20"}},
        {"empty pieces vanish", ",a,,b,", {"a", "b"}},
        {"only commas", ",,,", {}},
        {"empty", "", {}},
        {"eight kept", "1,2,3,4,5,6,7,8,9,10", {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"63 bytes kept whole", sixtyThree, {sixtyThree}},
        {"cut at 63 bytes", sixtyThree + "bcd", {sixtyThree}},
        {"a comma beyond the cut splits nothing", sixtyThree + ",b", {sixtyThree}},
        {"cut inside the last value", std::string(60, 'a') + ",bcdef", {std::string(60, 'a'), "bc"}},
        // 62 ASCII bytes and a two-byte character: the character does not fit and is dropped whole.
        {"no half character", std::string(62, 'a') + "\xc3\xa9", {std::string(62, 'a')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(embed::SplitReportValues(c.text), c.values);
    }
}

TEST(MovieCall, ReportsHaveTheirCodeFirst) {
    const std::string open = "<invoke name=\"ClientCallJs\"><arguments>";
    const std::string close = "</arguments></invoke>";
    EXPECT_EQ(embed::BuildPointerReport(embed::kReportRightButtonDown, 10, 20),
              open + "<string>2</string><string>10</string><string>20</string>" + close);
    // A negative x is a valid position and is reported with its sign.
    EXPECT_EQ(embed::BuildPointerReport(embed::kReportRightButtonUp, -1280, 0),
              open + "<string>3</string><string>-1280</string><string>0</string>" + close);
    // A negative y gives no report at all, so callers must be ready for an empty optional.
    EXPECT_EQ(embed::BuildPointerReport(embed::kReportRightButtonDown, 10, -5), std::nullopt);
    EXPECT_EQ(embed::BuildFunctionKeyReport(11), open + "<string>6</string><string>11</string>" + close);
    EXPECT_EQ(embed::BuildFunctionKeyReport(0), open + "<string>6</string><string>0</string>" + close);
    // With empty text the report still goes out and carries its code alone.
    EXPECT_EQ(embed::BuildReportCall(9, ""), open + "<string>9</string>" + close);
}

// The address, the outside address and the tag are joined by commas and then follow the same
// cutting and splitting as other reports. The code 5 stands outside the 63 bytes.
TEST(MovieCall, MachineInfoReportFollowsTheSourceTag) {
    const std::string open = "<invoke name=\"ClientCallJs\"><arguments><string>5</string>";
    const std::string close = "</arguments></invoke>";
    const std::string pieces = "<string>00-1a-2b-3c-4d-5e</string><string>203.0.113.7</string>";
    EXPECT_EQ(embed::BuildMachineInfoReport("00-1a-2b-3c-4d-5e", "203.0.113.7", "site"),
              open + pieces + "<string>site</string>" + close);
    // Without a source tag the movie gets two values, with commas in it more.
    EXPECT_EQ(embed::BuildMachineInfoReport("00-1a-2b-3c-4d-5e", "203.0.113.7", ""), open + pieces + close);
    EXPECT_EQ(embed::BuildMachineInfoReport("00-1a-2b-3c-4d-5e", "203.0.113.7", "a,b"),
              open + pieces + "<string>a</string><string>b</string>" + close);
    // 17 + 1 + 11 + 1 leave 33 bytes of a long tag.
    const std::string tag(40, 't');
    EXPECT_EQ(embed::BuildMachineInfoReport("00-1a-2b-3c-4d-5e", "203.0.113.7", tag),
              open + pieces + "<string>" + std::string(33, 't') + "</string>" + close);
}

}  // namespace
