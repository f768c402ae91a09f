target_sources(core_unit_tests PRIVATE
    config/ElfImageTest.cpp
    config/PackageTest.cpp
    config/SettingsTest.cpp
    config/TextHelpersTest.cpp
    config/ProgramNameTest.cpp
    config/PackageEntriesTest.cpp
)
