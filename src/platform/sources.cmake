# The parts of the platform layer that need no window toolkit.
target_sources(launcher_core PRIVATE
    platform/sys/ModulePath.cpp
    platform/sys/SpecialFolders.cpp
    platform/sys/MappedFile.cpp
    platform/sys/Process.cpp
    platform/sys/KeyStore.cpp
)
