#include "platform/flash/ScriptHeapGrowth.h"

#include <cstdlib>

namespace platform::flash {

void LimitScriptHeapGrowth() {
    // Below a quarter of the machine's memory the engine grows a heap by this factor after a full
    // collection (its default is 2); eden collections come when the growth is used up.
    setenv("JSC_smallHeapGrowthFactor", "1.25", 0);
}

}  // namespace platform::flash
