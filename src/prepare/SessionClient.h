#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/inet/socket/CustomQVServerClientSocket.h"
#include "prepare/SessionProtocol.h"

namespace prepare {

class CSessionServer;

// What a command-2 request carries back in its reply: three opaque numbers and the tag.
struct FileRequestEcho {
    uint32_t values[3] = {0, 0, 0};
    std::string tag;
};

// One connection of the game movie to the file service. Everything here runs on the server's data
// thread, except construction on the accept thread.
class CSessionClient : public kolib::inet::socket::CCustomQVServerClientSocket {
public:
    CSessionClient(CSessionServer& server, int id);

    void OnDisconnected() override;
    void OnPeriodic() override;
    void HandlePacket(uint8_t command, kolib::inet::socket::CPacketReader& reader) override;
    bool CheckMagic(uint32_t value) override;
    void OnHandshake() override;

    // The directory this connection's files are cached in; ends with "/" when not empty. Its files are
    // reached below it without following links.
    void SetCacheDirectory(const std::string& path);
    // The URL prefix of this connection's downloads; ends with "/" when not empty.
    void SetResourceBase(const std::string& url);

    // Reply with `length` bytes that `fill` writes straight into the reply (status 0), so a file is read
    // into the very buffer that is sent. When `fill` answers false nothing is sent.
    template <typename Fill>
    bool SendFileFilledBy(const FileRequestEcho& echo, size_t length, Fill&& fill) {
        kolib::inet::socket::CDataPacket* packet = nullptr;
        BeginReply(packet, echo, kReplyFileFollows);
        packet->WriteUInt32(static_cast<uint32_t>(length));
        packet->Reserve(length);
        if (!fill(packet->Cursor() - length)) {
            DropReply(packet);
            return false;
        }
        SendPacket(packet);
        return true;
    }
    // Reply with the outcome of a download: status 0 and the body, or status 1, the body's length and the
    // URL that was asked for.
    void SendDownloadResult(const FileRequestEcho& echo, bool ok, const std::vector<uint8_t>& body,
                            const std::string& url);

    int Id() const { return m_id; }
    CSessionServer& Server() const { return m_server; }
    const std::string& CacheDirectory() const { return m_cacheDirectory; }
    // The service's cache directory that this connection's files lie below, and where below it ("" or a
    // "/" separated path ending with "/"), resolved. Files are opened from the first along the second.
    const std::string& CacheRoot() const { return m_cacheRoot; }
    const std::string& CacheBelowRoot() const { return m_cacheBelowRoot; }
    const std::string& ResourceBase() const { return m_resourceBase; }
    uint64_t DisconnectTime() const { return m_disconnectTime; }

private:
    void SetAddresses(kolib::inet::socket::CPacketReader& reader);
    void GetFile(kolib::inet::socket::CPacketReader& reader);
    void BeginReply(kolib::inet::socket::CDataPacket*& packet, const FileRequestEcho& echo, uint8_t status);
    // Gives a reply that will not be sent back to the free packets.
    void DropReply(kolib::inet::socket::CDataPacket* packet);

    CSessionServer& m_server;
    int m_id;
    uint64_t m_disconnectTime = 0;
    uint64_t m_nextTrim = 0;
    std::string m_cacheDirectory;
    std::string m_cacheRoot;
    std::string m_cacheBelowRoot;
    std::string m_resourceBase;
};

}  // namespace prepare
