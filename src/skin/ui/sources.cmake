# The skinned button, the progress bar and the picture window with its companion.
target_sources(launcher_ui PRIVATE
    skin/ui/SkinButton.cpp
    skin/ui/ProgressCtrlST.cpp
    skin/ui/StandardDialog.cpp
    skin/ui/TranslucentDialog.cpp
)
