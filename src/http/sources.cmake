target_sources(launcher_core PRIVATE
    http/CurlHttpClient.cpp
    http/ReceiveBuffer.cpp
    http/ResponseFileWriter.cpp
    http/PageFetch.cpp
)
