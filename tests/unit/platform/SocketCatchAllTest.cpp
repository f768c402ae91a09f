// The catch-all the Flash control adds to Ruffle's socket lookup: found in the embedded build that holds
// the lookup, making a module the WebAssembly validator accepts with one function more; and the target
// the page passes on read strictly. (That a movie's socket then reaches a server it picked at run time is
// checked end to end, under the real player, in the Flash control's display tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/EmbeddedRuffleBuilds.h"
#include "platform/flash/PlayerBuildPatches.h"
#include "platform/flash/SocketCatchAll.h"
#include "platform/flash/WasmModule.h"
#include "support/TestSupport.h"

namespace {

using platform::flash::ParseSocketTarget;
using platform::flash::PlayerBuildPatches;
using platform::flash::SocketCatchAll;
using platform::flash::WasmModule;
using Bytes = std::vector<uint8_t>;

TEST(SocketCatchAll, AddsItsFunctionToEveryEmbeddedBuild) {
    int patched = 0;
    for (const auto& embedded : testing_support::ReadEmbeddedRuffleBuilds()) {
        SCOPED_TRACE(embedded.path.string());
        const Bytes& build = embedded.bytes;
        const auto edits = SocketCatchAll::Find(build.data(), build.size());
        ASSERT_TRUE(edits.has_value()) << "the build does not hold the socket lookup";
        ++patched;
        const PlayerBuildPatches patches(build.data(), build.size());
        const auto& missing = patches.Missing();
        EXPECT_EQ(std::find(missing.begin(), missing.end(), "socket catch-all"), missing.end());
        const Bytes served = patches.Apply(build.data());
        ASSERT_EQ(served.size(), patches.ServedSize());
        const auto before = WasmModule::Read(build.data(), build.size());
        const auto after = WasmModule::Read(served.data(), served.size());
        ASSERT_TRUE(before && after);
        EXPECT_EQ(after->DefinedFunctions(), before->DefinedFunctions() + 1);
        // The data section and the custom sections after it moved by what was added, their sizes kept.
        const auto* oldData = before->Find(11);
        const auto* newData = after->Find(11);
        ASSERT_TRUE(oldData && newData);
        EXPECT_EQ(newData->size, oldData->size);
        EXPECT_EQ(served.size() - newData->start, build.size() - oldData->start);
        EXPECT_TRUE(std::equal(build.end() - 4096, build.end(), served.end() - 4096));

        testing_support::CTempDir dir;
        EXPECT_TRUE(testing_support::IsValidWasmModule(served, dir.Path()))
            << "the patched build is no valid module";
    }
    EXPECT_EQ(patched, 2) << "both embedded builds (with and without the WebAssembly extensions)";
}

TEST(SocketCatchAll, LeavesOtherBytesAlone) {
    const struct {
        const char* what;
        Bytes build;
    } cases[] = {
        {"empty", {}},
        {"a module without the lookup", {0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00}},
        {"no module", Bytes(4096, 0x2a)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(SocketCatchAll::Find(c.build.data(), c.build.size()).has_value()) << c.what;
    }
}

TEST(SocketCatchAll, ReadsOnlyAWellFormedTarget) {
    const struct {
        std::string text;
        bool valid;
        std::string host;
        int port;
    } cases[] = {
        {"843/3132372e302e302e33", true, "127.0.0.3", 843},
        {"5000/67616d652e6578616d706c652e636f6d", true, "game.example.com", 5000},
        {"65535/E4B8ADE69687", true, "\xe4\xb8\xad\xe6\x96\x87", 65535},
        {"0/61", false, "", 0},
        {"65536/61", false, "", 0},
        {"123456/61", false, "", 0},
        {"/61", false, "", 0},
        {"80/", false, "", 0},
        {"80/6", false, "", 0},
        {"80/zz", false, "", 0},
        {"8a/61", false, "", 0},
        {"80/612f62", false, "", 0},  // "a/b"
        {"80/615c62", false, "", 0},  // "a\b"
        {"80/612062", false, "", 0},  // "a b"
        {"80/610062", false, "", 0},  // NUL
        {"80/610a62", false, "", 0},  // line feed
        {"80", false, "", 0},
        {"80/" + std::string(2 * 256, '6'), false, "", 0},
    };
    for (const auto& c : cases) {
        const auto target = ParseSocketTarget(c.text);
        EXPECT_EQ(target.has_value(), c.valid) << c.text;
        if (target && c.valid) {
            EXPECT_EQ(target->host, c.host) << c.text;
            EXPECT_EQ(target->port, c.port) << c.text;
        }
    }
}

}  // namespace
