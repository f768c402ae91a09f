#include "platform/flash/SocketCatchAll.h"

#include <algorithm>
#include <array>
#include <functional>

#include "platform/flash/WasmCode.h"
#include "platform/flash/WasmModule.h"

namespace platform::flash {

namespace {

// `<WebNavigatorBackend as NavigatorBackend>::connect_socket` up to the end of its lookup
// `socket_proxies.iter().find(|x| x.host == host && x.port == port)`. Its locals: 0 the backend (the
// list's buffer at 88, its length at 92), 1 the host asked for (its bytes at 4, its length at 8), 2 the
// entry looked at, 9 the entry's offset in the list, 10 the host's length, 12 the list's buffer, 13 the
// host's bytes, 14 the port. An entry is 28 bytes: the host's bytes at 4 and length at 8, the proxy's
// address's bytes at 16 and length at 20, the port at 24. A match leaves the loop with `br_if 3`. The
// index of the bytes' comparison it calls differs between builds: the two bytes of its number are not
// compared.
constexpr std::array<uint8_t, 103> kLookup = {
    0x20, 0x00, 0x28, 0x02, 0x5c, 0x22, 0x09, 0x04, 0x40, 0x20, 0x09, 0x41, 0x1c, 0x6c, 0x21,
    0x0b, 0x20, 0x00, 0x28, 0x02, 0x58, 0x21, 0x0c, 0x20, 0x01, 0x28, 0x02, 0x04, 0x21, 0x0d,
    0x20, 0x01, 0x28, 0x02, 0x08, 0x21, 0x0a, 0x41, 0x00, 0x21, 0x09, 0x20, 0x02, 0x41, 0xff,
    0xff, 0x03, 0x71, 0x21, 0x0e, 0x03, 0x40, 0x02, 0x40, 0x20, 0x09, 0x20, 0x0c, 0x6a, 0x22,
    0x02, 0x41, 0x08, 0x6a, 0x28, 0x02, 0x00, 0x20, 0x0a, 0x47, 0x0d, 0x00, 0x20, 0x02, 0x41,
    0x04, 0x6a, 0x28, 0x02, 0x00, 0x20, 0x0d, 0x20, 0x0a, 0x10, 0xf8, 0x50, 0x0d, 0x00, 0x20,
    0x02, 0x41, 0x18, 0x6a, 0x2f, 0x01, 0x00, 0x20, 0x0e, 0x46, 0x0d, 0x03, 0x0b,
};
// The test of one entry inside it: from the entry's address to the `br_if 3` of a match.
constexpr size_t kTestAt = 54, kTestLength = 48;
// Its call of the bytes' comparison (`memcmp`): the call instruction, then the function's index in two
// bytes.
constexpr size_t kCompareCallAt = 84, kCompareIndexAt = kCompareCallAt + 1, kCompareIndexLength = 2;

// Where the lookup starts in `build`, when it holds it exactly once.
std::optional<size_t> FindLookup(const uint8_t* build, size_t size) {
    const uint8_t* end = build + size;
    const auto* head = kLookup.begin();
    const auto* tail = kLookup.begin() + kCompareIndexAt + kCompareIndexLength;
    const std::boyer_moore_horspool_searcher before(head, head + kCompareIndexAt);
    std::optional<size_t> found;
    for (const uint8_t* at = std::search(build, end, before); at != end;
         at = std::search(at + 1, end, before)) {
        const uint8_t* rest = at + (tail - head);
        if (static_cast<size_t>(end - at) < kLookup.size() || !std::equal(tail, kLookup.end(), rest)) {
            continue;
        }
        if (found) {
            return std::nullopt;  // twice: which one is meant is a guess
        }
        found = static_cast<size_t>(at - build);
    }
    return found;
}

constexpr uint8_t kNop = 0x01, kEqz = 0x45, kEq = 0x46, kLtU = 0x49, kGtU = 0x4b, kGeU = 0x4f, kAdd = 0x6a,
                  kSub = 0x6b, kMul = 0x6c, kAnd = 0x71, kOr = 0x72, kShl = 0x74, kShrU = 0x76, kI32 = 0x7f;

// The entry's fields, as the lookup reads them.
constexpr uint32_t kHostBytes = 4, kHostLength = 8, kAddressBytes = 16, kAddressLength = 20, kPort = 24;

// The value on the stack, taken modulo 16, as the character of its hex digit (local 6 is scratch).
void HexDigit(WasmCode& code) {
    code.Const(15).Op(kAnd).Tee(6).Const('0').Op(kAdd);
    code.Get(6).Const(9).Op(kGtU).Const('a' - '0' - 10).Op(kMul).Op(kAdd);
}

// (entry, host bytes, host length, port) -> 1 when the entry serves the socket. Locals: 4 the host's byte
// being written, 5 the mailbox, 6 scratch, 7 the byte.
std::vector<uint8_t> MatchFunction(uint32_t compare) {
    WasmCode code;
    // Any entry but the catch-all serves exactly its host and port.
    code.Get(0).Load(kHostLength).Get(0).Load16(kPort).Op(kOr).If();
    code.Get(0).Load(kHostLength).Get(2).Op(kEq).Get(0).Load16(kPort).Get(3).Op(kEq).Op(kAnd).If();
    code.Get(0).Load(kHostBytes).Get(1).Get(2).Call(compare).Op(kEqz).Return();
    code.End();
    code.Const(0).Return();
    code.End();
    // The catch-all serves any other destination whose host fits its mailbox (a movie that asks for the
    // empty host gets it too, with an empty host in the mailbox, which the host refuses).
    code.Get(2)
        .Const(static_cast<int32_t>(SocketCatchAll::kMaxHostBytes))
        .Op(kGtU)
        .If()
        .Const(0)
        .Return()
        .End();
    const auto mailbox = static_cast<int32_t>(SocketCatchAll::kMailboxLength);
    code.Get(0).Load(kAddressLength).Const(mailbox).Op(kLtU).If().Const(0).Return().End();
    code.Get(0).Load(kAddressBytes).Get(0).Load(kAddressLength).Op(kAdd).Const(mailbox).Op(kSub).Set(5);
    uint32_t at = 0;
    for (const int shift : {12, 8, 4, 0}) {
        code.Get(5).Get(3).Const(shift).Op(kShrU);
        HexDigit(code);
        code.Store8(at++);
    }
    for (const int shift : {4, 0}) {
        code.Get(5).Get(2).Const(shift).Op(kShrU);
        HexDigit(code);
        code.Store8(at++);
    }
    code.Const(0).Set(4).Block().Loop();
    code.Get(4).Get(2).Op(kGeU).BrIf(1);
    code.Get(1).Get(4).Op(kAdd).Load8(0).Set(7);
    code.Get(5).Get(4).Const(1).Op(kShl).Op(kAdd).Get(7).Const(4).Op(kShrU);
    HexDigit(code);
    code.Store8(at);
    code.Get(5).Get(4).Const(1).Op(kShl).Op(kAdd).Get(7);
    HexDigit(code);
    code.Store8(at + 1);
    code.Get(4).Const(1).Op(kAdd).Set(4).Br(0);
    code.End().End();
    code.Const(1).End();

    std::vector<uint8_t> body = {0x01, 0x04, kI32};  // four i32 locals
    const std::vector<uint8_t> instructions = code.Take();
    body.insert(body.end(), instructions.begin(), instructions.end());
    std::vector<uint8_t> sized;
    AppendUnsignedLeb(sized, body.size());
    sized.insert(sized.end(), body.begin(), body.end());
    return sized;
}

// A section grown by `added` bytes at its end and by one in its count: the edit of its header (the
// size and the count that opens the content) and the insertion at its end.
bool GrowSection(const uint8_t* build, const WasmModule::Section& section, const std::vector<uint8_t>& added,
                 std::vector<BuildEdit>& edits) {
    size_t countEnd = section.content;
    uint32_t count = 0;
    if (!ReadUnsignedLeb(build, section.End(), &countEnd, &count)) {
        return false;
    }
    std::vector<uint8_t> newCount;
    AppendUnsignedLeb(newCount, static_cast<uint64_t>(count) + 1);
    const size_t newSize = section.size - (countEnd - section.content) + newCount.size() + added.size();
    BuildEdit header;
    header.offset = section.start + 1;
    header.removed = countEnd - header.offset;
    AppendUnsignedLeb(header.bytes, newSize);
    header.bytes.insert(header.bytes.end(), newCount.begin(), newCount.end());
    edits.push_back(std::move(header));
    edits.push_back(BuildEdit{section.End(), 0, added});
    return true;
}

}  // namespace

std::optional<std::vector<BuildEdit>> SocketCatchAll::Find(const uint8_t* build, size_t size) {
    const std::optional<size_t> found = FindLookup(build, size);
    if (!found) {
        return std::nullopt;
    }
    const std::optional<WasmModule> module = WasmModule::Read(build, size);
    if (!module) {
        return std::nullopt;
    }
    const WasmModule::Section* functions = module->Find(WasmModule::kFunction);
    const WasmModule::Section* code = module->Find(WasmModule::kCode);
    const std::optional<uint32_t> type = module->FindType({kI32, kI32, kI32, kI32}, {kI32});
    const size_t lookupAt = *found;
    if (functions == nullptr || code == nullptr || !type || lookupAt < code->content ||
        lookupAt + kLookup.size() > code->End() || functions->End() > code->start) {
        return std::nullopt;
    }
    size_t callAt = lookupAt + kCompareIndexAt;
    uint32_t compare = 0;
    if (!ReadUnsignedLeb(build, size, &callAt, &compare) ||
        callAt != lookupAt + kCompareIndexAt + kCompareIndexLength) {
        return std::nullopt;
    }
    const uint32_t match = module->ImportedFunctions() + module->DefinedFunctions();

    std::vector<BuildEdit> edits;
    WasmCode test;
    test.Get(9).Get(12).Op(kAdd).Tee(2).Get(13).Get(10).Get(14).Call(match).BrIf(3);
    BuildEdit inLoop{lookupAt + kTestAt, kTestLength, test.Take()};
    inLoop.bytes.resize(kTestLength, kNop);  // the function keeps its length
    edits.push_back(std::move(inLoop));

    std::vector<uint8_t> typeIndex;
    AppendUnsignedLeb(typeIndex, *type);
    if (!GrowSection(build, *functions, typeIndex, edits) ||
        !GrowSection(build, *code, MatchFunction(compare), edits)) {
        return std::nullopt;
    }
    std::sort(edits.begin(), edits.end(),
              [](const BuildEdit& a, const BuildEdit& b) { return a.offset < b.offset; });
    return edits;
}

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<SocketTarget> ParseSocketTarget(const std::string& text) {
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash > 5) {
        return std::nullopt;
    }
    SocketTarget target;
    for (size_t i = 0; i < slash; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        target.port = target.port * 10 + (text[i] - '0');
    }
    const std::string hex = text.substr(slash + 1);
    if (target.port < 1 || target.port > 65535 || hex.empty() || hex.size() % 2 != 0 ||
        hex.size() > 2 * SocketCatchAll::kMaxHostBytes) {
        return std::nullopt;
    }
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        const auto byte = static_cast<unsigned char>(high * 16 + low);
        if (byte <= 0x20 || byte == 0x7f || byte == '/' || byte == '\\') {
            return std::nullopt;
        }
        target.host += static_cast<char>(byte);
    }
    return target;
}

}  // namespace platform::flash
