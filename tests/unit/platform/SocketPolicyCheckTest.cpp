// Deciding a movie's socket as the Flash player did: the master policy on port 843 first, the port's own
// policy next where the master permits it, the ports a grant names, the domain it names and the rule
// that a policy from a high port opens no low one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/flash/SocketPolicyCheck.h"

namespace {

using platform::flash::CrossDomainPolicy;
using platform::flash::CSocketPolicyCheck;
using platform::flash::ParseCrossDomainPolicy;
using platform::flash::PortListCovers;

// An entry is a port, a low-high range or a star, with commas between entries and spaces around
// them ignored. A malformed entry covers nothing: 5000- does not even cover 5000, and 5010-5000 is
// not turned round. 70000 is refused although list and port agree, since ports end at 65535.
TEST(SocketPolicy, PortListsCoverWhatTheyName) {
    const struct {
        const char* list;
        int port;
        bool covered;
    } cases[] = {
        {"*", 1, true},
        {"5000", 5000, true},
        {"5000", 5001, false},
        {"5000-5010", 5005, true},
        {"5000-5010", 5011, false},
        {"80,443,5000-5010", 443, true},
        {" 80 , 5000 ", 5000, true},
        {"5010-5000", 5005, false},
        {"", 5000, false},
        {"abc", 5000, false},
        {"5000-", 5000, false},
        {"70000", 70000, false},
        {"-1", 1, false},
        {"80,*", 9, true},
        {"5000x", 5000, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PortListCovers(c.list, c.port), c.covered) << "\"" << c.list << "\" " << c.port;
    }
}

// Puts the body inside the root element, so that a case spells out just the grants and
// site-control that matter to it.
std::string Policy(const std::string& body) {
    return "<?xml version=\"1.0\"?><cross-domain-policy>" + body + "</cross-domain-policy>";
}

// The movie's domain is cdn.game.example; it connects to port 5000 (or 843, or 443).
TEST(SocketPolicy, DecidesAsTheFlashPlayerDid) {
    // Matches cdn.game.example but not launcher.example, so a grant through it shows that one
    // matching domain among those given to the check is enough.
    const std::string grant5000 = "<allow-access-from domain=\"*.game.example\" to-ports=\"5000\"/>";
    // Names every domain but the wrong port, so a refusal comes from the port list alone.
    const std::string grantOther = "<allow-access-from domain=\"*\" to-ports=\"6000\"/>";
    // Names every port but a foreign domain, so a refusal comes from the domain alone.
    const std::string grantElsewhere = "<allow-access-from domain=\"other.example\" to-ports=\"*\"/>";
    const struct {
        const char* what;
        int port;
        std::optional<std::string> master;  // none: port 843 gave nothing
        std::optional<std::string> own;     // the port's own answer, when asked
        bool granted;
        int asked;  // how many policies were asked for
        // A fragment to look for in the reason. An empty one is found in any text, so the case of
        // a grant without ports leaves the wording open.
        const char* reason;
    } cases[] = {
        {"the master grants", 5000, Policy(grant5000), std::nullopt, true, 1, ""},
        {"no master, the port grants", 5000, std::nullopt, Policy(grant5000), true, 2, ""},
        {"the master grants another port, the port grants", 5000, Policy(grantOther), Policy(grant5000), true,
         2, ""},
        {"no policy anywhere", 5000, std::nullopt, std::nullopt, false, 2,
         "port 843 gave no socket policy and port 5000 gave no socket policy"},
        {"only another port", 5000, Policy(grantOther), Policy(grantOther), false, 2,
         "does not grant port 5000"},
        {"another domain", 5000, std::nullopt, Policy(grantElsewhere), false, 2, "to the game's domain"},
        {"a grant without ports", 5000, std::nullopt, Policy("<allow-access-from domain=\"*\"/>"), false, 2,
         ""},
        {"master-only", 5000,
         Policy("<site-control permitted-cross-domain-policies=\"master-only\"/>" + grantOther),
         Policy(grant5000), false, 1, "permits no other policy"},
        {"none", 5000, Policy("<site-control permitted-cross-domain-policies=\"none\"/>" + grant5000),
         Policy(grant5000), false, 1, "permits no socket policy"},
        {"not a policy", 5000, std::string("HTTP/1.1 400 Bad Request\r\n\r\n"), Policy(grant5000), true, 2,
         ""},
        {"the policy port itself", 843, std::nullopt, std::nullopt, false, 1,
         "port 843 gave no socket policy"},
        {"a low port from the master", 443, Policy("<allow-access-from domain=\"*\" to-ports=\"443\"/>"),
         std::nullopt, true, 1, ""},
        {"a low port's own policy", 443, std::nullopt,
         Policy("<allow-access-from domain=\"*\" to-ports=\"*\"/>"), true, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSocketPolicyCheck check(c.port, {"launcher.example", "cdn.game.example"});
        int asked = 0;
        // Plays the caller's part: ask which port to query, hand over its answer, repeat until
        // decided. The limit of 5 keeps a check that does not decide from hanging the test; the
        // count compared below then fails.
        while (!check.Decided() && asked < 5) {
            const int port = check.NextPolicyPort();
            // The port alone cannot tell the two answers apart when the movie's target is 843
            // itself, so the first request gets the master's answer and a later one the port's
            // own.
            const std::optional<std::string>& answer =
                port == CSocketPolicyCheck::kMasterPolicyPort && asked == 0 ? c.master : c.own;
            EXPECT_TRUE(asked == 0 ? port == 843 : port == c.port);
            ++asked;
            if (answer) {
                const CrossDomainPolicy policy =
                    ParseCrossDomainPolicy(reinterpret_cast<const uint8_t*>(answer->data()), answer->size());
                // The parsed policy dies with this block, so the check has to take what it needs
                // during the call. An answer that is no policy, such as the HTTP error, also
                // arrives here and not as null, and the port's own policy is still asked for.
                check.OnPolicy(&policy);
            } else {
                check.OnPolicy(nullptr);
            }
        }
        EXPECT_EQ(check.Granted(), c.granted);
        // A site-control in the master can end the matter after one request. With "none" even the
        // master's own grant for port 5000 does not count, and with "master-only" the grant
        // waiting on port 5000 is not fetched.
        EXPECT_EQ(asked, c.asked);
        EXPECT_NE(check.Reason().find(c.reason), std::string::npos) << check.Reason();
        // The reason is empty exactly when the socket is granted, so a caller can show it for any
        // refusal.
        EXPECT_EQ(check.Reason().empty(), c.granted) << check.Reason();
    }
}

// A policy served from a high port opens no low one, whatever it names.
TEST(SocketPolicy, AHighPortsPolicyOpensNoLowPort) {
    const std::string text = Policy("<allow-access-from domain=\"*\" to-ports=\"*\"/>");
    const CrossDomainPolicy policy =
        ParseCrossDomainPolicy(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The second argument is the port that served the policy, the third the port the movie wants.
    // With the same star grant, 5000 may not open 443 but may open 1024, the first port that is
    // not low; 843 is low itself and may open 443.
    EXPECT_FALSE(platform::flash::SocketPolicyGrants(policy, 5000, 443, {"a.example"}));
    EXPECT_TRUE(platform::flash::SocketPolicyGrants(policy, 5000, 1024, {"a.example"}));
    EXPECT_TRUE(platform::flash::SocketPolicyGrants(policy, 843, 443, {"a.example"}));
}

}  // namespace
