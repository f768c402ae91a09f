# The skinned controls' plain logic: button states and the progress bar's arithmetic.
target_sources(launcher_core PRIVATE
    skin/SkinButtonLogic.cpp
    skin/ProgressModel.cpp
)
