target_sources(launcher_core PRIVATE
    app/FrontEndChoice.cpp
    app/DataDirectory.cpp
    app/UpdateLeftovers.cpp
    app/Startup.cpp
    app/UpdateVersion.cpp
    app/UpdateSignature.cpp
    app/UpdateBuildCheck.cpp
    app/UpdateScript.cpp
    app/SelfUpdater.cpp
    app/DesktopShortcut.cpp
    app/BrowserEmulation.cpp
    app/RequestRouter.cpp
    app/Services.cpp
    app/WarmPlayer.cpp
)
