target_sources(launcher_ui PRIVATE
    windows/LauncherLogic.cpp
    windows/TrayDecision.cpp
    windows/GameLayout.cpp
    windows/GameFrameHitTest.cpp
    windows/TitleBarButtons.cpp
    windows/GameDisplayState.cpp
    windows/GameInputFilter.cpp
    windows/TitleDrag.cpp
    windows/GameAutostart.cpp
    windows/GameQuestions.cpp
    windows/GameMenu.cpp
    windows/GameDialog.cpp
    windows/ProgramIcon.cpp
    windows/LauncherStandardDlg.cpp
    windows/LauncherTranslucentDlg.cpp
)
