# The web browser and Flash control hosts and the Flash launcher; the cipher and protocol parts are in
# ../sources.cmake.
target_sources(launcher_ui PRIVATE
    embed/ui/WebUIController.cpp
    embed/ui/ShockwaveFlash.cpp
    embed/ui/FlashDialog.cpp
)
