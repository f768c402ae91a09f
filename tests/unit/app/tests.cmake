target_sources(core_unit_tests PRIVATE
    app/ElfImageTest.cpp
    app/PackageTest.cpp
    app/SettingsTest.cpp
    app/HelpersTest.cpp
    app/FrontEndChoiceTest.cpp
    app/StartupTest.cpp
    app/UpdateTest.cpp
    app/IntegrationTest.cpp
    app/RequestRouterTest.cpp
)
