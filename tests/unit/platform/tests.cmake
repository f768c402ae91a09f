target_sources(core_unit_tests PRIVATE
    platform/FlashBridgeTest.cpp
    platform/ShownPixelsTest.cpp
    platform/WebDataFoldersTest.cpp
    platform/MovieReachTest.cpp
    platform/SocketPolicyCheckTest.cpp
    platform/RenderingChoiceTest.cpp
    platform/GeometryTest.cpp
    platform/ScriptEngineTuningTest.cpp
    platform/MovieHandOverTest.cpp
    platform/CrashPolicyTest.cpp
)
target_sources(core_unit_tests PRIVATE platform/CollectorPacingTest.cpp platform/SocketQueueCopyTest.cpp
    platform/SocketCatchAllTest.cpp)
set_source_files_properties(platform/CollectorPacingTest.cpp platform/SocketQueueCopyTest.cpp
    platform/SocketCatchAllTest.cpp PROPERTIES
    COMPILE_DEFINITIONS RUFFLE_DIR="${PROJECT_SOURCE_DIR}/third_party/ruffle/node_modules/@ruffle-rs/ruffle")
