target_sources(launcher_core PRIVATE
    prepare/SuffixList.cpp
    prepare/HeadScramble.cpp
    prepare/GameParams.cpp
    prepare/FileChecksum.cpp
    prepare/ResourceDictionary.cpp
)
