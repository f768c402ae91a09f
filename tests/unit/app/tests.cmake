target_sources(core_unit_tests PRIVATE
    app/FrontEndChoiceTest.cpp
    app/StartupTest.cpp
    app/UpdateTest.cpp
    app/DesktopShortcutTest.cpp
    app/BrowserEmulationTest.cpp
    app/RequestRouterTest.cpp
    app/WarmPlayerTest.cpp
)
