# The window and web parts of the platform layer (GTK 3, WebKitGTK); the rest is in sources.cmake.
target_sources(launcher_ui PRIVATE
    platform/ui/Image.cpp
    platform/ui/Text.cpp
    platform/ui/Canvas.cpp
    platform/ui/Region.cpp
    platform/ui/Toolkit.cpp
    platform/ui/TopWindow.cpp
    platform/ui/Control.cpp
    platform/ui/GtkMessageBox.cpp
    platform/ui/TrayIcon.cpp
    platform/ui/TrayBackend.cpp
    platform/ui/XEmbedTrayIcon.cpp
    platform/ui/StatusNotifierItem.cpp
    platform/ui/DBusMenu.cpp
    platform/ui/GlobalHotKey.cpp
    platform/ui/WorkAreaWatch.cpp
    platform/ui/FramedWindow.cpp
    platform/ui/PopupMenu.cpp
    platform/ui/Timer.cpp
    platform/ui/UiThread.cpp
    platform/ui/DefaultHandler.cpp
    platform/ui/OwnEngineEnvironment.cpp
    platform/web/WebView.cpp
    platform/web/EngineVersion.cpp
    platform/web/WebsiteData.cpp
)
# The Flash control: Ruffle in a web view, its socket relay and HTTP bridge (WebKitGTK, libsoup).
target_sources(launcher_ui PRIVATE
    platform/flash/ui/FlashEngine.cpp
    platform/flash/ui/FlashView.cpp
    platform/flash/ui/WhiteKey.cpp
    platform/flash/ui/SocketRelay.cpp
    platform/flash/ui/SocketGate.cpp
    platform/flash/ui/SocketPolicyFetch.cpp
    platform/flash/ui/HttpBridge.cpp
    platform/flash/ui/ReachGate.cpp
)
include(res/flash/embed.cmake)
