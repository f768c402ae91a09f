# The operator's package appended to the executable and the settings read from it: what the start-up
# checks and the windows read.
target_sources(launcher_core PRIVATE
    config/ElfImage.cpp
    config/TextHelpers.cpp
    config/SettingsReader.cpp
    config/LauncherConfig.cpp
    config/ProgramName.cpp
    config/PackageEntries.cpp
)
