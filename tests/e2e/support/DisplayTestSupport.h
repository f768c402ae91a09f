#pragma once

#include <functional>

namespace display_test {

// Runs the toolkit's pending events until `done` holds or `seconds` pass; answers `done()` at the end.
bool PumpUntil(const std::function<bool()>& done, double seconds = 2);

}  // namespace display_test
