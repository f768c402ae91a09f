/*
 * Drives the routines that build the parameter request's address, apply its XML answer, store the
 * CDN address and read the checksum file. A recording host turns its calls into lines of text and
 * message boxes are captured, so the tests compare exact wording and order. Tables that need a
 * host make a new one for each case, because recorded calls would otherwise add up.
 */
#include "prepare/GameParams.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

#include "RecordingHost.h"
#include "support/TestSupport.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::CCapturingMessageBox;
using testing_support::CRecordingHost;

TEST(BuildParamUrlTest, AddsThePortBeforeTheClientVersion) {
    struct Case {
        const char* gameUrl;
        int port;
        const char* expected;
    };
    // The first added parameter follows a question mark unless the address already has a query:
    // sid=7 with port 80 gives sid=7&connectPort=80. Ports 0 and -1 add no connectPort.
    const Case cases[] = {
        {"http://g.example/play", 0, "http://g.example/play?clientversionz=2"},
        {"http://g.example/play", 8123, "http://g.example/play?connectPort=8123&clientversionz=2"},
        {"http://g.example/play?sid=7", 0, "http://g.example/play?sid=7&clientversionz=2"},
        {"http://g.example/play?sid=7", 80, "http://g.example/play?sid=7&connectPort=80&clientversionz=2"},
        {"http://g.example/play", -1, "http://g.example/play?clientversionz=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.gameUrl) + " port " + std::to_string(c.port));
        EXPECT_EQ(prepare::BuildParamUrl(c.gameUrl, c.port), c.expected);
    }
}

// Returns a copy of all the host has recorded so far, so a reused host would bring back earlier
// calls too.
std::vector<std::string> Apply(CRecordingHost& host, const std::string& body) {
    prepare::ApplyGameParams(host, reinterpret_cast<const uint8_t*>(body.data()), body.size(), "hashkey.txt");
    return host.calls;
}

TEST(ApplyGameParamsTest, CompleteAnswerSubmitsNoticeStoresValuesAndAsksForTheChecksumFile) {
    CCapturingMessageBox box;
    CRecordingHost host;
    // Entity and CDATA text must both arrive with a plain ampersand, and the extra element is
    // ignored. The CDN address lacks its final slash here, so the one in the recorded lines was
    // added on the way.
    const std::string body =
        "<?xml version=\"1.0\"?><root a=\"1\"><other>x</other><flashVars>uid=1&amp;k=2</flashVars>"
        "<cdnUrl>http://cdn.example/res</cdnUrl><asynUrl><![CDATA[http://g.example/n?a=1&b=2]]></asynUrl>"
        "</root>";
    EXPECT_THAT(Apply(host, body),
                ElementsAre("request 5 http://g.example/n?a=1&b=2", "cdn http://cdn.example/res/",
                            "params uid=1&k=2", "request 2 http://cdn.example/res/hashkey.txt"));
    EXPECT_THAT(box.Messages(), IsEmpty());
}

TEST(ApplyGameParamsTest, ShortCdnUrlIsReportedButTheChecksumFileIsStillRequested) {
    CCapturingMessageBox box;
    CRecordingHost host;
    // A lone slash counts as a value, so the answer is complete, but it is too short to store and
    // no cdn line appears. The checksum request still uses it as its prefix.
    EXPECT_THAT(Apply(host, "<root><flashVars>f</flashVars><cdnUrl>/</cdnUrl><asynUrl>n</asynUrl></root>"),
                ElementsAre("request 5 n", "params f", "request 2 /hashkey.txt"));
    EXPECT_THAT(box.Messages(), ElementsAre("|cdn address is nill"));
}

TEST(ApplyGameParamsTest, IncompleteAnswersShowOneMessageAndRequestNothing) {
    // In turn: flashVars missing, flashVars empty, cdnUrl holding an element instead of text,
    // asynUrl missing. The last has two good values and still yields no call, so the check comes
    // before anything is passed on.
    const char* const cases[] = {
        "<root><cdnUrl>http://c/</cdnUrl><asynUrl>n</asynUrl></root>",
        "<root><flashVars></flashVars><cdnUrl>http://c/</cdnUrl><asynUrl>n</asynUrl></root>",
        "<root><flashVars>f</flashVars><cdnUrl><b>x</b></cdnUrl><asynUrl>n</asynUrl></root>",
        "<root><flashVars>f</flashVars><cdnUrl>http://c/</cdnUrl></root>",
    };
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        CCapturingMessageBox box;
        CRecordingHost host;
        EXPECT_THAT(Apply(host, body), IsEmpty());
        EXPECT_THAT(box.Messages(), ElementsAre("|xml param error"));
    }
}

TEST(ApplyGameParamsTest, AnswersWithoutRootOrNotXmlAreIgnoredSilently) {
    // Without a well-formed document under a root element there is no message, unlike a root that
    // lacks values. The last case has an unclosed element.
    const char* const cases[] = {"", "not xml at all", "<html><flashVars>f</flashVars></html>",
                                 "<root><a></root>"};
    for (const char* body : cases) {
        SCOPED_TRACE(body);
        CCapturingMessageBox box;
        CRecordingHost host;
        EXPECT_THAT(Apply(host, body), IsEmpty());
        EXPECT_THAT(box.Messages(), IsEmpty());
    }
}

TEST(SetCdnAddressTest, EndsTheAddressWithOneSlash) {
    struct Case {
        std::string text;
        std::string stored;  // empty: nothing stored, message shown
    };
    const std::string longUrl = "http://cdn.example/" + std::string(300, 'a');
    // A final backslash becomes the slash. Two characters are the shortest text accepted. The
    // 319-character address is cut first and gets its slash afterwards, so the stored text may
    // exceed the limit by one.
    const Case cases[] = {
        {"http://cdn.example/res\\", "http://cdn.example/res/"},
        {"http://cdn.example/res/", "http://cdn.example/res/"},
        {"http://cdn.example/res", "http://cdn.example/res/"},
        {"ab", "ab/"},
        {"a", ""},
        {"", ""},
        {longUrl, longUrl.substr(0, prepare::kMaxCdnAddressLength) + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCapturingMessageBox box;
        CRecordingHost host;
        const bool stored = prepare::SetCdnAddress(host, c.text);
        EXPECT_EQ(stored, !c.stored.empty());
        if (c.stored.empty()) {
            EXPECT_THAT(host.calls, IsEmpty());
            EXPECT_THAT(box.Messages(), ElementsAre("|cdn address is nill"));
        } else {
            EXPECT_THAT(host.calls, ElementsAre("cdn " + c.stored));
            EXPECT_THAT(box.Messages(), IsEmpty());
        }
    }
}

TEST(ParseChecksumFileTest, ReadsTwoNumbersKeepingTheirLow32Bits) {
    struct Case {
        std::string text;
        bool parsed;
        int32_t frame;
        int32_t dictionary;
    };
    // Numbers wrap instead of saturating: 99999999999 less 23 times 4294967296 is 1215752191. A
    // tab does not separate. A leading space already does: the nothing before it reads as 0, and
    // 12 becomes the second number.
    const Case cases[] = {
        {"123 456", true, 123, 456},
        {"123    456\r\n", true, 123, 456},
        {"4294967295 2147483648", true, -1, INT32_MIN},
        {"-5 7", true, -5, 7},
        {"99999999999 1", true, 1215752191, 1},
        {"12 34 56", true, 12, 34},
        {" 12 34", true, 0, 12},
        {"\r\n12 \v34", true, 12, 34},  // C's white space before each number
        {"12345", false, 0, 0},
        {"12\t34", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("\"" + c.text + "\"");
        const auto pair =
            prepare::ParseChecksumFile(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
        ASSERT_EQ(pair.has_value(), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(pair->frame, c.frame);
            EXPECT_EQ(pair->dictionary, c.dictionary);
        }
    }
}

TEST(ParseChecksumFileTest, NeverReadsPastTheData) {
    // The digits after the data must not be taken: the body is not terminated.
    const std::string text = "12 3456";
    // Four bytes end after the 3; reading on would give 3456.
    const auto pair = prepare::ParseChecksumFile(reinterpret_cast<const uint8_t*>(text.data()), 4);
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(pair->dictionary, 3);
}

}  // namespace
