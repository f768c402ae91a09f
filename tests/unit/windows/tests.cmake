target_sources(core_unit_tests PRIVATE
    windows/LauncherLogicTest.cpp
    windows/TrayDecisionTest.cpp
    windows/GameLayoutTest.cpp
    windows/GameDisplayStateTest.cpp
    windows/GameInputTest.cpp
    windows/GameAutostartTest.cpp
    windows/GameMenuTest.cpp
)
