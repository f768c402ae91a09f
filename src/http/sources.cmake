target_sources(launcher_core PRIVATE
    http/CurlHttpClient.cpp
    http/PageFetch.cpp
)
