target_sources(core_unit_tests PRIVATE
    prepare/GameParamsTest.cpp
    prepare/HeadScrambleTest.cpp
    prepare/FileChecksumTest.cpp
    prepare/ResourceDictionaryTest.cpp
    prepare/ResourceNameTest.cpp
    prepare/MovieWireTest.cpp
    prepare/LoadingStepsTest.cpp
)
