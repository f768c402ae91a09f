// The display-free parts of the Flash control: its invoke XML both ways, the script text it hands the
// page, the stream reader and the queue of calls that wait for the movie.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/flash/InvokeXml.h"
#include "platform/flash/MovieStream.h"
#include "platform/flash/PendingCalls.h"
#include "platform/flash/ScriptText.h"
#include "support/AllocationProbe.h"

namespace {

using platform::flash::FlashValue;
using Kind = platform::flash::FlashValue::Kind;

// Strings, numbers, both booleans, null, undefined, an array and an object go through one request,
// so the expected text pins the tags and the escaping together. Escaping covers the call's name
// and the property ids as well as string text, since a bare quote inside an attribute would end it
// early.
TEST(InvokeXml, WritesEveryKindOfValueEscaped) {
    // An array is written as properties whose ids are the indices, so its members carry "0" and
    // "1" as text. The second member checks that a nested string is escaped just as a top-level
    // one is.
    FlashValue array = FlashValue::Of(Kind::kArray);
    array.members = {{"0", FlashValue::Number(1)}, {"1", FlashValue::String("<x>")}};
    FlashValue object = FlashValue::Of(Kind::kObject);
    object.members = {{"a\"b", FlashValue::Boolean(false)}};
    // The first string holds all five characters that XML reserves. 1e21 must come out with an
    // exponent, and the empty string at the end must still give an open and a close tag, so that
    // it keeps its place among the arguments.
    const std::vector<FlashValue> arguments = {FlashValue::String("a&b<c>\"'"),
                                               FlashValue::Number(-2.5),
                                               FlashValue::Number(1e21),
                                               FlashValue::Boolean(true),
                                               FlashValue::Of(Kind::kNull),
                                               FlashValue::Of(Kind::kUndefined),
                                               array,
                                               object,
                                               FlashValue::String("")};
    EXPECT_EQ(
        platform::flash::BuildInvokeXml("Js&Call", arguments),
        "<invoke name=\"Js&amp;Call\" returntype=\"xml\"><arguments><string>a&amp;b&lt;c&gt;&quot;&apos;"
        "</string><number>-2.5</number><number>1e+21</number><true/><null/><undefined/><array><property "
        "id=\"0\"><number>1</number></property><property id=\"1\"><string>&lt;x&gt;</string></property>"
        "</array><object><property id=\"a&quot;b\"><false/></property></object><string></string>"
        "</arguments></invoke>");
    // Without arguments the arguments element is still written, as an empty pair of tags.
    EXPECT_EQ(platform::flash::BuildInvokeXml("f", {}),
              "<invoke name=\"f\" returntype=\"xml\"><arguments></arguments></invoke>");
}

// The reader takes string text raw, up to the closing tag, and resolves no entities. It is
// therefore not the inverse of BuildInvokeXml: an ampersand written there as &amp; would come back
// from here as those five characters.
TEST(InvokeXml, ReadsTheClientsUnescapedRequestsByteForByte) {
    struct Case {
        const char* label;
        std::string xml;
        bool ok;
        std::string name;
        // The expected arguments in order. A request that cannot be read must leave both the name
        // and this list empty.
        std::vector<std::string> strings;
    };
    // Nine numbered strings show that the count of arguments is not cut short and that their order
    // holds.
    std::string nine = "<invoke name=\"ClientCallJs\"><arguments>";
    std::vector<std::string> nineValues;
    for (int i = 1; i <= 9; ++i) {
        nine += "<string>" + std::to_string(i) + "</string>";
        nineValues.push_back(std::to_string(i));
    }
    nine += "</arguments></invoke>";
    const Case cases[] = {
        {"game parameters with ampersands",
         "<invoke name=\"_InitGameParams\"><arguments><string>a=1&b=2</string></arguments></invoke>",
         true,
         "_InitGameParams",
         {"a=1&b=2"}},
        {"angle brackets and quotes",
         "<invoke name=\"f\"><arguments><string><b>\"q\" 'x'</string></arguments></invoke>",
         true,
         "f",
         {"<b>\"q\" 'x'"}},
        {"entities stay as written",
         "<invoke name=\"f\"><arguments><string>&amp;&lt;</string></arguments></invoke>",
         true,
         "f",
         {"&amp;&lt;"}},
        {"empty strings keep their place",
         "<invoke "
         "name=\"f\"><arguments><string>a</string><string></string><string>c</string></arguments></invoke>",
         true,
         "f",
         {"a", "", "c"}},
        {"non-ASCII",
         "<invoke name=\"f\"><arguments><string>\xc3\xbc\xe4\xb8\xad</string></arguments></invoke>",
         true,
         "f",
         {"\xc3\xbc\xe4\xb8\xad"}},
        {"nine arguments, all delivered", nine, true, "ClientCallJs", nineValues},
        {"no arguments element", "<invoke name=\"f\"/>", true, "f", {}},
        {"a string that is never closed",
         "<invoke name=\"f\"><arguments><string>open</arguments></invoke>",
         true,
         "f",
         {"open"}},
        {"no name", "<invoke><arguments></arguments></invoke>", false, "", {}},
        {"not an invoke", "<call name=\"f\"/>", false, "", {}},
        {"empty", "", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh request for each case, so a refused one cannot pass or fail on values left by
        // the case before it.
        platform::flash::InvokeRequest request;
        ASSERT_EQ(platform::flash::ReadInvokeRequest(c.xml, request), c.ok);
        EXPECT_EQ(request.name, c.name);
        std::vector<std::string> strings;
        for (const FlashValue& value : request.arguments) {
            // The text alone would not show a value read as the wrong kind, so the kind is checked
            // beside it.
            EXPECT_EQ(value.kind, Kind::kString);
            strings.push_back(value.text);
        }
        EXPECT_EQ(strings, c.strings);
    }
}

// Blanks between the argument tags are skipped and make no value of their own: six elements give
// six arguments. The self-closed string counts as one and reads as empty text.
TEST(InvokeXml, ReadsTypedArguments) {
    platform::flash::InvokeRequest request;
    ASSERT_TRUE(platform::flash::ReadInvokeRequest(
        "<invoke name=\"f\" returntype=\"xml\"><arguments> <number>2.5</number> <true/><false/><null/>"
        "<undefined/><string/></arguments></invoke>",
        request));
    // This has to stop the test on a mismatch, because the lines below index the arguments without
    // a further check.
    ASSERT_EQ(request.arguments.size(), 6u);
    EXPECT_EQ(request.arguments[0].kind, Kind::kNumber);
    // 2.5 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(request.arguments[0].number, 2.5);
    EXPECT_EQ(request.arguments[1].kind, Kind::kTrue);
    EXPECT_EQ(request.arguments[2].kind, Kind::kFalse);
    EXPECT_EQ(request.arguments[3].kind, Kind::kNull);
    EXPECT_EQ(request.arguments[4].kind, Kind::kUndefined);
    EXPECT_EQ(request.arguments[5].text, "");
}

TEST(ScriptText, QuotesWhatWouldEndOrBreakAScriptString) {
    const struct {
        // A std::string and not a C string, because one case holds a zero byte in the middle and
        // gives its length of 5 explicitly; without that the text would end at "nul".
        std::string in;
        std::string out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\r\t", "\"line\\u000anext\\u000d\\u0009\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\xe2\x80\xa8 \xe2\x80\xa9", "\"\\u2028 \\u2029\""},  // line separators end a script line
        {"</script>\xc3\xbc", "\"</script>\xc3\xbc\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::flash::ScriptString(c.in), c.out);
    }
    // An undefined member is written as the bare word, which a script understands but JSON does
    // not have, so the result must be run as script and not handed to a JSON parser.
    FlashValue object = FlashValue::Of(Kind::kObject);
    object.members = {{"k", FlashValue::Of(Kind::kUndefined)}};
    EXPECT_EQ(platform::flash::ScriptArray({FlashValue::String("s"), FlashValue::Number(0.1),
                                            FlashValue::Boolean(true), FlashValue::Of(Kind::kNull), object}),
              "[\"s\",0.1,true,null,{\"k\":undefined}]");
}

// A stream over bytes held in memory, which lets a test decide exactly where the data ends.
class CScriptedStream : public platform::flash::IMovieStream {
public:
    explicit CScriptedStream(std::string bytes, uint32_t stopAfter = UINT32_MAX)
        : m_bytes(std::move(bytes)), m_stopAfter(stopAfter) {}
    // Hands out what is left when less than the requested count remains, and reports kOk for such
    // a short read. With 11 bytes, a request for 8 gives 8, a request for 4 then gives 3, and the
    // next one gives 0 with kFalse, which marks the end.
    platform::flash::StreamResult Read(void* buffer, uint32_t count, uint32_t* read) override {
        // The subtraction cannot wrap: a read never takes more than is left, so the position stays
        // at or below the smaller of the size and the stop.
        const size_t left =
            std::min<size_t>(m_bytes.size(), m_stopAfter) - std::min<size_t>(m_position, m_bytes.size());
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(count, left));
        std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        *read = n;
        return n == 0 ? platform::flash::StreamResult::kFalse : platform::flash::StreamResult::kOk;
    }

private:
    std::string m_bytes;
    // An upper bound on the bytes handed out in total; at UINT32_MAX the length of the string
    // alone decides.
    uint32_t m_stopAfter;
    size_t m_position = 0;
};

// A stream is the marker fUfU, a four-byte length with the low byte first, and then the movie. The
// length must be covered by the bytes that follow: 4 announced with 3 present is refused, while 0
// announced with none present is a valid empty movie.
TEST(MovieStreamReader, RefusesAWrongMarkerOrAShortMovie) {
    const struct {
        const char* label;
        // The literals are split before FWS because F is a hex digit and would otherwise join the
        // \x00 escape in front of it. The explicit length, 4 + 4 + 3 = 11, keeps the zero bytes
        // from ending the string.
        std::string bytes;
        bool ok;
        std::string movie;
    } cases[] = {
        {"good",
         std::string("fUfU\x03\x00\x00\x00"
                     "FWS",
                     11),
         true, "FWS"},
        {"empty movie", std::string("fUfU\x00\x00\x00\x00", 8), true, ""},
        {"wrong marker",
         std::string("fUfX\x03\x00\x00\x00"
                     "FWS",
                     11),
         false, ""},
        {"shorter than announced",
         std::string("fUfU\x04\x00\x00\x00"
                     "FWS",
                     11),
         false, ""},
        {"no length", "fUfU", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CScriptedStream stream(c.bytes);
        // The vector starts with a stray byte, so the cases that expect an empty movie also prove
        // that the reader clears what was there before.
        std::vector<uint8_t> movie{9};
        EXPECT_EQ(platform::flash::ReadMovieStream(stream, movie), c.ok);
        EXPECT_EQ(std::string(movie.begin(), movie.end()), c.movie);
    }
}

TEST(MovieStreamReader, ALengthBeyondTheStreamCostsNoMoreThanTheStream) {
    // 4 GiB announced, 100 bytes there: refused without asking for the announced size.
    CScriptedStream stream(std::string("fUfU\xff\xff\xff\xff", 8) + std::string(100, 'm'));
    std::vector<uint8_t> movie;
    // Reset after the stream is built, so that its own string does not count and only what the
    // reader allocates is measured.
    testing_support::ResetLargestAllocation();
    EXPECT_FALSE(platform::flash::ReadMovieStream(stream, movie));
    EXPECT_TRUE(movie.empty());
    // The bound leaves room for a working buffer but is far below the announced 4294967295 bytes.
    EXPECT_LE(testing_support::LargestAllocation(), 256u * 1024);

    // A long movie read in many pieces arrives whole.
    std::string large(300 * 1024 + 7, 'x');
    // The pattern repeats every 251 bytes, a prime, so it does not line up with pieces whose size
    // is a power of two. A piece lost, doubled or swapped would change the text.
    for (size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>(i * 131 % 251);
    }
    const uint32_t n = static_cast<uint32_t>(large.size());
    // The length goes low byte first: 307207 is 0x0004B007 and gives 07 B0 04 00.
    const char length[4] = {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                            static_cast<char>(n >> 24)};
    // The length bytes include a zero and have no terminator, so their count is passed along.
    CScriptedStream whole(std::string("fUfU") + std::string(length, 4) + large);
    ASSERT_TRUE(platform::flash::ReadMovieStream(whole, movie));
    EXPECT_EQ(std::string(movie.begin(), movie.end()), large);
}

// Builds a request with a name and no arguments, which is enough here because the queue groups its
// calls by name.
platform::flash::InvokeRequest Call(const std::string& name) {
    platform::flash::InvokeRequest request;
    request.name = name;
    return request;
}

// Keeps the order of the calls, so comparing the names checks the order of the tries too.
std::vector<std::string> Names(const std::vector<platform::flash::InvokeRequest>& calls) {
    std::vector<std::string> names;
    for (const auto& call : calls) {
        names.push_back(call.name);
    }
    return names;
}

// BeginTries hands out at most one call for each callback and marks it as under way. The try ends
// with OnNotReady, which keeps the call for another round, or with OnDelivered, which removes it
// and lets the next call of that name go.
TEST(PendingCalls, CallsToOneCallbackGoOneAfterTheOtherAndWaitForTheMovie) {
    platform::flash::CPendingCalls calls(1000);
    calls.Push(Call("report"), 0);
    calls.Push(Call("report"), 10);
    ASSERT_EQ(Names(calls.BeginTries()), std::vector<std::string>{"report"});
    EXPECT_TRUE(calls.BeginTries().empty());  // the second waits for the first's answer
    calls.OnNotReady("report");               // the movie has no callback yet: both stay, in order
    // The same first call comes out again, alone; the second still stands behind it.
    ASSERT_EQ(calls.BeginTries().size(), 1u);
    calls.OnDelivered("report");
    EXPECT_EQ(calls.Size(), 1u);
    EXPECT_EQ(Names(calls.BeginTries()), std::vector<std::string>{"report"});
    calls.OnDelivered("report");
    EXPECT_TRUE(calls.Empty());
    EXPECT_TRUE(calls.BeginTries().empty());
}

// Waiting is counted by name, so one callback that never appears blocks neither the others nor
// calls pushed later.
TEST(PendingCalls, AMissingCallbackHoldsUpOnlyItsOwnCalls) {
    platform::flash::CPendingCalls calls(60000);
    calls.Push(Call("_InitGameParams"), 0);  // a movie that never registers it
    calls.Push(Call("ClientCallJs"), 1);
    calls.Push(Call("ClientCallJs"), 2);
    calls.Push(Call("Other"), 3);
    // The first call of each callback goes at once, in the order made.
    EXPECT_EQ(Names(calls.BeginTries()),
              (std::vector<std::string>{"_InitGameParams", "ClientCallJs", "Other"}));
    calls.OnNotReady("_InitGameParams");
    calls.OnDelivered("ClientCallJs");
    calls.OnDelivered("Other");
    // The missing one is tried again beside the next report, which does not wait for it.
    EXPECT_EQ(Names(calls.BeginTries()), (std::vector<std::string>{"_InitGameParams", "ClientCallJs"}));
    calls.OnNotReady("_InitGameParams");
    calls.OnDelivered("ClientCallJs");
    // Both reports and the other call were delivered, which leaves the unregistered one.
    EXPECT_EQ(calls.Size(), 1u);
    // The call is still queued, but its try ended with OnNotReady.
    EXPECT_FALSE(calls.IsTrying("_InitGameParams"));
    // A late report still goes at once.
    calls.Push(Call("ClientCallJs"), 50000);
    EXPECT_EQ(Names(calls.BeginTries()), (std::vector<std::string>{"_InitGameParams", "ClientCallJs"}));
}

// Age is the unsigned difference between the current tick and the tick of the push, so it stays
// right across the wrap. A call is dropped only once its age exceeds the limit.
TEST(PendingCalls, DropsCallsThatWaitedTooLongAcrossTheTickWrap) {
    platform::flash::CPendingCalls calls(1000);
    const uint32_t start = 0xFFFFFF00u;  // the 32-bit tick wraps while the calls wait
    calls.Push(Call("old"), start);
    // The tick wraps 256 ms after the start, so this push happens at tick 344, a smaller number
    // than that of the older call.
    calls.Push(Call("young"), start + 600);
    // At an age of exactly 1000 the old call stays; one millisecond later it goes, while the young
    // one is only 401 old.
    EXPECT_TRUE(calls.DropExpired(start + 1000).empty());
    EXPECT_EQ(calls.DropExpired(start + 1001), std::vector<std::string>{"old"});
    ASSERT_EQ(Names(calls.BeginTries()), std::vector<std::string>{"young"});
    EXPECT_TRUE(calls.DropExpired(start + 5000).empty());  // the call under way is not dropped
    calls.OnNotReady("young");
    // Once its try has ended, the same tick that spared the call drops it: its age is 4400 against
    // a limit of 1000.
    EXPECT_EQ(calls.DropExpired(start + 5000), std::vector<std::string>{"young"});
    EXPECT_TRUE(calls.Empty());
}

}  // namespace
