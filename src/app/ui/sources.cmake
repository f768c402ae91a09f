# The window parts of the application shell; start-up and self-update are in ../sources.cmake.
target_sources(launcher_ui PRIVATE
    app/ui/PackageImages.cpp
    app/ui/LauncherApp.cpp
)
