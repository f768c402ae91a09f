/*
 * Checks the decision on which servers a movie may reach, from the text of an address to the final
 * verdict. Addresses become origins, IP addresses are sorted into ranges, and policy documents
 * become grants. CMovieReach joins these: the operator's addresses have to be added first, because
 * a server's policy is judged by whether it grants access to one of them. It then keeps a verdict
 * for each server, which goes from unknown over asking to granted or refused. The ranges are a
 * separate switch, closed at first for everything but public addresses.
 */
#include "platform/flash/MovieReach.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/flash/AddressRange.h"
#include "platform/flash/BadPorts.h"
#include "platform/flash/CrossDomainPolicy.h"
#include "platform/flash/WebOrigin.h"

namespace {

using platform::flash::AddressRange;
using platform::flash::CMovieReach;
using platform::flash::CrossDomainPolicy;
using platform::flash::WebOrigin;

// Passes the bytes with their length, so the parser does not depend on a terminating zero.
CrossDomainPolicy Parse(const std::string& text) {
    return platform::flash::ParseCrossDomainPolicy(reinterpret_cast<const uint8_t*>(text.data()),
                                                   text.size());
}

// A bad address marks the test as failed but lets it run on with an empty origin. The fatal ASSERT
// macros cannot be used here, because they return without a value.
WebOrigin Origin(const std::string& address) {
    const std::optional<WebOrigin> origin = platform::flash::ParseWebOrigin(address);
    EXPECT_TRUE(origin) << address;
    return origin.value_or(WebOrigin{});
}

TEST(WebOrigin, TakesSchemeHostAndPortAsAConnectionWould) {
    struct Case {
        std::string address;
        std::optional<WebOrigin> origin;
    };
    // A backslash ends the host just as a slash does. A port must be a whole number from 1 to
    // 65535: 0, 65536 and 8x make the address invalid instead of falling back to the default port.
    const Case cases[] = {
        {"http://cdn.example.com/res/a.png", WebOrigin{"http", "cdn.example.com", 80}},
        {"HTTPS://CDN.Example.COM.:8443?x", WebOrigin{"https", "cdn.example.com", 8443}},
        {"https://game.example", WebOrigin{"https", "game.example", 443}},
        {"http://127.0.0.1:18080/gameheader", WebOrigin{"http", "127.0.0.1", 18080}},
        {"http://[::1]:81/", WebOrigin{"http", "::1", 81}},
        {"http://[FE80::1]/", WebOrigin{"http", "fe80::1", 80}},
        // The user information is not the host: this reaches evil.example.
        {"http://operator.example:80@evil.example/x", WebOrigin{"http", "evil.example", 80}},
        {"http://evil.example\\@operator.example/", WebOrigin{"http", "evil.example", 80}},
        {"http://host#frag", WebOrigin{"http", "host", 80}},
        {"ftp://cdn.example.com/", std::nullopt},
        {"javascript://x", std::nullopt},
        {"cdn.example.com/res", std::nullopt},
        {"http:///path", std::nullopt},
        {"http://host:0/", std::nullopt},
        {"http://host:65536/", std::nullopt},
        {"http://host:8x/", std::nullopt},
        {"http://[::1/", std::nullopt},
        {"http://[::1]x/", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(platform::flash::ParseWebOrigin(c.address), c.origin);
    }
    // The brackets of an IPv6 host are not part of the stored host, so they are put back here to
    // keep its colons apart from the port. The port is written out even when it is the default.
    EXPECT_EQ(Origin("http://[::1]:81/").HostAndPort(), "[::1]:81");
    EXPECT_EQ(Origin("http://a.example/").HostAndPort(), "a.example:80");
}

TEST(AddressRange, SortsAddressesIntoTheRangesThatAreRefused) {
    struct Case {
        std::string text;
        // No value means the text is not a full IP address, such as a host name or the short form
        // 127.1. That differs from kPublic, which is an answer about a real address.
        std::optional<AddressRange> range;
    };
    const Case cases[] = {
        {"127.0.0.1", AddressRange::kLoopback},
        {"127.0.0.2", AddressRange::kLoopback},
        {"127.255.255.254", AddressRange::kLoopback},
        {"0.0.0.0", AddressRange::kLoopback},
        {"::1", AddressRange::kLoopback},
        {"[::1]", AddressRange::kLoopback},
        {"::", AddressRange::kLoopback},
        {"::ffff:127.0.0.1", AddressRange::kLoopback},
        {"10.0.0.1", AddressRange::kPrivate},
        {"10.255.255.255", AddressRange::kPrivate},
        {"172.16.0.1", AddressRange::kPrivate},
        {"172.31.255.255", AddressRange::kPrivate},
        {"172.15.255.255", AddressRange::kPublic},
        {"172.32.0.0", AddressRange::kPublic},
        {"192.168.1.1", AddressRange::kPrivate},
        {"192.169.0.1", AddressRange::kPublic},
        {"::ffff:192.168.0.1", AddressRange::kPrivate},
        {"fc00::1", AddressRange::kPrivate},
        {"fd12:3456::1", AddressRange::kPrivate},
        {"fec0::1", AddressRange::kPrivate},
        {"169.254.169.254", AddressRange::kLinkLocal},
        {"fe80::1", AddressRange::kLinkLocal},
        {"febf::1", AddressRange::kLinkLocal},
        {"8.8.8.8", AddressRange::kPublic},
        {"11.0.0.1", AddressRange::kPublic},
        {"2001:db8::1", AddressRange::kPublic},
        {"::2", AddressRange::kLoopback},  // ::0.0.0.2, in the "this host" range
        {"100.64.0.1", AddressRange::kPrivate},
        {"100.127.255.255", AddressRange::kPrivate},
        {"100.128.0.0", AddressRange::kPublic},
        {"198.18.0.1", AddressRange::kPrivate},
        {"198.19.255.255", AddressRange::kPrivate},
        {"198.20.0.0", AddressRange::kPublic},
        {"192.0.0.8", AddressRange::kPrivate},
        {"192.0.1.1", AddressRange::kPublic},
        {"::192.168.0.1", AddressRange::kPrivate},
        {"64:ff9b::127.0.0.1", AddressRange::kLoopback},
        {"64:ff9b::10.1.2.3", AddressRange::kPrivate},
        {"64:ff9b::8.8.8.8", AddressRange::kPublic},
        {"2002:c0a8:0101::1", AddressRange::kPrivate},  // 6to4 of 192.168.1.1
        {"2002:7f00:0001::", AddressRange::kLoopback},
        {"2002:0808:0808::1", AddressRange::kPublic},
        {"fb00::1", AddressRange::kPublic},
        {"localhost", std::nullopt},
        {"127.1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(platform::flash::ClassifyAddressText(c.text), c.range);
    }
    // Raw bytes have no answer for "not an address": three bytes or a null pointer come out as
    // kPublic, so a caller has to pass a complete address to get a meaningful range.
    const uint8_t three[] = {127, 0, 0};
    EXPECT_EQ(platform::flash::ClassifyAddress(three, 3), AddressRange::kPublic);
    EXPECT_EQ(platform::flash::ClassifyAddress(nullptr, 4), AddressRange::kPublic);
}

// A lone star covers every host, and a leading "*." covers the domain itself and its subdomains at
// any depth. A star anywhere else matches nothing.
TEST(CrossDomainPolicy, DomainPatternsCoverWhatTheFlashPlayerLetThemCover) {
    struct Case {
        std::string pattern;
        std::string host;
        bool matches;
    };
    // The part after "*." must begin at a dot of the host or be the whole host, which is why
    // badexample.com does not match *.example.com. A numeric address is matched only as a whole,
    // so *.0.0.1 does not cover 127.0.0.1. Case and a trailing dot in the pattern make no
    // difference.
    const Case cases[] = {
        {"*", "game.example.com", true},
        {"*", "127.0.0.1", true},
        {"game.example.com", "game.example.com", true},
        {"GAME.Example.com", "game.example.com", true},
        {"game.example.com.", "game.example.com", true},
        {"game.example.com", "www.game.example.com", false},
        {"game.example.com", "example.com", false},
        {"*.example.com", "game.example.com", true},
        {"*.example.com", "a.b.example.com", true},
        {"*.example.com", "example.com", true},
        {"*.example.com", "badexample.com", false},
        {"*.example.com", "example.com.evil.net", false},
        {"*.example.com", "com", false},
        {"*.0.0.1", "127.0.0.1", false},
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "127.0.0.2", false},
        {"*example.com", "example.com", false},
        {"game.*.com", "game.example.com", false},
        {"*.", "example.com", false},
        {"", "example.com", false},
        {"*.*", "example.com", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern + " / " + c.host);
        EXPECT_EQ(platform::flash::DomainPatternMatches(c.pattern, c.host), c.matches);
    }
}

// Only allow-access-from elements with a domain become grants. The one without a domain and the
// element about request headers add nothing, so two remain.
TEST(CrossDomainPolicy, ReadsGrantsAndTheSiteControl) {
    const CrossDomainPolicy policy = Parse(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE cross-domain-policy SYSTEM "
        "\"http://www.adobe.com/xml/dtds/cross-domain-policy.dtd\">\n<cross-domain-policy>\n"
        "  <site-control permitted-cross-domain-policies=\"master-only\"/>\n"
        "  <allow-access-from domain=\"*.example.com\"/>\n"
        "  <allow-access-from domain=\"partner.example\" secure=\"false\" to-ports=\"80\"/>\n"
        "  <allow-access-from/>\n"
        "  <allow-http-request-headers-from domain=\"*\" headers=\"*\"/>\n"
        "</cross-domain-policy>\n");
    ASSERT_TRUE(policy.valid);
    // The value master-only does not close the site; of the two values tried here, only none does.
    EXPECT_FALSE(policy.denyAll);
    ASSERT_EQ(policy.grants.size(), 2u);
    EXPECT_EQ(policy.grants[0].domain, "*.example.com");
    // A grant is secure unless the element says secure="false".
    EXPECT_TRUE(policy.grants[0].secure);
    EXPECT_EQ(policy.grants[1].domain, "partner.example");
    EXPECT_FALSE(policy.grants[1].secure);

    // The value is compared without regard to case, and denyAll is set even though a grant for
    // every domain follows.
    EXPECT_TRUE(Parse("<cross-domain-policy><site-control permitted-cross-domain-policies=\"None\"/>"
                      "<allow-access-from domain=\"*\"/></cross-domain-policy>")
                    .denyAll);
    // A document is valid only when it is well formed and has the one expected root: an unclosed
    // root, another root name and a second root are all turned down. An error page sent in place
    // of a policy is therefore not mistaken for one.
    for (const std::string text :
         {"", "not xml", "<cross-domain-policy>", "<policy><allow-access-from domain=\"*\"/></policy>",
          "<cross-domain-policy/><second/>", "<html><body>404</body></html>"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Parse(text).valid);
    }
    // A null pointer gives an invalid policy even when the length says there are bytes to read.
    EXPECT_FALSE(platform::flash::ParseCrossDomainPolicy(nullptr, 10).valid);
}

// The tests below share one reach object, so the two operator origins added at the start decide
// the outcome of the policies further down.
TEST(MovieReach, OperatorHostsAreReachedFreelyAndOthersByTheirPolicy) {
    CMovieReach reach;
    // The result is true only when the address adds a new origin. Path and query do not count, so
    // a second page on the same host and port gives false, as does text without an http or https
    // origin.
    EXPECT_TRUE(reach.AddOperatorAddress("http://127.0.0.1:18080/game?x=1"));
    EXPECT_TRUE(reach.AddOperatorAddress("https://cdn.game.example/res/"));
    EXPECT_FALSE(reach.AddOperatorAddress("http://127.0.0.1:18080/other"));  // known already
    EXPECT_FALSE(reach.AddOperatorAddress("_blank"));
    EXPECT_FALSE(reach.AddOperatorAddress("file:///etc/passwd"));
    EXPECT_EQ(reach.OperatorOrigins().size(), 2u);

    struct Case {
        std::string address;
        bool isOperator;
    };
    const Case cases[] = {
        {"http://127.0.0.1:18080/x", true},
        {"http://127.0.0.1:18090/", false},
        {"http://127.0.0.1/", false},
        {"http://localhost:18080/", false},
        {"https://CDN.game.example/a", true},
        {"http://cdn.game.example/a", true},
        {"http://cdn.game.example:8080/", false},
        {"http://www.game.example/", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(reach.IsOperator(Origin(c.address)), c.isOperator);
    }

    struct PolicyCase {
        std::string server;
        std::string policy;
        CMovieReach::Verdict verdict;
    };
    using V = CMovieReach::Verdict;
    // A grant counts when it covers one of the operator's hosts: *.game.example covers
    // cdn.game.example and is enough, while other.example covers neither host and is refused. Each
    // row has a server of its own, because verdicts stay in the shared object and the loop expects
    // to start from unknown.
    const PolicyCase policies[] = {
        {"http://127.0.0.2/", "<cross-domain-policy><allow-access-from domain=\"*\"/></cross-domain-policy>",
         V::kGranted},
        {"http://a.example/",
         "<cross-domain-policy><allow-access-from domain=\"*.game.example\"/>"
         "</cross-domain-policy>",
         V::kGranted},
        {"http://b.example/",
         "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/>"
         "</cross-domain-policy>",
         V::kGranted},
        {"http://c.example/",
         "<cross-domain-policy><allow-access-from domain=\"other.example\"/>"
         "</cross-domain-policy>",
         V::kRefused},
        {"http://d.example/", "<cross-domain-policy/>", V::kRefused},
        {"http://e.example/",
         "<cross-domain-policy><site-control permitted-cross-domain-policies=\"none\"/>"
         "<allow-access-from domain=\"*\"/></cross-domain-policy>",
         V::kRefused},
        {"http://f.example/", "<html/>", V::kRefused},
        // Over https a grant serves only https movie origins unless it says secure="false": the
        // operator's https CDN counts, its http site does not.
        {"https://g.example/",
         "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\"/>"
         "</cross-domain-policy>",
         V::kRefused},
        {"https://h.example/",
         "<cross-domain-policy><allow-access-from domain=\"127.0.0.1\" secure=\"false\"/>"
         "</cross-domain-policy>",
         V::kGranted},
        {"https://i.example/",
         "<cross-domain-policy><allow-access-from domain=\"cdn.game.example\"/>"
         "</cross-domain-policy>",
         V::kGranted},
    };
    for (const PolicyCase& c : policies) {
        SCOPED_TRACE(c.server);
        const WebOrigin server = Origin(c.server);
        EXPECT_EQ(reach.PolicyVerdict(server), V::kUnknown);
        // Asking is a state of its own, so a policy request under way can be told from one not yet
        // made.
        reach.SetAsking(server);
        EXPECT_EQ(reach.PolicyVerdict(server), V::kAsking);
        std::string reason;
        // The verdict is both returned and stored, and the reason is filled in by the same call.
        EXPECT_EQ(reach.SetPolicy(server, Parse(c.policy), reason), c.verdict);
        EXPECT_EQ(reach.PolicyVerdict(server), c.verdict);
        // A reason is given exactly when the server is refused.
        EXPECT_EQ(reason.empty(), c.verdict == V::kGranted) << reason;
        EXPECT_EQ(reach.RefusalReason(server), reason);
    }
    // A policy covers only its own server: another port or scheme is asked again.
    EXPECT_EQ(reach.PolicyVerdict(Origin("http://127.0.0.2:81/")), V::kUnknown);
    EXPECT_EQ(reach.PolicyVerdict(Origin("https://127.0.0.2/")), V::kUnknown);

    // A server without a policy is refused as well, and the given cause becomes part of the
    // reason. SetNoPolicy and SetRefused work without SetAsking before them.
    const WebOrigin silent = Origin("http://silent.example/");
    reach.SetNoPolicy(silent, "status 404");
    EXPECT_EQ(reach.PolicyVerdict(silent), V::kRefused);
    EXPECT_NE(reach.RefusalReason(silent).find("status 404"), std::string::npos);
    const WebOrigin inner = Origin("http://192.168.1.1/");
    // Here the text is kept word for word as the reason.
    reach.SetRefused(inner, "it lies at 192.168.1.1");
    EXPECT_EQ(reach.PolicyVerdict(inner), V::kRefused);
    EXPECT_EQ(reach.RefusalReason(inner), "it lies at 192.168.1.1");

    // True the first time a text is given and false after that, counted separately for each text.
    // The refusal recorded above did not use up the first time; only this call does.
    EXPECT_TRUE(reach.TakeFirstRefusal("silent.example:80"));
    EXPECT_FALSE(reach.TakeFirstRefusal("silent.example:80"));
    EXPECT_TRUE(reach.TakeFirstRefusal("other.example:80"));
}

// A range is opened by an explicit AllowRange call, and opening one leaves the others shut:
// loopback does not bring private or link-local addresses with it.
TEST(MovieReach, InnerRangesOpenOnlyWhereAnOperatorHostLies) {
    CMovieReach reach;
    EXPECT_TRUE(reach.IsRangeAllowed(AddressRange::kPublic));
    for (const AddressRange range :
         {AddressRange::kLoopback, AddressRange::kPrivate, AddressRange::kLinkLocal}) {
        EXPECT_FALSE(reach.IsRangeAllowed(range)) << platform::flash::RangeName(range);
    }
    reach.AllowRange(AddressRange::kLoopback);
    EXPECT_TRUE(reach.IsRangeAllowed(AddressRange::kLoopback));
    EXPECT_FALSE(reach.IsRangeAllowed(AddressRange::kPrivate));
    EXPECT_FALSE(reach.IsRangeAllowed(AddressRange::kLinkLocal));
}

}  // namespace

// The ports the web refuses stay refused for a movie's HTTP; the usual web ports do not.
TEST(MovieReach, PortsTheWebRefuses) {
    // Port 0 counts as refused too. The refusals hit single ports and not whole stretches: 10080
    // is refused while its neighbour 10081 below is not.
    for (const int port : {0, 21, 22, 25, 110, 143, 6000, 6667, 6697, 10080}) {
        EXPECT_TRUE(platform::flash::IsPortTheWebRefuses(port)) << port;
    }
    for (const int port : {80, 443, 8080, 8443, 18080, 843, 5000, 10081}) {
        EXPECT_FALSE(platform::flash::IsPortTheWebRefuses(port)) << port;
    }
}
