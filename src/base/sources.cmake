target_sources(launcher_core PRIVATE
    base/sync/CSLock.cpp
    base/stream/BaseStream.cpp
    base/stream/HandleStream.cpp
    base/stream/FileStream.cpp
    base/string/AnsiString.cpp
    base/string/WideString.cpp
    base/string/Utf.cpp
    base/string/RandomHex.cpp
    base/string/WebAddress.cpp
    base/file/BeneathDirectory.cpp
    base/file/FileHelpers.cpp
    base/file/WritableDirectory.cpp
    base/file/PrivateFile.cpp
    base/file/ZipArchive.cpp
    base/xml/XmlDocument.cpp
    base/Tick.cpp
    base/Log.cpp
    base/MessageBox.cpp
    base/MemoryPolicy.cpp
)
target_sources(launcher_core PRIVATE
    base/inet/socket/CustomSocket.cpp
    base/inet/socket/DataPacket.cpp
    base/inet/socket/SendPacketPool.cpp
    base/inet/socket/CustomWorkSocket.cpp
    base/inet/socket/CustomServerClientSocket.cpp
    base/inet/socket/CustomQVServerClientSocket.cpp
    base/inet/socket/ServerListener.cpp
    base/inet/socket/ClientList.cpp
    base/inet/socket/CustomServerSocket.cpp
)
# How the file service cuts frames out of a byte stream and reads their bodies: part of the core, and
# on its own the input of the frame fuzzer (tests/fuzz).
add_library(launcher_framing OBJECT
    base/inet/socket/PacketReader.cpp
    base/inet/socket/FrameParser.cpp
)
target_include_directories(launcher_framing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_sources(launcher_core PRIVATE $<TARGET_OBJECTS:launcher_framing>)
