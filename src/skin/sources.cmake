target_sources(launcher_ui PRIVATE
    skin/SkinButtonLogic.cpp
    skin/ProgressModel.cpp
    skin/SkinButton.cpp
    skin/ProgressCtrlST.cpp
    skin/StandardDialog.cpp
    skin/TranslucentDialog.cpp
)
