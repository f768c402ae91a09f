target_sources(launcher_core PRIVATE
    prepare/SuffixList.cpp
)
