#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform::flash {

// A setting of the web engine's script engine, handed to its web processes through their environment.
struct ScriptEngineSetting {
    std::string name;
    std::string value;
};

// What the Flash player's start needs from the script engine, less what the environment sets already
// (a user or a test tuning the engine keeps its own values). `lookup` answers a variable's value, or
// nullptr when it is unset.
//
// Ruffle's WebAssembly starts in the engine's interpreter and its hot functions are compiled on a
// background thread: first quickly, then again by the optimising compiler. Building the first player
// instance runs a lot of code once; at the engine's default pace the optimising compiler takes that thread
// for seconds, and the quick compilations the instance waits for queue behind it. With the optimising
// compiler held back for code that keeps running (ten times the calls and loop turns), the player starts
// in about half the time and a running movie's code is still optimised.
std::vector<ScriptEngineSetting> PlayerStartSettings(const std::function<const char*(const char*)>& lookup);

}  // namespace platform::flash
