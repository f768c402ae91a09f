target_sources(core_unit_tests PRIVATE
    skin/SkinButtonLogicTest.cpp
    skin/ProgressModelTest.cpp
)
