# The cipher and protocol code of the embedded content; the window parts go into launcher_ui.
target_sources(launcher_core PRIVATE
    embed/GameFrameCipher.cpp
    embed/GameFrameFile.cpp
    embed/FlashMemoryStream.cpp
    embed/MovieCallProtocol.cpp
    embed/MovieCommand.cpp
    embed/MachineInfo.cpp
    embed/OutsideAddressLookup.cpp
    embed/FlashLauncherLogic.cpp
    embed/FlashLauncherInput.cpp
    embed/OperatorAddresses.cpp
)
