# The web browser host of the embedded content; the cipher and protocol parts are in sources.cmake.
target_sources(launcher_ui PRIVATE
    embed/WebUIController.cpp
    embed/ShockwaveFlash.cpp
    embed/FlashDialog.cpp
)
