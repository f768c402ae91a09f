# The loading window; the preparation's steps are in ../sources.cmake.
target_sources(launcher_ui PRIVATE
    prepare/ui/UpdateDlg.cpp
)
