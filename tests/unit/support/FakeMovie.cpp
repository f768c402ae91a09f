/*
 * Encodes requests to the file service, decodes its replies and drives both over a loopback
 * connection. A request is a command body wrapped in a frame. For a reply the fixed header is read
 * first, because it tells how many body bytes to wait for; the parser then walks the body with a
 * bounds-checked cursor. The parsed view borrows from the received bytes, and the client copies it
 * into a reply that owns its strings.
 */
#include "support/FakeMovie.h"

#include "prepare/SessionProtocol.h"

namespace testing_support {

namespace movie_wire {

namespace {

// A cursor over a reply body that notices when a field runs past its end.
class CReader {
public:
    explicit CReader(std::string_view body) : m_body(body) {}
    bool Ok() const { return m_ok; }
    uint8_t Byte() {
        if (!Has(1)) {
            return 0;
        }
        return static_cast<uint8_t>(m_body[m_at++]);
    }
    uint32_t U32() {
        if (!Has(4)) {
            return 0;
        }
        const uint32_t value = ReadLe32(m_body, m_at);
        m_at += 4;
        return value;
    }
    // Checks the length prefix first, then prefix, text and closing NUL together, so the cursor
    // moves over the whole field or not at all. "ab" is 02 00 61 62 00 and moves it by 5.
    std::string_view Text() {
        if (!Has(2)) {
            return {};
        }
        const size_t n = static_cast<uint8_t>(m_body[m_at]) | (static_cast<uint8_t>(m_body[m_at + 1]) << 8);
        if (!Has(2 + n + 1)) {
            return {};
        }
        const std::string_view value = m_body.substr(m_at + 2, n);
        m_at += 2 + n + 1;
        return value;
    }
    std::string_view Bytes(size_t n) {
        if (!Has(n)) {
            return {};
        }
        const std::string_view value = m_body.substr(m_at, n);
        m_at += n;
        return value;
    }

private:
    // A failure sticks: later reads give zero or empty values, so the parser can ask Ok() once at
    // the end. The cursor never passes the end, so the subtraction cannot wrap.
    bool Has(size_t n) {
        m_ok = m_ok && m_body.size() - m_at >= n;
        return m_ok;
    }

    std::string_view m_body;
    size_t m_at = 0;
    bool m_ok = true;
};

}  // namespace

std::string Le32(uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

uint32_t ReadLe32(std::string_view bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Going through uint8_t keeps a byte of 0x80 or more from being sign-extended over the
        // higher bytes.
        value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
    }
    return value;
}

std::string WireString(const std::string& text) {
    return std::string(1, static_cast<char>(text.size() & 0xFF)) + static_cast<char>(text.size() >> 8) +
           text + std::string(1, '\0');
}

std::string Frame(const std::string& body) {
    return Le32(0xCCEECCFFu) + Le32(static_cast<uint32_t>(body.size())) + body;
}

std::string GetFileRequest(uint32_t echo, const std::string& tag, const std::string& name) {
    return Frame("\x02" + Le32(echo) + Le32(echo + 1) + Le32(echo + 2) + WireString(tag) + WireString(name));
}

std::string SetAddressesRequest(const std::string& directory, const std::string& base) {
    return Frame("\x01" + WireString(directory) + WireString(base));
}

size_t ParseFileReply(std::string_view bytes, FileReplyView& reply) {
    if (bytes.size() < kFrameHeaderBytes) {
        return 0;
    }
    // A body length of 20 makes a frame of 28 bytes; bytes beyond that belong to whatever follows
    // and are not looked at.
    const size_t total = kFrameHeaderBytes + ReadLe32(bytes, 4);
    if (bytes.size() < total) {
        return 0;
    }
    CReader body(bytes.substr(kFrameHeaderBytes, total - kFrameHeaderBytes));
    if (body.Byte() != prepare::kCommandGetFile) {
        return 0;
    }
    FileReplyView parsed;
    for (uint32_t& echo : parsed.echo) {
        echo = body.U32();
    }
    parsed.tag = body.Text();
    parsed.status = body.Byte();
    parsed.length = body.U32();
    // The status decides the last field: raw bytes counted by the length field, or a
    // length-prefixed string with the address.
    if (parsed.status == prepare::kReplyFileFollows) {
        parsed.data = body.Bytes(parsed.length);
    } else {
        parsed.url = body.Text();
    }
    if (!body.Ok()) {
        return 0;
    }
    reply = parsed;
    return total;
}

}  // namespace movie_wire

bool CFakeMovie::Handshake(int timeoutMs) {
    Send(prepare::kHandshakeToken);
    // Takes just four bytes, so anything sent after the greeting stays queued for the next read.
    return Read(4, timeoutMs) == prepare::kGreetingToken;
}

FileReply CFakeMovie::ReadReply(int timeoutMs) {
    FileReply reply;
    const std::string header = Read(movie_wire::kFrameHeaderBytes, timeoutMs);
    if (header.size() < movie_wire::kFrameHeaderBytes) {
        return reply;
    }
    // Header and body each get the full timeout, so the call can take up to twice that. A body cut
    // short makes the parser return 0 and the reply keeps status -1.
    const std::string frame = header + Read(movie_wire::ReadLe32(header, 4), timeoutMs);
    movie_wire::FileReplyView view;
    if (movie_wire::ParseFileReply(frame, view) == 0) {
        return reply;
    }
    for (int i = 0; i < 3; ++i) {
        reply.echo[i] = view.echo[i];
    }
    // The views point into the local frame, so the texts have to be copied before it goes out of
    // scope.
    reply.tag = view.tag;
    reply.status = view.status;
    reply.length = view.length;
    reply.data = view.data;
    reply.url = view.url;
    return reply;
}

}  // namespace testing_support
