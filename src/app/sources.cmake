target_sources(launcher_core PRIVATE
    app/ElfImage.cpp
    app/ZipArchive.cpp
    app/TextHelpers.cpp
    app/FileHelpers.cpp
    app/SettingsReader.cpp
    app/LauncherConfig.cpp
    app/FrontEndChoice.cpp
    app/DataDirectory.cpp
    app/UpdateLeftovers.cpp
    app/Startup.cpp
)
