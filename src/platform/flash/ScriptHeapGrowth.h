#pragma once

namespace platform::flash {

// The web engine's script engine (JavaScriptCore) lets a page's heap grow to twice its live size before
// it collects again, and counts the player's WebAssembly memory as live. The player receives every
// socket message as a fresh ArrayBuffer and copies it into its own memory at once, so a movie that
// streams data leaves that much garbage in the page's heap between two collections: tens of MiB with a
// steady stream. This lets the heap grow by a quarter instead (the engine's own option, which every web
// process the program starts reads from its environment), so the garbage is collected four times as
// often. Call it before any thread or web process starts; a value the user set stays.
void LimitScriptHeapGrowth();

}  // namespace platform::flash
