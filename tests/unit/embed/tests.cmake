target_sources(core_unit_tests PRIVATE
    embed/GameFrameCipherTest.cpp
    embed/GameFrameFileTest.cpp
    embed/FlashMemoryStreamTest.cpp
)
