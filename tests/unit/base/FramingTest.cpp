/*
 * Tests the path of a framed message from raw bytes to typed fields and from queued packets to a
 * socket. On the way in, ParseFrames walks a buffer and reports to an IFrameSink, and
 * CPacketReader then takes a body apart within its bounds. On the way out, CDataPacket collects
 * bytes, CSendPacketPool recycles and queues packets, and CCustomSocket sends them and tells how
 * each transfer ended. The socket tests use non-blocking socket pairs, so one thread can play both
 * ends without hanging.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/inet/socket/CustomSocket.h"
#include "base/inet/socket/DataPacket.h"
#include "base/inet/socket/FrameParser.h"
#include "base/inet/socket/PacketReader.h"
#include "base/inet/socket/SendPacketPool.h"

using namespace kolib::inet::socket;

namespace {

// Builds the wire form of a frame: four magic bytes, the body length as four bytes with the lowest
// first, then the body. A 4-byte body gives FF CC EE CC 04 00 00 00 and the body. The first body
// byte is the command, so the length counts it too.
std::string Frame(const std::string& body) {
    std::string frame = "\xFF\xCC\xEE\xCC";
    const uint32_t length = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) {
        frame += static_cast<char>(length >> (8 * i));
    }
    return frame + body;
}

// Records what the parser reports, as text.
class CRecordingSink : public IFrameSink {
public:
    // The payload comes without the command byte: the body 02 "abc" is recorded as "frame 2 abc".
    void OnFrame(uint8_t command, const uint8_t* payload, size_t length) override {
        events.push_back("frame " + std::to_string(command) + " " +
                         std::string(reinterpret_cast<const char*>(payload), length));
    }
    void OnEmptyFrame() override { events.push_back("empty"); }
    void OnResync(size_t skipped) override { events.push_back("resync " + std::to_string(skipped)); }
    void OnNoHeader() override { events.push_back("no header"); }
    void OnOversized(uint32_t length) override { events.push_back("oversized " + std::to_string(length)); }
    std::vector<std::string> events;
};

}  // namespace

TEST(FrameParser, WalksFramesAndRecoversFromGarbage) {
    struct Case {
        const char* name;
        std::string data;
        std::vector<std::string> events;
        size_t position;  // where reading resumes
    };
    // The literal is split because a hex escape takes every hex digit that follows: written as one
    // piece, a, b and c would become part of the escape. The whole frame is 8 + 4 = 12 bytes.
    const std::string a = Frame(
        "\x02"
        "abc");
    const std::string b = Frame(
        "\x01"
        "xy");
    // The position says how much the caller may drop. An incomplete frame stays in the buffer from
    // its magic on, so 12 + 9 bytes resume at 12. Without any magic the last byte is still kept,
    // 19 of 20. Garbage before a lone magic is skipped, but the magic stays until its length
    // arrives. The oversized length bytes 01 00 20 00 are 0x200001 = 2097153, above the limit of
    // 1048576, and the walk stops in front of that frame.
    const Case cases[] = {
        {"two frames in one buffer", a + b, {"frame 2 abc", "frame 1 xy"}, a.size() + b.size()},
        {"second frame incomplete", a + b.substr(0, 9), {"frame 2 abc"}, a.size()},
        {"header incomplete", b.substr(0, 7), {}, 0},
        {"garbage between frames",
         a + "junk!" + b,
         {"frame 2 abc", "resync 5", "frame 1 xy"},
         a.size() + 5 + b.size()},
        {"empty frame is skipped", Frame("") + b, {"empty", "frame 1 xy"}, 8 + b.size()},
        {"no magic anywhere", std::string(20, 'z'), {"no header"}, 19},
        {"magic at the very end only", std::string(9, 'z') + "\xFF\xCC\xEE\xCC", {"resync 9"}, 9},
        {"oversized frame",
         std::string("\xFF\xCC\xEE\xCC\x01\x00\x20\x00", 8) + "x",
         {"oversized 2097153"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingSink sink;
        const size_t position =
            ParseFrames(reinterpret_cast<const uint8_t*>(c.data.data()), c.data.size(), 0, 1024 * 1024, sink);
        EXPECT_EQ(sink.events, c.events);
        EXPECT_EQ(position, c.position);
    }
}

TEST(FrameParser, HasFrameWorkWhenAWalkWouldActNow) {
    struct Case {
        const char* name;
        std::string bytes;
        bool work;
    };
    const std::string whole = Frame(
        "\x02"
        "abc");
    // The limit here is 32. Eight header bytes that announce 40 are already work, because the
    // frame can be refused without its body, while a header within the limit has to wait for the
    // rest.
    const Case cases[] = {
        {"nothing", "", false},
        {"part of a header", whole.substr(0, 5), false},
        {"a header without its body", whole.substr(0, 9), false},
        {"a whole frame", whole, true},
        {"a whole frame and part of the next", whole + whole.substr(0, 10), true},
        {"an empty frame", Frame(""), true},
        {"a frame over the limit", Frame(std::string(40, 'x')).substr(0, 8), true},
        {"garbage before a header", "garbage!" + whole, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasFrameWork(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), 32), c.work);
    }
}

TEST(PacketReader, NeverReadsPastTheBody) {
    // The lowest byte comes first, so 78 56 34 12 reads as 0x12345678.
    const uint8_t bytes[] = {0x78, 0x56, 0x34, 0x12, 0xAA, 0xBB};
    CPacketReader numbers(bytes, bytes + sizeof bytes);
    EXPECT_EQ(numbers.ReadUInt32(), 0x12345678u);
    EXPECT_EQ(numbers.ReadUInt32(), 0xBBAAu);  // what is left, high bytes zero
    EXPECT_EQ(numbers.ReadUInt32(), 0u);

    struct Case {
        const char* name;
        std::string body;
        size_t capacity;
        int result;
        std::string text;
        size_t remaining;
    };
    // A string is a two-byte length, the text and a terminating zero. In the first case 2 + 3 + 1
    // of 7 bytes are consumed and Z remains. The result is the announced length, not the number of
    // bytes copied: a capacity of 4 holds "abc" and a zero but still answers 5, and a length of 9
    // with two bytes left answers 9. Half a length prefix counts as an empty string and is used
    // up.
    const Case cases[] = {
        {"whole string",
         std::string("\x03\x00"
                     "abc\0"
                     "Z",
                     7),
         16, 3, "abc", 1},
        {"destination too small",
         std::string("\x05\x00"
                     "abcde\0",
                     8),
         4, 5, "abc", 0},
        {"length beyond the body",
         std::string("\x09\x00"
                     "ab",
                     4),
         16, 9, "ab", 0},
        {"one byte only", std::string("\x01", 1), 16, 0, "", 0},
        {"nothing", std::string(), 16, 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const uint8_t*>(c.body.data());
        CPacketReader reader(data, data + c.body.size());
        // Filled beforehand, so the empty cases pass only if the reader writes a terminator even
        // when there is nothing to copy.
        char destination[16] = "garbage";
        EXPECT_EQ(reader.ReadString(destination, c.capacity), c.result);
        EXPECT_EQ(std::string(destination), c.text);
        EXPECT_EQ(reader.Remaining(), c.remaining);
    }
}

TEST(DataPacket, GrowsIn256ByteStepsAndKeepsOffsets) {
    CDataPacket packet;
    packet.WriteUInt32(0xCCEECCFFu);
    EXPECT_EQ(packet.Capacity(), 256u);
    packet.Reserve(4);
    packet.WriteString("hello");
    // The four bytes of the number, four reserved, then the string as a two-byte length, five
    // characters and a zero: 16 in all.
    EXPECT_EQ(packet.Size(), 4u + 4 + 2 + 5 + 1);
    const std::string big(600, 'b');
    packet.WriteBytes(big.data(), big.size());
    // 16 + 600 + 256 = 872, which holds three whole steps of 256, so the capacity is 768.
    EXPECT_EQ(packet.Capacity(), ((16 + 600 + 256) / 256) * 256);
    // Offset 8 lies behind the number and the reserved bytes. The string must still be there after
    // the buffer has grown from 256 to 768.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packet.Memory()) + 8, 8),
              std::string("\x05\x00hello\0", 8));
    EXPECT_EQ(packet.Cursor(), packet.DataEnd());
    packet.ReleaseMemory();
}

TEST(SendPacketPool, BlocksOfRecordsEmptyPacketsAndTrimming) {
    CSendPacketPool pool;
    CDataPacket* first = pool.AllocPacket();
    EXPECT_EQ(pool.RecordCount(), 64);  // one block of 64 for a single packet
    EXPECT_EQ(pool.FreeCount(), 63);
    pool.QueuePacket(first);  // empty: straight back to the free list
    EXPECT_EQ(pool.FreeCount(), 64);
    EXPECT_FALSE(pool.HasQueuedPackets());

    kolib::container::CBaseList<CDataPacket*> many;
    pool.AllocPackets(many, 100, nullptr);
    EXPECT_EQ(many.Count(), 100);
    // The new block is sized from the full request of 100, not from the 36 that the 64 free
    // records fall short by; that would have added only 64.
    EXPECT_EQ(pool.RecordCount(), 64 + 128);  // (100 + 32) down to a multiple of 32

    // 4 MiB of idle memory stays; more is released.
    const std::string chunk(65536 - 256, 'm');
    // By the growth rule 65280 bytes need (65280 + 256) / 256 * 256 = 65536 bytes of capacity, so
    // 64 packets hold exactly 4 MiB.
    for (int i = 0; i < 64; ++i) {
        many[i]->WriteBytes(chunk.data(), chunk.size());
    }
    for (int i = 0; i < 64; ++i) {
        // Emptying drops the content but keeps the capacity, so each packet goes back to the free
        // list as idle memory.
        many[i]->Empty();
        pool.QueuePacket(many[i]);
    }
    const int freeBefore = pool.FreeCount();
    pool.TrimFreePackets();
    EXPECT_EQ(pool.FreeCount(), freeBefore);  // exactly 64 * 65536 = 4194304 bytes: kept
    // One byte costs a step of 256, which lifts the idle memory to 4194560, just over the limit.
    // Trimming then clears the free list completely.
    many[64]->WriteBytes("x", 1);
    many[64]->Empty();
    pool.QueuePacket(many[64]);
    pool.TrimFreePackets();
    EXPECT_EQ(pool.FreeCount(), 0);
}

// Queued packets leave in gathered sends through a socket whose buffer is far smaller than the queue, so
// sends stop part-way through a packet and through a gather: the peer must still get every byte once and
// in order, and the queue must end empty.
TEST(SendPacketPool, GatheredSendsKeepOrderThroughPartialWrites) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CCustomSocket sender;
    sender.Attach(ends[0]);
    // Sender and receiver share this thread, so a blocking send into the full buffer would wait
    // forever for a read that comes after it.
    ASSERT_TRUE(sender.SetBlocking(false));
    const int small = 4096;
    setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);

    CSendPacketPool pool;
    std::string expected;
    for (int i = 0; i < 150; ++i) {  // more packets than one gather takes, some empty
        CDataPacket* packet = pool.AllocPacket();
        // The sizes are scattered but the same on each run: 0 for i = 0, then 1919, then 838. The
        // letter changes from packet to packet, so swapped packets show up in the comparison.
        const std::string body(static_cast<size_t>((i * 7919) % 3000), static_cast<char>('a' + i % 26));
        packet->WriteBytes(body.data(), body.size());
        expected += body;
        pool.QueuePacket(packet);
    }
    std::string received;
    char chunk[8192];
    // The bound on the rounds turns lost bytes into a failed check instead of an endless loop.
    for (int round = 0; round < 100000 && received.size() < expected.size(); ++round) {
        pool.SendQueued(sender);
        const ssize_t got = recv(ends[1], chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            received.append(chunk, static_cast<size_t>(got));
        }
    }
    pool.SendQueued(sender);
    EXPECT_EQ(received.size(), expected.size());
    // Compared as a boolean, so a mismatch does not print both long strings.
    EXPECT_TRUE(received == expected);
    EXPECT_EQ(pool.QueuedBytes(), 0u);
    EXPECT_FALSE(pool.HasQueuedPackets());
    close(ends[1]);
}

namespace {

// Counts how often the socket notices that it was disconnected.
class CCountingSocket : public CCustomSocket {
public:
    void OnDisconnected() override { ++disconnects; }
    int disconnects = 0;
};

}  // namespace

// Every way a transfer on a non-blocking socket can end, as its result says it: bytes moved, nothing to
// do now, the peer gone and an error; the last two close the socket and are noticed once.
TEST(CustomSocket, TransfersAnswerHowTheyEnded) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    CCountingSocket socket;
    socket.Attach(ends[0]);
    ASSERT_TRUE(socket.SetBlocking(false));
    char buffer[64];

    const SocketResult nothing = socket.Recv(buffer, sizeof buffer, 0);
    EXPECT_TRUE(nothing.IsWouldBlock());
    EXPECT_EQ(nothing.Bytes(), 0u);

    ASSERT_EQ(send(ends[1], "hello", 5, 0), 5);
    const SocketResult got = socket.Recv(buffer, sizeof buffer, 0);
    EXPECT_TRUE(got.IsDone());
    EXPECT_EQ(got.Bytes(), 5u);

    // A send larger than the socket takes: Done with what went, then WouldBlock with nothing.
    const std::string big(4 * 1024 * 1024, 'b');
    // The peer reads nothing, so the socket buffer fills up long before 4 MiB have gone.
    const SocketResult part = socket.Send(big.data(), big.size(), 0);
    EXPECT_TRUE(part.IsDone());
    EXPECT_GT(part.Bytes(), 0u);
    EXPECT_LT(part.Bytes(), big.size());
    EXPECT_TRUE(socket.Send(big.data(), big.size(), 0).IsWouldBlock());

    // The peer leaves what it was sent unread: the connection is reset.
    close(ends[1]);
    const SocketResult reset = socket.Recv(buffer, sizeof buffer, 0);
    EXPECT_TRUE(reset.IsFailed());
    EXPECT_EQ(reset.Error(), ECONNRESET);
    EXPECT_EQ(socket.GetSocket(), kInvalidSocket);
    EXPECT_EQ(socket.disconnects, 1);

    // The peer closes in order.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    // The array could be reused because both old descriptors are closed, ends[1] by hand and
    // ends[0] by the failed Recv. This time no data is left unread at the peer, so its close
    // arrives as an end of stream and not as a reset.
    CCountingSocket reader;
    reader.Attach(ends[0]);
    ASSERT_TRUE(reader.SetBlocking(false));
    close(ends[1]);
    EXPECT_TRUE(reader.Recv(buffer, sizeof buffer, 0).IsClosed());
    EXPECT_FALSE(reader.IsConnected());
    EXPECT_EQ(reader.GetSocket(), kInvalidSocket);
    EXPECT_EQ(reader.disconnects, 1);
}
