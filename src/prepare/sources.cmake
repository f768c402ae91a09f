target_sources(launcher_core PRIVATE
    prepare/HeadScramble.cpp
    prepare/GameParams.cpp
    prepare/GameAddress.cpp
    prepare/LoadingSteps.cpp
    prepare/FileChecksum.cpp
    prepare/ResourceDictionary.cpp
)
# The local file service the game movie fetches its resources from.
target_sources(launcher_core PRIVATE
    prepare/ResourceName.cpp
    prepare/SessionClient.cpp
    prepare/SessionServer.cpp
    prepare/ResourceCache.cpp
    prepare/FileService.cpp
)
