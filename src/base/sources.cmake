target_sources(launcher_core PRIVATE
    base/sync/CSLock.cpp
    base/stream/BaseStream.cpp
    base/stream/HandleStream.cpp
    base/stream/FileStream.cpp
    base/string/AnsiString.cpp
    base/string/WideString.cpp
    base/string/Utf.cpp
    base/Tick.cpp
    base/Log.cpp
)
