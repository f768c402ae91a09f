target_sources(core_unit_tests PRIVATE
    embed/GameFrameCipherTest.cpp
    embed/GameFrameFileTest.cpp
    embed/FlashMemoryStreamTest.cpp
    embed/MovieCallProtocolTest.cpp
    embed/MovieCommandTest.cpp
    embed/MachineInfoTest.cpp
    embed/FlashLauncherLogicTest.cpp
    embed/OperatorAddressesTest.cpp
)
target_sources(core_threaded_tests PRIVATE
    embed/OutsideAddressLookupThreadedTest.cpp
)
