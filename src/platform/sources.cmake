# The parts of the platform layer that need no window toolkit.
target_sources(launcher_core PRIVATE
    platform/sys/ModulePath.cpp
    platform/sys/SpecialFolders.cpp
    platform/sys/MappedFile.cpp
    platform/sys/Process.cpp
    platform/sys/KeyStore.cpp
    platform/sys/DesktopEntry.cpp
    platform/sys/NetworkAdapter.cpp
    platform/sys/WebDataFolders.cpp
    platform/uitypes/Geometry.cpp
    platform/flash/FlashValue.cpp
    platform/flash/InvokeXml.cpp
    platform/flash/ScriptText.cpp
    platform/flash/PendingCalls.cpp
    platform/flash/MovieStream.cpp
    platform/flash/ShownPixels.cpp
    platform/flash/WebOrigin.cpp
    platform/flash/AddressRange.cpp
    platform/flash/CrossDomainPolicy.cpp
    platform/flash/MovieReach.cpp
    platform/flash/RenderingChoice.cpp
    platform/flash/CollectorPacing.cpp
    platform/flash/SocketQueueCopy.cpp
    platform/flash/PlayerBuildPatches.cpp
    platform/flash/ScriptEngineTuning.cpp
    platform/flash/MovieHandOver.cpp
)
