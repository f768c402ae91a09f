# The window parts of the application shell.
target_sources(launcher_ui PRIVATE
    app/PackageImages.cpp
    app/LauncherApp.cpp
)
