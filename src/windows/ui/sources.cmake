# The launcher window and the game window.
target_sources(launcher_ui PRIVATE
    windows/ui/GameFrameSkin.cpp
    windows/ui/GameMovieBridge.cpp
    windows/ui/GameDialog.cpp
    windows/ui/ProgramIcon.cpp
    windows/ui/TrayPresence.cpp
    windows/ui/LauncherStandardDlg.cpp
    windows/ui/LauncherTranslucentDlg.cpp
)
