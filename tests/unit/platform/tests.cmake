target_sources(core_unit_tests PRIVATE
    platform/FlashBridgeTest.cpp
    platform/ShownPixelsTest.cpp
    platform/WebDataFoldersTest.cpp
    platform/MovieReachTest.cpp
    platform/GeometryTest.cpp
)
