# The windows' plain decisions: layouts, hit tests, display states, key filters, tray decisions, the
# launcher's link handling, autostart files, questions and menus.
target_sources(launcher_core PRIVATE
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
)
