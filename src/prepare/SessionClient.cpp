#include "prepare/SessionClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "base/Log.h"
#include "base/Tick.h"
#include "base/file/BeneathDirectory.h"
#include "base/string/Utf.h"
#include "base/string/WebAddress.h"
#include "prepare/ResourceCache.h"
#include "prepare/ResourceName.h"
#include "prepare/SessionProtocol.h"
#include "prepare/SessionServer.h"

namespace prepare {

using kolib::inet::socket::CDataPacket;
using kolib::inet::socket::CPacketReader;

namespace {

// Whether `base` is the resource base `allowed` or a folder below it: the same scheme, host and port
// (their letters in any case) and a path that starts with the allowed one, with no ".." step out of it.
bool IsBaseWithin(const std::string& base, const std::string& allowed) {
    if (allowed.empty()) {
        return false;
    }
    const auto normal = [](std::string url) {
        const size_t scheme = url.find("://");
        const size_t pathStart = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
        const size_t authorityEnd = pathStart == std::string::npos ? url.size() : pathStart;
        for (size_t i = 0; i < authorityEnd; ++i) {
            url[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
        }
        if (url.back() != '/') {
            url += '/';
        }
        return url;
    };
    const std::string asked = normal(base);
    const std::string own = normal(allowed);
    return asked.compare(0, own.size(), own) == 0 &&
           asked.find("/../", own.size() - 1) == std::string::npos &&
           asked.find("/..?", own.size() - 1) == std::string::npos;
}

// Reads a string of the request into a buffer of `capacity` bytes, keeping the bytes exactly (a NUL
// inside stays visible to the caller's checks). A string cut short by the end of the frame is what it
// holds, not its announced length.
std::string ReadText(CPacketReader& reader, size_t capacity) {
    const size_t present = reader.Remaining() >= 2 ? reader.Remaining() - 2 : 0;
    std::string buffer(capacity, '\0');
    const int length = reader.ReadString(buffer.data(), capacity);
    buffer.resize(std::min({static_cast<size_t>(length), capacity - 1, present}));
    return buffer;
}

}  // namespace

CSessionClient::CSessionClient(CSessionServer& server, int id) : m_server(server), m_id(id) {}

void CSessionClient::OnDisconnected() {
    m_disconnectTime = kolib::GetTickMs();
}

void CSessionClient::OnPeriodic() {
    const uint64_t now = kolib::GetTickMs();
    if (now >= m_nextTrim) {
        TrimFreePackets();
        m_nextTrim = now + kPoolTrimIntervalMs;
    }
}

bool CSessionClient::CheckMagic(uint32_t value) {
    return value == TokenValue(kHandshakeToken);
}

void CSessionClient::OnHandshake() {
    kolib::Log(kolib::kLogInfo, "连接新的客户端,localddr=%s", m_cacheDirectory.c_str());
    CDataPacket* packet = AllocPacket();
    packet->Empty();
    packet->WriteBytes(kGreetingToken, 4);
    QueuePacket(packet);
}

void CSessionClient::SetCacheDirectory(const std::string& path) {
    m_cacheDirectory = path;
    if (!m_cacheDirectory.empty() && m_cacheDirectory.back() != '/') {
        m_cacheDirectory += '/';
    }
    m_cacheRoot = m_cacheDirectory;
    m_cacheBelowRoot.clear();
}

void CSessionClient::SetResourceBase(const std::string& url) {
    m_resourceBase = url;
    if (!m_resourceBase.empty() && m_resourceBase.back() != '/') {
        m_resourceBase += '/';
    }
}

void CSessionClient::HandlePacket(uint8_t command, CPacketReader& reader) {
    if (command == kCommandSetAddresses) {
        SetAddresses(reader);
    } else if (command == kCommandGetFile) {
        GetFile(reader);
    }
}

void CSessionClient::SetAddresses(CPacketReader& reader) {
    const std::string directory = ReadText(reader, kAddressBufferBytes);
    if (kolib::string::Utf16Length(directory) + 1 > kMaxAddressUtf16Units) {
        kolib::Log(kolib::kLogInfo, "地址设置error");
        return;
    }
    // The movie may narrow its cache to a folder inside the service's own, never point it elsewhere.
    const std::string serverDirectory = m_server.CacheDirectory();
    std::string below;
    if (serverDirectory.empty() || !DirectoryBelow(directory, serverDirectory, below) ||
        !kolib::file::CBeneathDirectory(serverDirectory).HasNoLinks(below)) {
        kolib::Log(kolib::kLogWarning, "本地地址 %s is outside %s, keeping %s", directory.c_str(),
                   serverDirectory.c_str(), m_cacheDirectory.c_str());
    } else {
        kolib::Log(kolib::kLogInfo, "本地地址设置为%s", directory.c_str());
        SetCacheDirectory(directory);
        m_cacheRoot = serverDirectory;
        m_cacheBelowRoot = below.empty() ? below : below + "/";
    }
    const std::string base = ReadText(reader, kAddressBufferBytes);
    if (kolib::string::Utf16Length(base) + 1 > kMaxAddressUtf16Units) {
        kolib::Log(kolib::kLogWarning, "资源地址设置error");
        return;
    }
    if (!kolib::string::IsWebAddress(base)) {
        kolib::Log(kolib::kLogWarning, "资源地址 %s is not an http or https address, keeping %s",
                   base.c_str(), m_resourceBase.c_str());
        return;
    }
    // Only the operator's CDN, as the loading window learned it, or a folder of it: downloads land in the
    // cache, where the next start takes them as the game's own.
    if (!IsBaseWithin(base, m_server.ResourceBase())) {
        kolib::Log(kolib::kLogWarning, "资源地址 %s is not the game's CDN %s, keeping %s", base.c_str(),
                   m_server.ResourceBase().c_str(), m_resourceBase.c_str());
        return;
    }
    kolib::Log(kolib::kLogInfo, "资源地址设置为%s", base.c_str());
    SetResourceBase(base);
}

void CSessionClient::GetFile(CPacketReader& reader) {
    FileRequestEcho echo;
    for (uint32_t& value : echo.values) {
        value = reader.ReadUInt32();
    }
    echo.tag = ReadText(reader, kMaxTagBytes + 1);
    const std::string name = ReadText(reader, kMaxNameBytes + 1);
    ResolveFile(*this, echo, name);
}

void CSessionClient::BeginReply(CDataPacket*& packet, const FileRequestEcho& echo, uint8_t status) {
    packet = BeginPacket(kCommandGetFile);
    for (const uint32_t value : echo.values) {
        packet->WriteUInt32(value);
    }
    packet->WriteString(echo.tag.data(), static_cast<int>(echo.tag.size()));
    packet->WriteByte(status);
}

void CSessionClient::DropReply(CDataPacket* packet) {
    packet->Empty();
    QueuePacket(packet);  // an empty packet goes back to the free list
}

void CSessionClient::SendDownloadResult(const FileRequestEcho& echo, bool ok,
                                        const std::vector<uint8_t>& body, const std::string& url) {
    CDataPacket* packet = nullptr;
    BeginReply(packet, echo, ok ? kReplyFileFollows : kReplyFailed);
    packet->WriteUInt32(static_cast<uint32_t>(body.size()));
    if (ok) {
        packet->WriteBytes(body.data(), body.size());
    } else {
        packet->WriteString(url.data(), static_cast<int>(url.size()));
    }
    SendPacket(packet);
}

}  // namespace prepare
