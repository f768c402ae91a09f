#pragma once

#include <cstddef>

namespace testing_support {

// The test program's operator new records the largest single request, so a test can see what a piece of
// code asked for even where the system would have granted it (memory is overcommitted).
void ResetLargestAllocation();
size_t LargestAllocation();

}  // namespace testing_support
